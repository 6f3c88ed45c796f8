#include "magnifier/linux/ZoomSurfaceX11.h"

#include "magnifier/core/Crosshair.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/render.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace voxmira {

struct ZoomSurfaceX11::Shared {
    XShmSegmentInfo info{};
};

namespace {

// Beyond this many bands (a very large view at an awkward scale) the requests would cost more
// than the copy they save: such frames are enlarged here.
constexpr std::size_t MaxCells = 64;
// Every so many frames that enlarged only a changed part, the whole area is enlarged again: a
// drawing the server left out of its reports shows within half a second even while the rest of
// the area keeps changing.
constexpr int WholeEvery = 20;

// Target pixels first .. last - 1 show source pixels from .. to - 1 (counted from the area's
// start) under the stretcher's rule: t shows floor(t * source / target), which is at least k
// exactly when t is at least ceil(k * target / source).
std::pair<int, int> targetSpan(int from, int to, int source, int target)
{
    const auto first = [&](int k) {
        return int(std::min<std::int64_t>((std::int64_t(k) * target + source - 1) / source, target));
    };
    return {first(from), first(to)};
}

} // namespace

ZoomSurfaceX11::ZoomSurfaceX11(Display* display, unsigned long window, Hooks hooks)
    : m_display(display), m_window(window), m_hooks(std::move(hooks)), m_shared(std::make_unique<Shared>())
{
}

std::unique_ptr<ZoomSurfaceX11> ZoomSurfaceX11::create(Display* display, unsigned long window, Hooks hooks,
                                                       bool enlargeOnServer)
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
    std::unique_ptr<ZoomSurfaceX11> s(new ZoomSurfaceX11(display, window, std::move(hooks)));
    s->m_visual = a.visual;
    s->m_depth = a.depth;
    s->m_gc = XCreateGC(display, window, 0, nullptr);
    // The window's own background is never shown: no flash of it between frames.
    XSetWindowBackgroundPixmap(display, window, None);
    if (enlargeOnServer && a.screen)
        s->startRender(RootWindowOfScreen(a.screen), DefaultVisualOfScreen(a.screen));
    return s;
}

// Render 0.6 brought transforms and filters. The screen is read through a picture of the root
// window that includes what lies on it, with the nearest-pixel filter.
void ZoomSurfaceX11::startRender(unsigned long root, void* rootVisual)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRenderQueryExtension(m_display, &event, &error) || !XRenderQueryVersion(m_display, &major, &minor)
        || (major == 0 && minor < 6))
        return;
    XRenderPictFormat* windowFormat = XRenderFindVisualFormat(m_display, static_cast<Visual*>(m_visual));
    XRenderPictFormat* rootFormat = XRenderFindVisualFormat(m_display, static_cast<Visual*>(rootVisual));
    if (!windowFormat || !rootFormat)
        return;
    m_hooks.lastError();
    XRenderPictureAttributes attributes{};
    attributes.subwindow_mode = IncludeInferiors;
    const Picture rootPicture = XRenderCreatePicture(m_display, root, rootFormat, CPSubwindowMode, &attributes);
    const Picture windowPicture = XRenderCreatePicture(m_display, m_window, windowFormat, 0, nullptr);
    XRenderSetPictureFilter(m_display, rootPicture, FilterNearest, nullptr, 0);
    XGCValues values{};
    values.foreground = 0;  // black in the window's 0xRRGGBB pixels
    values.graphics_exposures = False;
    GC crossGc = XCreateGC(m_display, m_window, GCForeground | GCGraphicsExposures, &values);
    XSync(m_display, False);
    if (m_hooks.lastError() != Success) {
        XRenderFreePicture(m_display, rootPicture);
        XRenderFreePicture(m_display, windowPicture);
        XFreeGC(m_display, crossGc);
        XSync(m_display, False);
        m_hooks.lastError();
        return;
    }
    m_rootPicture = rootPicture;
    m_windowPicture = windowPicture;
    m_crossGc = crossGc;
}

ZoomSurfaceX11::~ZoomSurfaceX11()
{
    dropImage();
    if (m_rootPicture) {
        XRenderFreePicture(m_display, m_rootPicture);
        XRenderFreePicture(m_display, m_windowPicture);
        XFreeGC(m_display, m_crossGc);
    }
    if (m_gc)
        XFreeGC(m_display, m_gc);
    // Sent and answered now: the window may go right after us, on another connection, and take its
    // picture with it; the error that makes is taken here, while the grabber still expects errors.
    XSync(m_display, False);
    m_hooks.lastError();
}

void ZoomSurfaceX11::dropImage()
{
    if (!m_image)
        return;
    XShmDetach(m_display, &m_shared->info);
    XSync(m_display, False);
    m_hooks.lastError();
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
    if (!m_hooks.processed(m_putRequest))
        XSync(m_display, False);
}

