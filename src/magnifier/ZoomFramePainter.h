#pragma once
#include "magnifier/ScreenGrabber.h"
#include "magnifier/ZoomSurface.h"
#include "magnifier/core/PixelStretcher.h"

#include <cstdint>
#include <vector>

namespace voxmira {

// One frame of the magnifier onto a picture: the screen round the pointer, enlarged by pixel
// repetition to fill the picture, and the crosshair on top when asked. Holds nothing per frame
// but the stretcher's column table and a copy of the last screen area, both of which outlive
// same-sized frames.
//
// Most of the time the screen round a resting pointer does not change. When the copied area, its
// pixels, the picture and the crosshair are all what the last frame drew, the picture already
// shows this frame: nothing is drawn and the caller need not show it again. Where the grabber can
// tell that nothing was drawn there since its last copy, the screen is not even copied. That keeps
// a magnifier left running over a still screen from spending a core's share on redrawing it.
class ZoomFramePainter {
public:
    enum class Result {
        Drawn,     // the picture holds a new frame
        Unchanged, // the picture already showed exactly this frame; nothing was drawn
        NotCopied, // the screen could not be copied: the picture keeps its old content (and still
                   // gets the crosshair)
    };

    Result paint(ScreenGrabber& grabber, ZoomPoint pointer, int step, bool crosshair, PixelRows picture);
    // The same frame enlarged by the display server straight onto the surface (view: its size in
    // physical pixels), by the same rules. NotCopied where the surface cannot: the caller then
    // paints the picture, which draws the frame in full.
    Result paintOnServer(ScreenGrabber& grabber, ZoomSurface& surface, ZoomPoint pointer, int step, bool crosshair,
                         ZoomSize view);
    // The picture was made anew or drawn on by someone else: the next frame is drawn in full.
    void forget()
    {
        m_last.valid = false;
        m_server.valid = false;
    }

private:
    // Same area, crosshair and picture as the last frame drawn; the pixels are compared apart.
    bool sameFrameAsLast(const ZoomFrame& frame, bool crosshair, const PixelRows& picture) const;
    bool sameScreenAsLast(const ConstPixelRows& screen) const;
    void remember(const ConstPixelRows& screen, const ZoomFrame& frame, bool crosshair, const PixelRows& picture);

    PixelStretcher m_stretcher;
    struct Last {
        bool valid = false;
        ZoomFrame frame;
        bool crosshair = false;
        std::uint32_t* picture = nullptr;
        int pictureWidth = 0, pictureHeight = 0;
    } m_last;
    std::vector<std::uint32_t> m_lastScreen; // the copied area, rows packed
    struct Server {
        bool valid = false;
        ZoomFrame frame;
        bool crosshair = false;
        ZoomSize view;
    } m_server; // the last frame the server enlarged, while the surface shows it
};

} // namespace voxmira
