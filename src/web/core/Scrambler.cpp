#include "web/core/Scrambler.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstdint>
#include <optional>

namespace voxmira {

namespace {

constexpr std::uint16_t Seed = 0xA53C;
constexpr std::uint16_t Multiplier = 0x6F4B;
constexpr std::uint16_t Addend = 0x2D91;

std::uint16_t nextKey(std::uint16_t key, std::uint8_t scrambled)
{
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

// The text as UTF-16 code units, since the pairs are counted in characters, not bytes.
std::u16string toUtf16(std::string_view utf8)
{
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX / 2))
        return {};
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return {};
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr,
                         &err);
    return U_FAILURE(err) ? std::u16string() : out;
}

std::string validUtf8(std::string_view bytes)
{
    const std::u16string units = toUtf16(bytes);
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, &length, units.data(), static_cast<int32_t>(units.size()), &err);
    return U_FAILURE(err) ? std::string() : out;
}

} // namespace

std::string ScrambleText(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    std::uint16_t key = Seed;
    for (const char ch : text) {
        const auto scrambled = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) ^ (key >> 8));
        key = nextKey(key, scrambled);
        out += hex[scrambled >> 4];
        out += hex[scrambled & 0x0F];
    }
    return out;
}

std::string UnscrambleText(std::string_view scrambled)
{
    // Hex digits are ASCII, so checking the UTF-16 units is the same as checking the upper-cased text.
    const std::u16string units = toUtf16(scrambled);
    std::string plain;
    plain.reserve(units.size() / 2);
    std::uint16_t key = Seed;
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const auto high = hexDigit(units[i]);
        const auto low = hexDigit(units[i + 1]);
        if (!high || !low)
            return {};
        const auto byte = static_cast<std::uint8_t>(*high * 16 + *low);
        plain += static_cast<char>(byte ^ (key >> 8));
        key = nextKey(key, byte);
    }
    return validUtf8(plain);
}

} // namespace voxmira
