/*
 * Converts text to hex and back with a running key that starts from the same seed in both
 * directions. Each scrambled byte feeds the next key, so a byte's result depends on everything
 * before it. Changing a constant or the key step makes values already stored unreadable.
 */
#include "web/core/Scrambler.h"

#include "common/Utf8.h"

#include <cstdint>
#include <optional>

namespace voxmira {

namespace {

constexpr std::uint16_t Seed = 0xA53C;
constexpr std::uint16_t Multiplier = 0x6F4B;
constexpr std::uint16_t Addend = 0x2D91;

std::uint16_t nextKey(std::uint16_t key, std::uint8_t scrambled)
{
    // The sum is at most 65790, so the product fits 32 bits; the cast then keeps the low 16.
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(key) + scrambled) * Multiplier + Addend);
}

std::optional<int> hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return std::nullopt;
}

} // namespace

std::string ScrambleText(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    std::uint16_t key = Seed;
    for (const char ch : text) {
        // The key's high byte does the masking: the first key is 0xA53C, so "A" (0x41) becomes
        // 0x41 ^ 0xA5 = 0xE4, written "E4".
        const auto scrambled = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) ^ (key >> 8));
        key = nextKey(key, scrambled);
        out += hex[scrambled >> 4];
        out += hex[scrambled & 0x0F];
    }
    return out;
}

std::string UnscrambleText(std::string_view scrambled)
{
    // The pairs are counted in UTF-16 units, not bytes. Hex digits are ASCII, so checking the
    // units is the same as checking the upper-cased text.
    const std::u16string units = utf8ToUtf16(scrambled);
    std::string plain;
    plain.reserve(units.size() / 2);
    std::uint16_t key = Seed;
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const auto high = hexDigit(units[i]);
        const auto low = hexDigit(units[i + 1]);
        // One bad pair discards the bytes decoded so far as well.
        if (!high || !low)
            return {};
        const auto byte = static_cast<std::uint8_t>(*high * 16 + *low);
        plain += static_cast<char>(byte ^ (key >> 8));
        // The key advances by the scrambled byte, not the plain one, because that is what
        // ScrambleText fed into it.
        key = nextKey(key, byte);
    }
    return toValidUtf8(plain);
}

} // namespace voxmira
