#include "magnifier/linux/ScreenGrabberX11.h"

#include "magnifier/linux/ZoomSurfaceX11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace voxmira {

namespace {

// Xlib reports protocol errors through one process-wide handler whose default ends the process.
// Errors on the grabber's own connection are expected (a screen that shrinks under a grab, shared
// memory that a remote server refuses) and answered by return values, so they are only noted;
// errors on every other connection go to the handler that was there before.
std::mutex g_quietMutex;
std::vector<std::pair<Display*, int>> g_quietDisplays;  // display, last error code
XErrorHandler g_previousHandler = nullptr;
bool g_handlerInstalled = false;

int quietErrorHandler(Display* display, XErrorEvent* error)
{
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(g_quietMutex);
        for (auto& [d, code] : g_quietDisplays) {
            if (d == display) {
                code = error->error_code;
                return 0;
            }
        }
        previous = g_previousHandler;
    }
    return previous ? previous(display, error) : 0;
}

void quietenErrors(Display* display)
{
    std::lock_guard lock(g_quietMutex);
    if (!g_handlerInstalled) {
        g_previousHandler = XSetErrorHandler(quietErrorHandler);
        g_handlerInstalled = true;
    }
    g_quietDisplays.emplace_back(display, Success);
}

void forgetDisplay(Display* display)
{
    // The handler stays installed: another library may have put its own on top of it since.
    std::lock_guard lock(g_quietMutex);
    std::erase_if(g_quietDisplays, [display](const auto& entry) { return entry.first == display; });
}

int takeLastError(Display* display)
{
    std::lock_guard lock(g_quietMutex);
    for (auto& [d, code] : g_quietDisplays) {
        if (d == display) {
            const int last = code;
            code = Success;
            return last;
        }
    }
    return Success;
}

// One colour channel of a pixel, scaled to 8 bits.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    if (bits >= 8)
        return std::uint32_t(value >> (bits - 8));
    const unsigned long max = (1ul << bits) - 1;
    return std::uint32_t((value * 255 + max / 2) / max);
}

bool overlaps(const XRectangle& a, const ZoomRect& b)
{
    return a.x < b.right && b.left < a.x + int(a.width) && a.y < b.bottom && b.top < a.y + int(a.height);
}

// After this many frames in a row that the damage reports called unchanged, the area is copied
// anyway and compared, in case this server does not report some drawing (see State::distrust).
constexpr int CheckDamageEvery = 20;
// How long what was read from the connection counts as all there is (a frame's calls follow one
// another within microseconds; frames are 25 ms apart).
constexpr auto FreshRead = std::chrono::milliseconds(2);

} // namespace

struct ScreenGrabberX11::State {
    Display* display = nullptr;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    ZoomSize rootSize;
    bool sharedMemory = false;

    XImage* shmImage = nullptr;
    XShmSegmentInfo shmInfo{};

    std::vector<std::uint32_t> converted;  // pixels of images not in the 0x..RRGGBB layout
    std::vector<std::uint32_t> composed;   // areas reaching off the screen

    // The server's damage reports tell where anything was drawn on the screen, so an area nobody
    // drew on since its last copy need not be copied again. The reports cover the root window
    // with its children; each grows a bounding box that the next copy empties.
    int damageEvent = -1;  // the extension's first event code
    Damage damage = 0;     // none: every grab copies
    bool haveLast = false; // lastArea and lastRows describe the last grab
    ZoomRect lastArea;
    ConstPixelRows lastRows;
    unsigned long copySerial = 0;  // the request that made the last copy
    bool drawnSince = true;        // something was drawn in lastArea after that copy
    bool reported = false;         // a report touched lastArea since the last copy began
    int quietFrames = 0;           // frames since the last copy that the reports called unchanged
    bool checkNext = false;        // the next grab compares its copy with the last one
    std::vector<std::uint32_t> checkCopy;
    std::chrono::steady_clock::time_point lastRead;  // the connection was last read then

    ~State()
    {
        if (damage)
            XDamageDestroy(display, damage);
        dropSharedImage();
        if (display) {
            forgetDisplay(display);
            XCloseDisplay(display);
        }
    }

    void dropSharedImage()
    {
        if (!shmImage)
            return;
        XShmDetach(display, &shmInfo);
        XSync(display, False);
        XDestroyImage(shmImage);  // the shared memory is not the image's to free
        shmdt(shmInfo.shmaddr);
        shmImage = nullptr;
        shmInfo = {};
    }

