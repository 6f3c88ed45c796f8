#include "speech/core/ReadingPipeline.h"

#include "speech/core/SpeechText.h"

namespace voxmira {

std::optional<ReadingUtterance> ReadingPipeline::tick(const ReadingTickInput& in)
{
    if (!in.text || *in.text == m_lastCapture)
        return std::nullopt;
    m_lastCapture.assign(*in.text);
    std::u16string cleaned = CleanSpeechText(*in.text);
    if (cleaned.empty() || cleaned == m_lastSpokenText)
        return std::nullopt;
    // Stored before speaking: a text the engine refused is not tried again on every tick.
    m_lastSpokenText = std::move(cleaned);
    if (!in.speechOn)
        return std::nullopt;
    return ReadingUtterance{SpeakXML(m_lastSpokenText, in.speed), in.voicePosition};
}

} // namespace voxmira
