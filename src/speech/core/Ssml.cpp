#include "speech/core/Ssml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace voxmira {

namespace {

// Length of the valid UTF-8 sequence at s[i] and its code point; 0 when invalid.
std::size_t utf8Sequence(std::string_view s, std::size_t i, std::uint32_t& cp)
{
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

double rateFactor(int rate)
{
    return std::pow(3.0, std::clamp(rate, -10, 10) / 10.0);
}

int espeakWordGap(const std::vector<SpeechSegment>& segments)
{
    // Measured on espeak-ng 1.51: at its slowest, each unit of gap lengthens every pause
    // between words by about 40 ms. A word at a rate factor f takes time in proportion to 1/f:
    // six units for each whole of 1/f beyond the slowest keep every step of the scale distinct.
    constexpr double UnitsPerInverseFactor = 6.0;
    double slowest = EspeakRateLimits.slowest;
    for (const SpeechSegment& s : segments)
        slowest = std::min(slowest, rateFactor(s.rate));
    return static_cast<int>(
        std::lround((1.0 / slowest - 1.0 / EspeakRateLimits.slowest) * UnitsPerInverseFactor));
}

std::string escapeForSsml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = utf8Sequence(text, i, cp);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF)
                out += ' ';
            else
                out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string toSsml(const std::vector<SpeechSegment>& segments, RateLimits limits)
{
    std::string out = "<speak>";
    for (const SpeechSegment& s : segments) {
        const double factor = std::clamp(rateFactor(s.rate), limits.slowest, limits.fastest);
        const long rate = std::lround(factor * 100.0);
        const int volume = std::clamp(s.volume, 0, 100);
        const int pitch = 100 + 10 * std::clamp(s.pitch, -10, 10);
        out += "<prosody rate=\"" + std::to_string(rate) + "%\" volume=\"" + std::to_string(volume) +
               "%\" pitch=\"" + std::to_string(pitch) + "%\">";
        out += escapeForSsml(s.text);
        out += "</prosody>";
    }
    out += "</speak>";
    return out;
}

} // namespace voxmira