    // The root window grows and shrinks with the monitors; its ConfigureNotify tells the new size.
    // Each frame's round trips already read what the server sent, so a grab only looks at the
    // queue; the size query alone also reads what has arrived.
    void takeEvents(int mode)
    {
        // A frame asks several times; a look at the connection within moments of the last one (or
        // of a reply, which brings everything sent before it) finds nothing worth a system call.
        const auto now = std::chrono::steady_clock::now();
        if (mode == QueuedAfterReading && now - lastRead < FreshRead)
            mode = QueuedAlready;
        else if (mode != QueuedAlready)
            lastRead = now;
        while (XEventsQueued(display, mode) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ConfigureNotify && event.xconfigure.window == root) {
                rootSize = {event.xconfigure.width, event.xconfigure.height};
                drawnSince = true;
            } else if (damage && event.type == damageEvent + XDamageNotify) {
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (haveLast && overlaps(notify.area, lastArea)) {
                    reported = true;
                    // A report sent before the server made the copy is drawing the copy shows.
                    if (notify.serial >= copySerial)
                        drawnSince = true;
                }
            }
        }
    }

    void watchDamage()
    {
        int error = 0;
        if (!XDamageQueryExtension(display, &damageEvent, &error))
            return;
        takeLastError(display);
        damage = XDamageCreate(display, root, XDamageReportBoundingBox);
        XSync(display, False);
        if (takeLastError(display) != Success)
            damage = 0;
    }

    bool mayHaveChanged(const ZoomRect& area)
    {
        if (!damage)
            return true;
        takeEvents(QueuedAfterReading);
        if (!haveLast || drawnSince || area != lastArea)
            return true;
        if (++quietFrames >= CheckDamageEvery) {
            checkNext = true;
            return true;
        }
        return false;
    }

    // Some servers leave out some drawing from the reports (the contents of windows a driver
    // draws directly, for one). A copy that differs from the last with no report in between
    // means that here: the reports are not used again.
    void distrust()
    {
        XDamageDestroy(display, damage);
        damage = 0;
    }

    // Called around each copy of the screen.
    void beforeCopy(const ZoomRect& area)
    {
        takeEvents(QueuedAlready);
        const bool check = checkNext && haveLast && damage && area == lastArea;
        checkNext = false;
        checkCopy.clear();
        if (check) {
            for (int y = 0; y < lastRows.height; ++y)
                checkCopy.insert(checkCopy.end(), lastRows.row(y), lastRows.row(y) + lastRows.width);
        }
        haveLast = false;
        if (damage)
            XDamageSubtract(display, damage, None, None);
        copySerial = NextRequest(display);
    }

    void afterCopy(const ZoomRect& area, const ConstPixelRows& rows)
    {
        haveLast = true;
        lastArea = area;
        lastRows = rows;
        drawnSince = false;
        reported = false;
        quietFrames = 0;
        if (checkCopy.empty())
            return;
        takeEvents(QueuedAlready);  // what arrived while the copy was made
        bool same = true;
        for (int y = 0; y < rows.height && same; ++y)
            same = std::memcmp(rows.row(y), checkCopy.data() + std::size_t(y) * rows.width, std::size_t(rows.width) * 4) == 0;
        if (!same && !reported && damage)
            distrust();
        checkCopy.clear();
    }

    bool nativeLayout(const XImage* image) const
    {
        return image->bits_per_pixel == 32 && image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst)
            && image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff
            && image->bytes_per_line % 4 == 0;
    }

    // The image's pixels as 0x..RRGGBB words: the image's own memory when it is laid out so,
    // else a converted copy.
    ConstPixelRows pixelsOf(XImage* image, bool keepImage)
    {
        const int w = image->width, h = image->height;
        if (nativeLayout(image)) {
            const ConstPixelRows own(reinterpret_cast<const std::uint32_t*>(image->data), w, h, image->bytes_per_line / 4);
            if (keepImage)
                return own;
            converted.resize(std::size_t(w) * std::size_t(h));
            for (int y = 0; y < h; ++y)
                std::memcpy(converted.data() + std::size_t(y) * w, own.row(y), std::size_t(w) * 4);
            return {converted.data(), w, h, w};
        }
        converted.resize(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y) {
            std::uint32_t* out = converted.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                out[x] = channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 | channel(p, image->blue_mask);
            }
        }
        return {converted.data(), w, h, w};
    }

    bool ensureSharedImage(int width, int height)
    {
        if (shmImage && shmImage->width == width && shmImage->height == height)
            return true;
        dropSharedImage();
        XImage* image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &shmInfo, unsigned(width),
                                        unsigned(height));
        if (!image)
            return false;
        shmInfo.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(image->height), IPC_CREAT | 0600);
        if (shmInfo.shmid < 0) {
            XDestroyImage(image);
            return false;
        }
        void* address = shmat(shmInfo.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(shmInfo.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            return false;
        }
        shmInfo.shmaddr = image->data = static_cast<char*>(address);
        shmInfo.readOnly = False;
        takeLastError(display);
        const bool attached = XShmAttach(display, &shmInfo) && (XSync(display, False), takeLastError(display) == Success);
        // Marked for removal now: it goes away with the last of the two attachments, whatever happens.
        shmctl(shmInfo.shmid, IPC_RMID, nullptr);
        if (!attached) {
            XDestroyImage(image);
            shmdt(address);
            shmInfo = {};
            return false;
        }
        shmImage = image;
        return true;
    }

    std::optional<ConstPixelRows> capture(const ZoomRect& r)
    {
        if (sharedMemory) {
            if (ensureSharedImage(r.width(), r.height())) {
                takeLastError(display);
                if (!XShmGetImage(display, root, shmImage, r.left, r.top, AllPlanes))
                    return std::nullopt;
                return pixelsOf(shmImage, true);
            }
            // Refused (a server on another machine cannot see our memory): plain copies from now on.
            sharedMemory = false;
        }
        takeLastError(display);
        XImage* image = XGetImage(display, root, r.left, r.top, unsigned(r.width()), unsigned(r.height()), AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        const ConstPixelRows pixels = pixelsOf(image, false);
        XDestroyImage(image);
        return pixels;
    }
};

