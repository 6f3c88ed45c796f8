#pragma once
// A pointer and the control under it, set by the test: nothing (no window), empty (a control
// without text) or a caption.
#include "speech/PointerTextSource.h"

#include <atomic>

namespace voxmira {

class FakePointerTextSource : public PointerTextSource {
public:
    std::optional<ScreenPoint> position = ScreenPoint{5000, 5000};  // off every window of the program
    std::optional<std::u16string> text;
    std::atomic<int> reads{0};      // pointer readings, one per tick
    std::atomic<int> hitTests{0};   // texts looked up at a point

    std::optional<ScreenPoint> pointerPosition() override
    {
        ++reads;
        return position;
    }
    std::optional<std::u16string> textAt(ScreenPoint) override
    {
        ++hitTests;
        return text;
    }
};

} // namespace voxmira
