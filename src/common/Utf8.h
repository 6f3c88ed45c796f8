#pragma once
// UTF-8 and UTF-16 conversion shared by the pure libraries. Ill-formed input never passes
// through: each maximal subpart of an ill-formed UTF-8 sequence (the longest prefix of a
// well-formed sequence, or one byte) and each unpaired surrogate becomes one U+FFFD, the
// substitution Unicode recommends and the one ICU's converters and Windows make, so that a text
// counts the same characters everywhere.
#include <optional>
#include <string>
#include <string_view>

namespace voxmira {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// Appends one code point, which the caller has checked is a scalar value (no surrogate, at most
// U+10FFFF).
inline void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The character that starts at bytes[i]; i moves past it. For an ill-formed sequence the answer
// is nullopt and i moves past its maximal subpart (at least one byte). i < bytes.size().
std::optional<char32_t> nextUtf8(std::string_view bytes, std::size_t& i);

// Number of UTF-16 code units of a code point.
inline std::size_t utf16Length(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// The bytes with every ill-formed part replaced; well-formed input comes back unchanged.
std::string toValidUtf8(std::string_view bytes);

} // namespace voxmira
