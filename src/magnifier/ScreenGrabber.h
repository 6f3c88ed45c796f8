#pragma once
// What the magnifier needs of the screen: the pointer, the screen's size and copies of screen
// areas. Coordinates are physical pixels of the whole desktop, with (0, 0) at its top left.
#include "magnifier/core/PixelRows.h"
#include "magnifier/core/ZoomGeometry.h"

#include <optional>

namespace voxmira {

class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;

    // Empty when the position cannot be read, for example while the pointer is on another screen.
    // A grabber that learns of movements from the server may give the last reading while none was
    // reported; a warp (a program placing the pointer, not reported as a movement) then shows in a
    // later reading, once what sendQueued sends has been answered.
    virtual std::optional<ZoomPoint> pointerPosition() = 0;
    // The screen the desktop shows on (the primary one where there are several) and the virtual
    // screen spanning all monitors.
    virtual ZoomSize screenSize() = 0;
    virtual ZoomSize virtualScreenSize() = 0;
    // Copies an area of the screen; what lies outside the screen comes out black. The pixels are
    // 0x??RRGGBB words whose top byte means nothing, owned by the grabber and valid until its next
    // grab or reading of the pointer. Empty when the copy failed.
    virtual std::optional<ConstPixelRows> grab(const ZoomRect& area) = 0;
    // False only when the grabber knows that nothing was drawn in `area` since its last grab, which
    // was of that very area and whose pixels are still what grab returned then: a caller holding
    // that copy may skip the grab. A grabber that cannot tell says true.
    virtual bool mayHaveChanged(const ZoomRect& area)
    {
        (void)area;
        return true;
    }
    // Sends what the grabber holds back for the next write to the screen's server; called before
    // the thread goes to sleep.
    virtual void sendQueued() {}
};

// Where the screen cannot be copied: no pointer, an empty screen, no copies. The magnifier shows
// nothing and the rest of the program goes on.
class ScreenGrabberNone : public ScreenGrabber {
public:
    std::optional<ZoomPoint> pointerPosition() override { return std::nullopt; }
    ZoomSize screenSize() override { return {}; }
    ZoomSize virtualScreenSize() override { return {}; }
    std::optional<ConstPixelRows> grab(const ZoomRect&) override { return std::nullopt; }
};

} // namespace voxmira
