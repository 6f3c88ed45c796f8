/*
 * Finds the character set named in a Content-Type value and decodes a body by it. The parameters
 * after the media type are tried one at a time until one is named charset. Decoding goes through
 * UTF-16, where a byte-order mark is a single unit whatever the source encoding was, and then to
 * UTF-8.
 */
#include "web/core/ReplyCharset.h"

#include "common/TextServices.h"
#include "common/Utf8.h"

namespace voxmira {

namespace {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::string charsetOfContentType(std::string_view contentType)
{
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        const std::size_t next = rest.find(';');
        std::string_view param = trimBlanks(rest.substr(0, next));
        // Moved on before the name test, so that continue reaches the next parameter. next counts
        // from pos + 1: in "text/html; a=b; charset=x" pos is 9 and next is 4, which gives 14, the
        // second semicolon.
        pos = next == std::string_view::npos ? next : pos + 1 + next;
        const std::size_t eq = param.find('=');
        if (eq == std::string_view::npos || !equalsNoCase(trimBlanks(param.substr(0, eq)), "charset"))
            continue;
        std::string_view value = trimBlanks(param.substr(eq + 1));
        // The size test keeps a single quote mark from serving as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = trimBlanks(value.substr(1, value.size() - 2));
        return std::string(value);
    }
    return {};
}

std::string decodeReplyBody(std::string_view body, std::string_view charset)
{
    std::u16string text = text::decodeCharset(body, charset);
    if (!text.empty() && text.front() == u'\uFEFF')
        text.erase(0, 1);
    return utf16ToUtf8(text);
}

} // namespace voxmira
