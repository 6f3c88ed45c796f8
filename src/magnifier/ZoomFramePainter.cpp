#include "magnifier/ZoomFramePainter.h"

#include "magnifier/core/Crosshair.h"

namespace voxmira {

bool ZoomFramePainter::paint(ScreenGrabber& grabber, ZoomPoint pointer, int step, bool crosshair, PixelRows picture)
{
    const ZoomFrame frame = planZoomFrame(pointer, {picture.width, picture.height}, step, grabber.virtualScreenSize());
    bool copied = false;
    if (frame.capture.width() > 0 && frame.capture.height() > 0) {
        if (const std::optional<ConstPixelRows> screen = grabber.grab(frame.capture)) {
            m_stretcher.stretch(*screen, picture);
            copied = true;
        }
    }
    // As with the screen copy, whose outcome does not stop the frame, the crosshair is drawn
    // either way.
    if (crosshair)
        drawCrosshair(picture, frame.cross, frame.armX, frame.armY);
    return copied;
}

} // namespace voxmira
