#pragma once
#include <QPoint>
#include <QString>
#include <optional>

namespace voxmira {

// The pointer and the text of the control of another program under it, for the reading loop.
// Texts come as captions: display text (accessibility names, window titles) has every "&"
// doubled, so that the cleaning speaks it instead of taking it for an accelerator marker.
class PointerTextSource {
public:
    virtual ~PointerTextSource() = default;
    // The pointer in screen coordinates; nothing when it cannot be read.
    virtual std::optional<QPoint> pointerPosition() = 0;
    // The text at a screen point: nothing when no window is there, empty when the control there
    // has no text. Returns at once: a backend that has to ask other programs does so on its own
    // thread and answers with its latest finished reading, so a hung program never stalls the
    // caller.
    virtual std::optional<QString> textAt(QPoint screenPoint) = 0;
};

// Where nothing can be read (no accessibility bus, no display): no pointer, no text.
class PointerTextSourceNone : public PointerTextSource {
public:
    std::optional<QPoint> pointerPosition() override { return std::nullopt; }
    std::optional<QString> textAt(QPoint) override { return std::nullopt; }
};

} // namespace voxmira
