/*
 * Converts between UTF-8 and UTF-16 and repairs UTF-8, putting ReplacementCharacter where the
 * input is malformed instead of failing. Both readers of UTF-8 share one decoder, which moves
 * their index past at least one byte per call, so their loops end on any input. The opposite
 * direction pairs surrogates itself.
 */
#include "common/Utf8.h"

namespace voxmira {

// The caller must ensure i < bytes.size(), as the lead byte is read unchecked. After a failure i
// stands behind the bytes accepted so far: E2 82 41 fails once, and the next call returns "A".
std::optional<char32_t> nextUtf8(std::string_view bytes, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;

    std::size_t trails;
    char32_t cp;
    // The second byte's range is narrower after some leads: that is what rules out overlong
    // forms, surrogates and values above U+10FFFF without looking further.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trails = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trails = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trails = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return std::nullopt;  // a trail byte, C0, C1 or F5..FF: a subpart of one byte
    }

    for (std::size_t t = 0; t < trails; ++t) {
        if (i >= bytes.size() || byte(i) < low || byte(i) > high)
            return std::nullopt;  // i stays on the byte that broke the sequence
        // Each trail byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        cp = cp << 6 | (byte(i++) & 0x3F);
        // The narrowed range holds for the second byte only.
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextUtf8(utf8, i).value_or(ReplacementCharacter);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction, giving D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t k = 0; k < utf16.size();) {
        char32_t cp = utf16[k++];
        // A high surrogate without a low one after it is replaced alone; the unit that follows is
        // left for the next round.
        if (cp >= 0xD800 && cp <= 0xDBFF && k < utf16.size() && utf16[k] >= 0xDC00 && utf16[k] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[k++] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = ReplacementCharacter;
        appendUtf8(out, cp);
    }
    return out;
}

std::string toValidUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        // This tests whether decoding succeeded, not the code point, so a zero byte is kept.
        // Well-formed sequences are copied as they are.
        if (nextUtf8(bytes, i))
            out.append(bytes.substr(start, i - start));
        else
            appendUtf8(out, ReplacementCharacter);
    }
    return out;
}

} // namespace voxmira
