/*
 * Turns the bytes of a code table into UTF-8 lines and finds the file name that belongs to one
 * identifier. Decoding comes first, because the lookup splits and compares plain UTF-8 text. The
 * lookup compares codes as text, not as numbers, so the code has to be spelled as languageCodeText
 * spells it.
 */
#include "language/core/LanguageCodeTable.h"

#include "common/Utf8.h"

namespace voxmira {

namespace {

// UTF-16 to UTF-8; an unpaired surrogate and an odd last byte become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    // Reads two bytes, so i + 1 must lie inside bytes; both calls are guarded by that test.
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        const char16_t u = unit(i);
        i += 2;
        // The second unit is consumed only if it completes the pair. Otherwise it stays for the
        // next round, so a lone high surrogate before "A" gives U+FFFD and then "A".
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            const char16_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t(0xFFFD) : char32_t(u));
    }
    if (i < bytes.size())
        appendUtf8(out, 0xFFFD);
    return out;
}

std::string_view trimmed(std::string_view s)
{
    // Blanks, tabs and other control characters, as a text editor would not show them.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<std::string> decodeLanguageCodeTable(std::string_view bytes)
{
    std::string text;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        text = bytes.substr(3);
    else if (bytes.substr(0, 2) == "\xFF\xFE")
        text = utf16ToUtf8(bytes.substr(2), false);
    else if (bytes.substr(0, 2) == "\xFE\xFF")
        text = utf16ToUtf8(bytes.substr(2), true);
    else
        text = bytes;

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF is one line end; without this skip an empty line would follow each such line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string languageFileNameForCode(const std::vector<std::string>& lines, std::string_view code)
{
    for (const std::string& line : lines) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        // For code "1031" the line " 1031 , German.lang.txt" matches and gives "German.lang.txt",
        // while "01031,German.lang.txt" does not match.
        if (trimmed(std::string_view(line).substr(0, comma)) == code)
            return std::string(trimmed(std::string_view(line).substr(comma + 1)));
    }
    return {};
}

std::string languageCodeText(std::uint16_t languageId)
{
    return std::to_string(languageId);
}

} // namespace voxmira
