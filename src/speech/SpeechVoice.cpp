/*
 * Checks speak flags and turns the text into segments for an engine, and supplies the error thrown
 * where there is no engine.
 */
#include "speech/SpeechVoice.h"

#include "speech/core/SpeechMarkup.h"

#include <stdexcept>

namespace voxmira {

std::vector<SpeechSegment> SpeechVoice::segmentsToSpeak(const std::string& text, int flags)
{
    constexpr int known = SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsXML;
    // Masking out the known bits 1, 2 and 8 must leave nothing: 11 passes, while 12 leaves 4 and
    // throws.
    if (flags & ~known)
        throw std::invalid_argument("The speech engine does not support the speak flags " + std::to_string(flags));
    if (!(flags & SVSFlagsAsync))
        throw std::invalid_argument("The speech engine only speaks asynchronously");
    return (flags & SVSFIsXML) ? readSpeechMarkup(text) : plainSpeechText(text);
}

} // namespace voxmira

namespace voxmira {

void SpeechVoiceNone::unavailable()
{
    throw std::runtime_error("No speech engine is available");
}

} // namespace voxmira
