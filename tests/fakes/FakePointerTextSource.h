#pragma once
// A pointer and the control under it, set by the test: nothing (no window), empty (a control
// without text) or a caption.
#include "speech/PointerTextSource.h"

#include <atomic>

namespace voxmira {

class FakePointerTextSource : public PointerTextSource {
public:
    std::optional<QPoint> position = QPoint(5000, 5000);  // off every window of the program
    std::optional<QString> text;
    std::atomic<int> reads{0};      // pointer readings, one per tick
    std::atomic<int> hitTests{0};   // texts looked up at a point

    std::optional<QPoint> pointerPosition() override
    {
        ++reads;
        return position;
    }
    std::optional<QString> textAt(QPoint) override
    {
        ++hitTests;
        return text;
    }
};

} // namespace voxmira
