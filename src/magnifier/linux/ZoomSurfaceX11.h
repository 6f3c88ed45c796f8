#pragma once
#include "common/Backend.h"
#include "magnifier/ZoomSurface.h"
#include "magnifier/core/NearestBands.h"

#include <functional>
#include <optional>
#include <vector>

struct _XDisplay;
struct _XImage;
struct _XGC;

namespace voxmira {

// The view's own X11 window. Where the server has X Render, it enlarges the screen onto the window
// itself: a frame is a few requests and no pixels pass through us, nor do we wait for a reply.
// Otherwise, and for areas reaching off the screen, it is drawn with MIT-SHM: the picture lives in
// shared memory and one XShmPutImage shows it, so a frame costs the server one copy into the
// window and no round trip. Works on the connection it is given (the screen grabber's), from that
// connection's thread.
class ZoomSurfaceX11 : public ZoomSurface {
public:
    struct Hooks {
        // The connection's last protocol error (Success when none), taken and cleared.
        std::function<int()> lastError;
        // Whether the server is known to have handled the request of that number.
        std::function<bool(unsigned long)> processed;
        // The root window's size now.
        std::function<ZoomSize()> screenSize;
        // The part of the area drawn on since its last enlargement, when only that needs
        // enlarging again (the frame is the same as the last); empty: the whole area.
        std::function<std::optional<ZoomRect>(const ZoomRect&)> changedPart;
        // Around the server's enlargement: before its requests, and the number of the first one
        // that reads the screen (the grabber keeps its damage reports by them), and whether only
        // the changed part was enlarged.
        std::function<void(const ZoomRect&)> copyStarts;
        std::function<void(const ZoomRect&, unsigned long, bool)> copyAsked;
    };
    // Null when the window's pixels are not 32-bit 0x??RRGGBB words or the server shares no
    // memory with us. enlargeOnServer: use X Render where the server has it.
    static std::unique_ptr<ZoomSurfaceX11> create(_XDisplay* display, unsigned long window, Hooks hooks,
                                                  bool enlargeOnServer);
    ~ZoomSurfaceX11() override;
    ZoomSurfaceX11(const ZoomSurfaceX11&) = delete;
    ZoomSurfaceX11& operator=(const ZoomSurfaceX11&) = delete;

    PixelRows picture(int width, int height) override;
    void show() override;
    void fill(std::uint32_t rgb) override;
    bool showScreenArea(const ZoomFrame& frame, int width, int height, bool crosshair) override;
    // Whether the server enlarges (X Render was there and took our pictures).
    bool enlargesOnServer() const { return m_rootPicture != 0; }

private:
    ZoomSurfaceX11(_XDisplay* display, unsigned long window, Hooks hooks);
    void startRender(unsigned long root, void* rootVisual);
    void dropImage();
    void waitUntilShown();

    _XDisplay* m_display;
    unsigned long m_window;
    Hooks m_hooks;
    void* m_visual = nullptr;
    int m_depth = 0;
    _XGC* m_gc = nullptr;
    _XImage* m_image = nullptr;
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    bool m_putPending = false;       // the server may not have shown the picture yet
    unsigned long m_putRequest = 0;  // the request that shows it

    // X Render: the screen (the root window with what lies on it) and the window, the bands of
    // the last area's enlargement, and the last frame enlarged, while it is what the window shows.
    unsigned long m_rootPicture = 0;
    unsigned long m_windowPicture = 0;
    _XGC* m_crossGc = nullptr;
    struct Axis {
        int sourceStart = 0, sourceLength = 0, targetLength = 0;
        std::vector<NearestBand> bands;
    } m_columns, m_rows;
    struct Shown {
        bool valid = false;
        ZoomFrame frame;
        int width = 0, height = 0;
        bool crosshair = false;
    } m_shown;
    int m_partsSince = 0;  // frames that enlarged only a changed part since a whole one
};

} // namespace voxmira
