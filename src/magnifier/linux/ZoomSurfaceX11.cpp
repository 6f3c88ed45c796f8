#include "magnifier/linux/ZoomSurfaceX11.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstring>

namespace voxmira {

struct ZoomSurfaceX11::Shared {
    XShmSegmentInfo info{};
};

ZoomSurfaceX11::ZoomSurfaceX11(Display* display, unsigned long window, std::function<int()> lastError,
                               std::function<bool(unsigned long)> processed)
    : m_display(display), m_window(window), m_lastError(std::move(lastError)), m_processed(std::move(processed)),
      m_shared(std::make_unique<Shared>())
{
}

std::unique_ptr<ZoomSurfaceX11> ZoomSurfaceX11::create(Display* display, unsigned long window,
                                                       std::function<int()> lastError,
                                                       std::function<bool(unsigned long)> processed)
{
    if (!display || !window || !XShmQueryExtension(display))
        return nullptr;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a) || !a.visual)
        return nullptr;
    // The stretcher writes 0x??RRGGBB words: the window must take them as they are.
    if ((a.depth != 24 && a.depth != 32) || a.visual->red_mask != 0xff0000 || a.visual->green_mask != 0xff00 ||
        a.visual->blue_mask != 0xff)
        return nullptr;
    std::unique_ptr<ZoomSurfaceX11> s(new ZoomSurfaceX11(display, window, std::move(lastError), std::move(processed)));
    s->m_visual = a.visual;
    s->m_depth = a.depth;
    s->m_gc = XCreateGC(display, window, 0, nullptr);
    // The window's own background is never shown: no flash of it between frames.
    XSetWindowBackgroundPixmap(display, window, None);
    return s;
}

ZoomSurfaceX11::~ZoomSurfaceX11()
{
    dropImage();
    if (m_gc)
        XFreeGC(m_display, m_gc);
}

void ZoomSurfaceX11::dropImage()
{
    if (!m_image)
        return;
    XShmDetach(m_display, &m_shared->info);
    XSync(m_display, False);
    m_lastError();
    XDestroyImage(m_image);  // the shared memory is not the image's to free
    shmdt(m_shared->info.shmaddr);
    m_image = nullptr;
    m_shared->info = {};
    m_putPending = false;
}

// The server reads the picture while it handles the put request: it must be done before the
// picture is drawn on again. Frames are 25 ms apart and every frame's pointer query is answered
// after it, so this rarely looks at the connection, let alone waits.
void ZoomSurfaceX11::waitUntilShown()
{
    if (!m_putPending)
        return;
    m_putPending = false;
    if (!m_processed(m_putRequest))
        XSync(m_display, False);
}

PixelRows ZoomSurfaceX11::picture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    waitUntilShown();
    if (!m_image || m_image->width != width || m_image->height != height) {
        dropImage();
        XImage* image = XShmCreateImage(m_display, static_cast<Visual*>(m_visual), unsigned(m_depth), ZPixmap, nullptr,
                                        &m_shared->info, unsigned(width), unsigned(height));
        if (!image)
            return {};
        if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
            XDestroyImage(image);
            return {};
        }
        const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(image->height);
        m_shared->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (m_shared->info.shmid < 0) {
            XDestroyImage(image);
            return {};
        }
        void* address = shmat(m_shared->info.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(m_shared->info.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            return {};
        }
        m_shared->info.shmaddr = image->data = static_cast<char*>(address);
        m_shared->info.readOnly = True;
        m_lastError();
        const bool attached = XShmAttach(m_display, &m_shared->info) && (XSync(m_display, False), m_lastError() == Success);
        // Marked for removal now: it goes away with the last of the two attachments, whatever happens.
        shmctl(m_shared->info.shmid, IPC_RMID, nullptr);
        if (!attached) {
            XDestroyImage(image);
            shmdt(address);
            m_shared->info = {};
            return {};
        }
        std::memset(address, 0, bytes);
        m_image = image;
    }
    return {reinterpret_cast<std::uint32_t*>(m_image->data), m_image->width, m_image->height,
            m_image->bytes_per_line / 4};
}

void ZoomSurfaceX11::show()
{
    if (!m_image)
        return;
    // Through XCB, which numbers the requests the way the grabber counts what was answered.
    xcb_connection_t* c = XGetXCBConnection(m_display);
    const auto w = std::uint16_t(m_image->width), h = std::uint16_t(m_image->height);
    const xcb_void_cookie_t put = xcb_shm_put_image(c, xcb_drawable_t(m_window), xcb_gcontext_t(XGContextFromGC(m_gc)), w,
                                                    h, 0, 0, w, h, 0, 0, std::uint8_t(m_depth), XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                    0, xcb_shm_seg_t(m_shared->info.shmseg), 0);
    m_putRequest = put.sequence;
    m_putPending = true;
    xcb_flush(c);
}

void ZoomSurfaceX11::fill(std::uint32_t rgb)
{
    XSetForeground(m_display, m_gc, rgb);
    XFillRectangle(m_display, m_window, m_gc, 0, 0, 0x7fff, 0x7fff);
    XFlush(m_display);
}

} // namespace voxmira
