#pragma once
// A window of its own for the magnified view, drawn on directly: the frame is enlarged into memory
// the display server reads itself and put on the window in one request, without the toolkit's
// painting and its copy of the window. Backends exist where the server shares memory with us.
#include "magnifier/core/PixelRows.h"
#include "magnifier/core/ZoomGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace voxmira {

class ZoomSurface {
public:
    virtual ~ZoomSurface() = default;
    // The picture to draw a frame of this size on (physical pixels, 0x??RRGGBB words). The same
    // memory while the size stays, holding what was drawn last; black when made anew. Empty when
    // no picture can be made: the view then paints through the toolkit.
    virtual PixelRows picture(int width, int height) = 0;
    // Shows the whole picture on the window.
    virtual void show() = 0;
    // Shows the colour (0xRRGGBB) on the whole window, the picture stays.
    virtual void fill(std::uint32_t rgb) = 0;
    // Where the display server can enlarge the screen itself: shows frame.capture over the whole
    // window (width x height physical pixels) by the stretcher's rule, with the crosshair when
    // asked, without the screen's pixels passing through us; show() then shows it again. False
    // where it cannot (an area reaching off the screen, a server without the means): the caller
    // draws the picture instead.
    virtual bool showScreenArea(const ZoomFrame& frame, int width, int height, bool crosshair)
    {
        (void)frame, (void)width, (void)height, (void)crosshair;
        return false;
    }
};

// Makes the surface for a native window; null where this window cannot have one.
using ZoomSurfaceFactory = std::function<std::unique_ptr<ZoomSurface>(std::uintptr_t nativeWindow)>;

} // namespace voxmira
