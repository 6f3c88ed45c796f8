/*
 * Text rules without state for what is read from accessible objects: filtering placeholder
 * characters, finding a paragraph's bounds and joining a field's label with its content. The
 * functions take views and return new strings or offsets, so nothing refers to the caller's text
 * afterwards.
 */
#include "speech/core/AccessibleText.h"

namespace voxmira {

namespace {
constexpr char16_t ObjectReplacement = 0xFFFC;
}

std::u16string dropObjectReplacements(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c != ObjectReplacement)
            out += c;
    return out;
}

bool isBlankAccessibleText(std::u16string_view text)
{
    for (char16_t c : text)
        if (c != ObjectReplacement && c > u' ')
            return false;
    return true;
}

bool isParagraphBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

ParagraphSpan paragraphAround(std::u16string_view text, std::size_t position)
{
    ParagraphSpan span;
    // The defaults stand: an empty span, open at both ends.
    if (text.empty())
        return span;
    std::size_t at = position < text.size() ? position : text.size();
    // On a break: the paragraph it ends; both units of "\r\n" end the same one.
    if (at > 0 && at < text.size() && text[at] == u'\n' && text[at - 1] == u'\r')
        --at;
    // In "ab\r\ncd", position 3 is the line feed and has stepped back to 2, giving [0, 2) with
    // startOpen true and endOpen false.
    std::size_t start = at;
    while (start > 0 && !isParagraphBreak(text[start - 1]))
        --start;
    std::size_t end = at;
    while (end < text.size() && !isParagraphBreak(text[end]))
        ++end;
    span.start = start;
    span.end = end;
    span.startOpen = start == 0;
    span.endOpen = end == text.size();
    return span;
}

std::u16string fieldReading(std::u16string_view label, std::u16string_view content, bool password)
{
    // A password field without a label gives an empty string, so its content is not revealed.
    if (password || content.empty() || label == content)
        return std::u16string(label.empty() && !password ? content : label);
    if (label.empty())
        return std::u16string(content);
    std::u16string out(label);
    out += u", ";
    out += content;
    return out;
}

} // namespace voxmira
