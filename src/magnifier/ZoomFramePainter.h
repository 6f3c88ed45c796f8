#pragma once
#include "magnifier/ScreenGrabber.h"
#include "magnifier/core/PixelStretcher.h"

namespace voxmira {

// One frame of the magnifier onto a picture: the screen round the pointer, enlarged by pixel
// repetition to fill the picture, and the crosshair on top when asked. Holds nothing per frame
// but the stretcher's column table, which outlives same-sized frames.
class ZoomFramePainter {
public:
    // Returns false when the screen could not be copied; the picture then keeps its old content
    // (and still gets the crosshair).
    bool paint(ScreenGrabber& grabber, ZoomPoint pointer, int step, bool crosshair, PixelRows picture);

private:
    PixelStretcher m_stretcher;
};

} // namespace voxmira
