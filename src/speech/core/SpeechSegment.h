#pragma once
#include <string>

namespace voxmira {

// A stretch of text spoken with one setting of the voice: what the speech markup asks for,
// before any engine's own units come in.
struct SpeechSegment {
    std::string text;  // UTF-8, plain text (entities already decoded)
    int volume = 100;  // 0..100, a percentage of the voice's full volume
    int rate = 0;      // -10..10, 0 is the engine's normal speed
    int pitch = 0;     // -10..10, 0 is the voice's normal pitch

    bool operator==(const SpeechSegment&) const = default;
};

} // namespace voxmira