ScreenGrabberX11::ScreenGrabberX11(const std::string& displayName, Transfer transfer) : m(std::make_unique<State>())
{
    m->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!m->display) {
        const char* name = XDisplayName(displayName.empty() ? nullptr : displayName.c_str());
        throw std::runtime_error(std::string("Cannot open the X display \"") + (name ? name : "") + "\"");
    }
    quietenErrors(m->display);
    const int screen = DefaultScreen(m->display);
    m->root = RootWindow(m->display, screen);
    m->visual = DefaultVisual(m->display, screen);
    m->depth = DefaultDepth(m->display, screen);
    m->rootSize = {DisplayWidth(m->display, screen), DisplayHeight(m->display, screen)};
    XSelectInput(m->display, m->root, StructureNotifyMask);
    m->sharedMemory = transfer == Transfer::Automatic && XShmQueryExtension(m->display);
    if (transfer == Transfer::Automatic)
        m->watchDamage();
}

ScreenGrabberX11::~ScreenGrabberX11() = default;

bool ScreenGrabberX11::usesSharedMemory() const
{
    return m->sharedMemory;
}

std::optional<ZoomPoint> ScreenGrabberX11::pointerPosition()
{
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int buttons = 0;
    const bool onScreen = XQueryPointer(m->display, m->root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &buttons);
    // The reply brought along what the server sent before it: taken off the queue now, so that it
    // cannot pile up while the pointer is read and no frames are made (magnifier off, pointer
    // over the window).
    m->lastRead = std::chrono::steady_clock::now();
    m->takeEvents(QueuedAlready);
    if (!onScreen)
        return std::nullopt;  // on another screen of the display
    return ZoomPoint{rootX, rootY};
}

ZoomSize ScreenGrabberX11::screenSize()
{
    // X11 shows one desktop per screen, spanning every monitor; the root window is its size.
    return virtualScreenSize();
}

ZoomSize ScreenGrabberX11::virtualScreenSize()
{
    m->takeEvents(QueuedAfterReading);
    return m->rootSize;
}

bool ScreenGrabberX11::mayHaveChanged(const ZoomRect& area)
{
    return m->mayHaveChanged(area);
}

std::unique_ptr<ZoomSurface> ScreenGrabberX11::surfaceFor(std::uintptr_t window)
{
    Display* display = m->display;
    return ZoomSurfaceX11::create(display, window, [display] { return takeLastError(display); });
}

bool ScreenGrabberX11::watchesDamage() const
{
    return m->damage != 0;
}

std::optional<ConstPixelRows> ScreenGrabberX11::grab(const ZoomRect& area)
{
    if (area.width() <= 0 || area.height() <= 0)
        return ConstPixelRows{};
    m->beforeCopy(area);
    std::optional<ConstPixelRows> rows = copy(area);
    if (rows)
        m->afterCopy(area, *rows);
    return rows;
}

std::optional<ConstPixelRows> ScreenGrabberX11::copy(const ZoomRect& area)
{
    const ZoomRect onScreen{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, m->rootSize.width),
                            std::min(area.bottom, m->rootSize.height)};
    std::optional<ConstPixelRows> captured;
    if (onScreen.width() > 0 && onScreen.height() > 0) {
        captured = m->capture(onScreen);
        if (!captured)
            return std::nullopt;
        if (onScreen == area)
            return captured;
    }
    // Part of the area is off the screen: black there, the captured part in its place.
    const int w = area.width(), h = area.height();
    m->composed.assign(std::size_t(w) * std::size_t(h), 0);
    if (captured) {
        const int dx = onScreen.left - area.left, dy = onScreen.top - area.top;
        for (int y = 0; y < captured->height; ++y)
            std::memcpy(m->composed.data() + std::size_t(y + dy) * w + dx, captured->row(y), std::size_t(captured->width) * 4);
    }
    return ConstPixelRows{m->composed.data(), w, h, w};
}

} // namespace voxmira
