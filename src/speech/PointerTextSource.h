#pragma once
// No toolkit types here: the Windows backends implement this without Qt.
#include <optional>
#include <string>

namespace voxmira {

// A point on the screen in the coordinates the program's windows use.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The pointer and the text of the control of another program under it, for the reading loop.
// Texts come as captions: display text (accessibility names, window titles) has every "&"
// doubled, so that the cleaning speaks it instead of taking it for an accelerator marker.
// UTF-16, as the reading loop counts and cleans it.
class PointerTextSource {
public:
    virtual ~PointerTextSource() = default;
    // The pointer in screen coordinates; nothing when it cannot be read.
    virtual std::optional<ScreenPoint> pointerPosition() = 0;
    // The text at a screen point: nothing when no window is there, empty when the control there
    // has no text. Returns at once: a backend that has to ask other programs does so on its own
    // thread or with a bounded wait, so a hung program never stalls the caller.
    virtual std::optional<std::u16string> textAt(ScreenPoint screenPoint) = 0;
};

// Where nothing can be read (no accessibility bus, no display): no pointer, no text.
class PointerTextSourceNone : public PointerTextSource {
public:
    std::optional<ScreenPoint> pointerPosition() override { return std::nullopt; }
    std::optional<std::u16string> textAt(ScreenPoint) override { return std::nullopt; }
};

} // namespace voxmira
