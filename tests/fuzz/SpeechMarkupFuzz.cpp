// The whole input is speech markup. Reading it must never fail; what it reads must be
// segments within the ranges, and writing those segments back as markup must read the same.
// The SSML made for the engines must be valid UTF-8 holding only its own tags.
#include "speech/core/SpeechMarkup.h"
#include "speech/core/Ssml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using voxmira::SpeechSegment;

// Aborting is what makes the fuzzer record the input as a failure.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "SpeechMarkupFuzz: %s\n", what);
        std::abort();
    }
}

// Works in one pass over the source characters, so the ampersand of an entity just added is not
// escaped again.
std::string escapeText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// States volume, rate and pitch as absolute values around every segment, so none depends on what
// its neighbours set.
std::string asMarkup(const std::vector<SpeechSegment>& segments)
{
    std::string out;
    for (const SpeechSegment& s : segments)
        out += "<VOLUME LEVEL=\"" + std::to_string(s.volume) + "\"><RATE ABSSPEED=\"" + std::to_string(s.rate) +
               "\"><PITCH ABSMIDDLE=\"" + std::to_string(s.pitch) + "\">" + escapeText(s.text) + "</PITCH></RATE></VOLUME>";
    return out;
}

bool validUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xC3 announces two bytes, 0xE2 three. A stray
        // continuation byte such as 0x80 gives 0 and fails.
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // Rejects a sequence cut off by the end of the string before the loop below reads its
        // continuation bytes.
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Every "<" of the SSML opens one of its own tags; no control characters but blanks.
bool onlyOwnTags(const std::string& ssml)
{
    for (std::size_t i = 0; i < ssml.size(); ++i) {
        const auto c = static_cast<unsigned char>(ssml[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == '<') {
            const std::string_view rest = std::string_view(ssml).substr(i);
            // The opening prosody tag is compared only up to its quote, because the rate after it
            // varies. A "<" from the spoken text has to arrive as an entity, or it fails here.
            if (!rest.starts_with("<speak>") && !rest.starts_with("</speak>") && !rest.starts_with("<prosody rate=\"") &&
                !rest.starts_with("</prosody>"))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<SpeechSegment> segments = voxmira::readSpeechMarkup(input);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SpeechSegment& s = segments[i];
        check(!s.text.empty(), "a segment without text");
        check(s.volume >= 0 && s.volume <= 100, "volume out of range");
        check(s.rate >= -10 && s.rate <= 10, "rate out of range");
        check(s.pitch >= -10 && s.pitch <= 10, "pitch out of range");
        if (i > 0) {
            const SpeechSegment& p = segments[i - 1];
            // Neighbours must differ in at least one setting; two with the same volume, rate and
            // pitch should have been one segment.
            check(p.volume != s.volume || p.rate != s.rate || p.pitch != s.pitch, "equal neighbours not merged");
        }
    }
    // Compares segments rather than markup, since different markup can read the same. It relies on
    // the checks above: empty or unmerged segments could not come back one for one.
    check(voxmira::readSpeechMarkup(asMarkup(segments)) == segments, "written back, the segments read differently");

    // The SSML has to hold up both with the espeak limits and with default ones.
    for (const voxmira::RateLimits limits : {voxmira::EspeakRateLimits, voxmira::RateLimits{}}) {
        const std::string ssml = voxmira::toSsml(segments, limits);
        check(validUtf8(ssml), "SSML is not valid UTF-8");
        check(onlyOwnTags(ssml), "SSML holds a tag or character of the text");
    }
    return 0;
}
