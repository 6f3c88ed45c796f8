#include "speech/core/SpeechText.h"

#include <algorithm>

namespace voxmira {

namespace {

bool isBlank(char16_t c) { return c <= u' '; }

std::u16string_view trimmed(std::u16string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace

std::u16string CleanSpeechText(std::u16string_view text)
{
    const std::u16string_view in = trimmed(text);
    // The four replacements done in one scan: "&&" is taken before a single "&" (step 2 runs
    // before step 3), and no inserted word holds a symbol a later step would replace.
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c == u'&') {
            if (i + 1 < in.size() && in[i + 1] == u'&') {
                out += u"and";
                ++i;
            }
        } else if (c == u'<') {
            out += u"smaller than";
        } else if (c == u'>') {
            out += u"greater than";
        } else {
            out += c;
        }
    }
    // Removing a lone "&" can bring blanks to an end ("& x"): trim again.
    return std::u16string(trimmed(out));
}

std::u16string doubleAmpersands(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), u'&')));
    for (char16_t c : text) {
        out += c;
        if (c == u'&')
            out += u'&';
    }
    return out;
}

std::u16string speechRateText(int position)
{
    const int p = std::clamp(position, -10, 10);
    std::u16string digits;
    for (int a = p < 0 ? -p : p; a > 0 || digits.empty(); a /= 10)
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + a % 10));
    if (p > 0)
        return u"+" + digits;
    if (p < 0)
        return u"-" + digits;
    return digits;
}

std::u16string SpeakXML(std::u16string_view str, int position)
{
    std::u16string out = u"<VOLUME LEVEL=\"50\"><RATE SPEED=\"";
    out += speechRateText(position);
    out += u"\"><PITCH MIDDLE=\"0\">";
    out += str;
    out += u"</PITCH></RATE></VOLUME>";
    return out;
}

} // namespace voxmira
