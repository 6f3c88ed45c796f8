#include "magnifier/ZoomFramePainter.h"

#include "magnifier/core/Crosshair.h"

#include <cstring>

namespace voxmira {

ZoomFramePainter::Result ZoomFramePainter::paint(ScreenGrabber& grabber, ZoomPoint pointer, int step, bool crosshair,
                                                 PixelRows picture)
{
    const ZoomFrame frame = planZoomFrame(pointer, {picture.width, picture.height}, step, grabber.virtualScreenSize());
    Result result = Result::NotCopied;
    if (frame.capture.width() > 0 && frame.capture.height() > 0) {
        const bool sameFrame = sameFrameAsLast(frame, crosshair, picture);
        // The grabber may know that the area is as it was: then not even the copy is needed.
        if (sameFrame && !grabber.mayHaveChanged(frame.capture))
            return Result::Unchanged;
        if (const std::optional<ConstPixelRows> screen = grabber.grab(frame.capture)) {
            if (sameFrame && sameScreenAsLast(*screen))
                return Result::Unchanged;
            m_stretcher.stretch(*screen, picture);
            remember(*screen, frame, crosshair, picture);
            result = Result::Drawn;
        }
    }
    m_server.valid = false;  // the picture is what shows now
    if (result == Result::NotCopied)
        forget();
    // As with the screen copy, whose outcome does not stop the frame, the crosshair is drawn
    // either way.
    if (crosshair)
        drawCrosshair(picture, frame.cross, frame.armX, frame.armY);
    return result;
}

ZoomFramePainter::Result ZoomFramePainter::paintOnServer(ScreenGrabber& grabber, ZoomSurface& surface, ZoomPoint pointer,
                                                         int step, bool crosshair, ZoomSize view)
{
    const ZoomFrame frame = planZoomFrame(pointer, view, step, grabber.virtualScreenSize());
    const Server& s = m_server;
    const bool sameFrame = s.valid && s.crosshair == crosshair && s.view == view && s.frame == frame;
    // No pixels come here to compare: the grabber's word that nothing was drawn is all there is.
    if (sameFrame && !grabber.mayHaveChanged(frame.capture))
        return Result::Unchanged;
    if (!surface.showScreenArea(frame, view.width, view.height, crosshair)) {
        // The window shows the picture (or the last server frame, which m_last already forgot):
        // the picture's own frame may still be skipped.
        m_server.valid = false;
        return Result::NotCopied;
    }
    m_last.valid = false;  // the window no longer shows the picture
    m_server = {true, frame, crosshair, view};
    return Result::Drawn;
}

bool ZoomFramePainter::sameFrameAsLast(const ZoomFrame& frame, bool crosshair, const PixelRows& picture) const
{
    const Last& l = m_last;
    return l.valid && l.crosshair == crosshair && l.picture == picture.data && l.pictureWidth == picture.width
        && l.pictureHeight == picture.height && l.frame == frame;
}

bool ZoomFramePainter::sameScreenAsLast(const ConstPixelRows& screen) const
{
    const std::size_t rowBytes = std::size_t(screen.width) * sizeof(std::uint32_t);
    const std::uint32_t* last = m_lastScreen.data();
    for (int y = 0; y < screen.height; ++y, last += screen.width) {
        if (std::memcmp(screen.row(y), last, rowBytes) != 0)
            return false;
    }
    return true;
}

void ZoomFramePainter::remember(const ConstPixelRows& screen, const ZoomFrame& frame, bool crosshair,
                                const PixelRows& picture)
{
    // Same-sized frames reuse the buffer: resize only allocates when the area grows.
    m_lastScreen.resize(std::size_t(screen.width) * std::size_t(screen.height));
    std::uint32_t* last = m_lastScreen.data();
    for (int y = 0; y < screen.height; ++y, last += screen.width)
        std::memcpy(last, screen.row(y), std::size_t(screen.width) * sizeof(std::uint32_t));
    m_last = {true, frame, crosshair, picture.data, picture.width, picture.height};
}

} // namespace voxmira