PixelRows ZoomSurfaceX11::picture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    m_shown.valid = false;  // the window shows this picture from now on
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
        m_hooks.lastError();
        const bool attached =
            XShmAttach(m_display, &m_shared->info) && (XSync(m_display, False), m_hooks.lastError() == Success);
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
    if (m_shown.valid) {
        // Exposed: all of it again, not just what changed.
        const Shown shown = m_shown;
        m_shown.valid = false;
        if (showScreenArea(shown.frame, shown.width, shown.height, shown.crosshair))
            return;
    }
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

bool ZoomSurfaceX11::showScreenArea(const ZoomFrame& frame, int width, int height, bool crosshair)
{
    const ZoomRect& area = frame.capture;
    if (!m_rootPicture || width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX || area.width() <= 0
        || area.height() <= 0)
        return false;
    // Off the screen the server would show nothing at all where the rule wants black.
    const ZoomSize screen = m_hooks.screenSize();
    if (area.left < 0 || area.top < 0 || area.right > screen.width || area.bottom > screen.height)
        return false;
    const auto plan = [](Axis& axis, int start, int length, int target) {
        if (axis.sourceStart != start || axis.sourceLength != length || axis.targetLength != target)
            axis = {start, length, target, nearestBands(start, length, target)};
    };
    plan(m_columns, area.left, area.width(), width);
    plan(m_rows, area.top, area.height(), height);
    if (m_columns.bands.empty() || m_rows.bands.empty() || m_columns.bands.size() * m_rows.bands.size() > MaxCells)
        return false;

    // The same frame as the one shown: only what was drawn on since needs enlarging again.
    const Shown& shown = m_shown;
    std::optional<ZoomRect> part;
    if (shown.valid && shown.width == width && shown.height == height && shown.crosshair == crosshair
        && shown.frame == frame && m_partsSince + 1 < WholeEvery)
        part = m_hooks.changedPart(area);
    ZoomRect target{0, 0, width, height};
    if (part) {
        const auto [left, right] = targetSpan(part->left - area.left, part->right - area.left, area.width(), width);
        const auto [top, bottom] = targetSpan(part->top - area.top, part->bottom - area.top, area.height(), height);
        target = {left, top, right, bottom};
        if (target.width() <= 0 || target.height() <= 0) {
            part.reset();
            target = {0, 0, width, height};
        }
    }
    m_partsSince = part ? m_partsSince + 1 : 0;

    m_hooks.copyStarts(area);
    // Through XCB, which numbers the requests the way the grabber counts its damage reports. A
    // band's composite starts at its own target pixel in both pictures, so that its transform sees
    // the window's coordinates (see nearestBands).
    xcb_connection_t* c = XGetXCBConnection(m_display);
    unsigned long first = 0;
    for (const NearestBand& row : m_rows.bands) {
        const int top = std::max(row.start, target.top), bottom = std::min(row.start + row.length, target.bottom);
        if (top >= bottom)
            continue;
        for (const NearestBand& column : m_columns.bands) {
            const int left = std::max(column.start, target.left);
            const int right = std::min(column.start + column.length, target.right);
            if (left >= right)
                continue;
            const xcb_render_transform_t transform{column.scale, 0, column.offset, 0, row.scale, row.offset, 0, 0, 1 << 16};
            xcb_render_set_picture_transform(c, xcb_render_picture_t(m_rootPicture), transform);
            const auto x = std::int16_t(left), y = std::int16_t(top);
            const xcb_void_cookie_t composite =
                xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, xcb_render_picture_t(m_rootPicture), XCB_RENDER_PICTURE_NONE,
                                     xcb_render_picture_t(m_windowPicture), x, y, 0, 0, x, y, std::uint16_t(right - left),
                                     std::uint16_t(bottom - top));
            if (!first)
                first = composite.sequence;
        }
    }
    m_hooks.copyAsked(area, first, part.has_value());
    if (crosshair) {
        // The lines drawCrosshair draws; one the enlargement did not reach is still on the window.
        const CrosshairLines cross = crosshairLines({width, height}, frame.cross, frame.armX, frame.armY);
        xcb_rectangle_t lines[2];
        std::uint32_t count = 0;
        for (int i = 0; i < cross.count; ++i) {
            const ZoomRect& r = cross.lines[i];
            if (r.overlaps(target))
                lines[count++] = {std::int16_t(r.left), std::int16_t(r.top), std::uint16_t(r.width()), std::uint16_t(r.height())};
        }
        if (count)
            xcb_poly_fill_rectangle(c, xcb_drawable_t(m_window), xcb_gcontext_t(XGContextFromGC(m_crossGc)), count, lines);
    }
    xcb_flush(c);
    m_shown = {true, frame, width, height, crosshair};
    return true;
}

} // namespace voxmira
