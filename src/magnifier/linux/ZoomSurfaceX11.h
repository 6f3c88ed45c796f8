#pragma once
#include "common/Backend.h"
#include "magnifier/ZoomSurface.h"

#include <functional>

struct _XDisplay;
struct _XImage;
struct _XGC;

namespace voxmira {

// The view's own X11 window, drawn with MIT-SHM: the picture lives in shared memory and one
// XShmPutImage shows it, so a frame costs the server one copy into the window and no round trip.
// Works on the connection it is given (the screen grabber's), from that connection's thread.
class ZoomSurfaceX11 : public ZoomSurface {
public:
    // lastError: the connection's last protocol error (Success when none), taken and cleared.
    // processed: whether the server is known to have handled the request of that number.
    // Null when the window's pixels are not 32-bit 0x??RRGGBB words or the server shares no
    // memory with us.
    static std::unique_ptr<ZoomSurfaceX11> create(_XDisplay* display, unsigned long window,
                                                  std::function<int()> lastError,
                                                  std::function<bool(unsigned long)> processed);
    ~ZoomSurfaceX11() override;
    ZoomSurfaceX11(const ZoomSurfaceX11&) = delete;
    ZoomSurfaceX11& operator=(const ZoomSurfaceX11&) = delete;

    PixelRows picture(int width, int height) override;
    void show() override;
    void fill(std::uint32_t rgb) override;

private:
    ZoomSurfaceX11(_XDisplay* display, unsigned long window, std::function<int()> lastError,
                   std::function<bool(unsigned long)> processed);
    void dropImage();
    void waitUntilShown();

    _XDisplay* m_display;
    unsigned long m_window;
    std::function<int()> m_lastError;
    std::function<bool(unsigned long)> m_processed;
    void* m_visual = nullptr;
    int m_depth = 0;
    _XGC* m_gc = nullptr;
    _XImage* m_image = nullptr;
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    bool m_putPending = false;       // the server may not have shown the picture yet
    unsigned long m_putRequest = 0;  // the request that shows it
};

} // namespace voxmira
