#pragma once
// The reading loop's rule, one tick at a time, without windows: the text found under the pointer
// is cleaned and, when it differs from the last text seen, handed back as an utterance, once.
// The main window feeds it its controls' values and speaks what it returns.
#include <optional>
#include <string>
#include <string_view>

namespace voxmira {

struct ReadingTickInput {
    // The text under the pointer as captured; nothing when no window is there. Only read
    // during the call.
    std::optional<std::u16string_view> text;
    bool speechOn = true;   // Options > Text to Speech
    int speed = 0;          // the speed slider's position, -10..10
    int voicePosition = 0;  // the voice list's current position
};

struct ReadingUtterance {
    std::u16string markup;  // the cleaned text in speech markup at the slider's rate
    int voicePosition = 0;
};

class ReadingPipeline {
public:
    // What to say now, or nothing. A text that differs from LastSpokenText becomes the new
    // LastSpokenText whether speech is on or not, so that switching speech on does not speak
    // what is already under the pointer. No window, or a text that cleans to nothing, changes
    // nothing: an area without text keeps the last text.
    std::optional<ReadingUtterance> tick(const ReadingTickInput& in);

    // The last non-empty cleaned text under the pointer, spoken or not.
    const std::u16string& LastSpokenText() const { return m_lastSpokenText; }

private:
    std::u16string m_lastSpokenText;
    // The last capture: a capture equal to it needs no cleaning, since its cleaned text has
    // been compared already (a text field may hold megabytes).
    std::u16string m_lastCapture;
};

} // namespace voxmira
