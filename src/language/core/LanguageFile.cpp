/*
 * Splits a language file into lines, looks up a text by scanning them from the top, and checks
 * bytes for well-formed UTF-8. Nothing is indexed or kept between calls, so file order decides
 * between duplicate keys.
 */
#include "language/core/LanguageFile.h"

#include "common/Utf8.h"

namespace voxmira {

std::vector<std::string> splitLanguageFileLines(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without a line end still counts; a line end at the very end adds no line.
    if (start < bytes.size())
        lines.emplace_back(bytes.substr(start));
    return lines;
}

std::string translateFromLines(const std::vector<std::string>& lines, std::string_view english)
{
    for (const std::string& line : lines) {
        const std::string_view l(line);
        // The length test must come first, as it makes front() and the brace's index valid: for
        // "Open" a line needs at least 6 characters, and the closing brace is at index 5.
        if (l.size() < english.size() + 2 || l.front() != '{' || l.substr(1, english.size()) != english ||
            l[english.size() + 1] != '}')
            continue;
        const std::string_view rest = l.substr(english.size() + 2);
        return std::string(rest.empty() ? english : rest);
    }
    return std::string(english);
}

bool isValidUtf8(std::string_view bytes)
{
    // nextUtf8 advances i by at least one byte, which is what ends this loop.
    for (std::size_t i = 0; i < bytes.size();) {
        if (!nextUtf8(bytes, i))
            return false;
    }
    return true;
}

} // namespace voxmira
