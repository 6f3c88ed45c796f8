/*
 * Splits a reply into lines and extracts the value from a line that consists of one tagged field.
 * Both work on the bytes as they are and return copies, so the results outlive the reply.
 */
#include "web/core/ReplyText.h"

namespace voxmira {

std::vector<std::string> SplitReplyLines(std::string_view reply)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A break at the very end leaves start at the size, so "a\n" gives one line while "a\n\nb"
    // gives three, the middle one empty.
    while (start < reply.size()) {
        const std::size_t end = reply.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(reply.substr(start));
            break;
        }
        lines.emplace_back(reply.substr(start, end - start));
        start = end + 1;
        // The LF of a CR LF pair belongs to the same break; without this step it would add an
        // empty line.
        if (reply[end] == '\r' && start < reply.size() && reply[start] == '\n')
            ++start;
    }
    return lines;
}

std::string ReplyTagValue(std::string_view line, std::string_view name)
{
    if (line.empty() || name.empty())
        return {};
    std::string lowered(name);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const std::string open = "<" + lowered + ">";
    const std::string close = "</" + lowered + ">";
    // A line shorter than both tags cannot hold them one after the other, even if a strange name
    // lets them overlap.
    if (line.size() < open.size() + close.size() || !line.starts_with(open) || !line.ends_with(close))
        return {};
    // For "<url>x</url>" this takes 12 - 5 - 6 = 1 character from position 5.
    return std::string(line.substr(open.size(), line.size() - open.size() - close.size()));
}

} // namespace voxmira
