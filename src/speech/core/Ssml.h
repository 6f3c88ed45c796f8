#pragma once
// Speech segments as SSML, the markup both speech engines take (espeak-ng with its SSML flag,
// speech-dispatcher in its SSML data mode).
//
// Rate follows SAPI's logarithmic scale: each step is 3^(1/10), about 1.12 times faster, so +10
// is three times the normal speed and -10 a third of it; the result is kept within what the
// engine can do. Volume is a percentage of the voice's full volume. Pitch moves the voice's
// base pitch by 10 % of its normal value per step.
#include "speech/core/SpeechSegment.h"

#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// Speeds an engine can reach, as factors of its normal speed.
struct RateLimits {
    double slowest = 1.0 / 3.0;
    double fastest = 3.0;
};

// espeak-ng speaks no slower than 80 words a minute around its normal 175; above 450 it speeds
// up with its own time-stretching, up to three times its normal rate and beyond.
inline constexpr int EspeakNormalWordsPerMinute = 175;
inline constexpr RateLimits EspeakRateLimits{80.0 / 175.0, 3.0};

// The pause espeak-ng adds between words (espeakWORDGAP, in its units of 10 ms at normal speed)
// for segments slower than its slowest rate: the slowest segment's rate, beyond what the engine
// can slow down, becomes longer pauses, so that each slower rate step is slower still. 0 for
// rates the engine reaches.
int espeakWordGap(const std::vector<SpeechSegment>& segments);

// The speed factor of a rate step (-10..10; others are clamped first).
double rateFactor(int rate);

// <speak> with one <prosody rate="R%" volume="V%" pitch="P%"> element per segment. The text is
// escaped; invalid UTF-8 becomes U+FFFD and characters XML cannot carry become blanks.
std::string toSsml(const std::vector<SpeechSegment>& segments, RateLimits limits);

// Text made safe for SSML content and attributes (the escaping of toSsml).
std::string escapeForSsml(std::string_view text);

} // namespace voxmira
