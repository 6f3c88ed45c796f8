#include "magnifier/linux/ScreenGrabberX11.h"

#include "magnifier/linux/ZoomSurfaceX11.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xdamage.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/xcbext.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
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

// An error that came back for one of the grabber's XCB requests, noted as the handler notes those
// of its Xlib requests.
void noteError(Display* display, int code)
{
    std::lock_guard lock(g_quietMutex);
    for (auto& [d, last] : g_quietDisplays) {
        if (d == display)
            last = code;
    }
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

ZoomRect rectOf(const xcb_rectangle_t& r)
{
    return {r.x, r.y, r.x + int(r.width), r.y + int(r.height)};
}

// Whether request number `serial` came at or after `since`, numbers as XCB counts them (the damage
// reports carry those); only the low 32 bits are compared, which wrap.
bool atOrAfter(unsigned long serial, std::uint32_t since)
{
    return std::int32_t(std::uint32_t(serial) - since) >= 0;
}

// After this many frames in a row that the damage reports called unchanged, the area is copied
// anyway and compared, in case this server does not report some drawing (see State::distrust).
constexpr int CheckDamageEvery = 20;
// How many rectangles drawn outside the copied area may stay in the damage region (see leftOver).
constexpr std::size_t MaxLeftOver = 4;
// And after this many copies the whole region is emptied all the same.
constexpr int EmptyWholeEvery = 40;
// How often a resting pointer is asked for all the same, to catch a warp (which the server does
// not report as a movement): a warp shows within this time and a frame.
constexpr auto VerifyEvery = std::chrono::milliseconds(100);
// How long what was read from the connection counts as all there is (a frame's calls follow one
// another within microseconds; frames are 25 ms apart).
constexpr auto FreshRead = std::chrono::milliseconds(2);

// How much a look at the events takes: what XCB has already read, or also what the connection
// holds now.
enum class Look { Queued, Read };

} // namespace

struct ScreenGrabberX11::State {
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;  // the same connection, for requests sent together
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
    // with its children; each is a rectangle newly drawn on since the last copy emptied them.
    int damageEvent = -1;  // the extension's first event code
    Damage damage = 0;     // none: every grab copies
    // Emptying only the copied area leaves in the region what was drawn elsewhere (the view
    // itself, first of all), so that drawing there again is not reported on every frame. But the
    // server then reports what is left, rectangle by rectangle: that is done only while what is
    // left is a few rectangles (those reported outside the area since the region was last emptied
    // whole), else the whole region is emptied, as it is when the area moves and now and then
    // (so that what was drawn once is not reported again for long).
    xcb_xfixes_region_t areaRegion = XCB_NONE;  // holds regionArea; none: always emptied whole
    ZoomRect regionArea;
    ZoomRect emptiedFor;  // the area of the copy that last emptied the whole region
    std::vector<ZoomRect> leftOver;  // reported outside emptiedFor since then, up to one too many
    int emptiedAreaOnly = 0;  // copies since then
    bool watching = false; // lastArea is that of the last copy, made or on its way
    bool haveLast = false; // and lastRows hold that copy
    ZoomRect lastArea;
    ConstPixelRows lastRows;
    std::uint32_t copySerial = 0;  // the request that made the last copy
    bool drawnSince = true;        // something was drawn in lastArea after that copy
    // Where, within lastArea: the union of the reported rectangles (each report is one rectangle
    // newly drawn on); whole when a change came without a rectangle (the screen's size).
    ZoomRect drawnPart;
    bool drawnWhole = false;
    bool reported = false;         // a report touched lastArea since the last copy began
    int quietFrames = 0;           // frames since the last copy that the reports called unchanged
    bool checkNext = false;        // the next grab compares its copy with the last one
    std::vector<std::uint32_t> checkCopy;
    // The same check while the server enlarges: its last copy, and whether a report touched it since.
    bool serverCopy = false;  // lastArea's copy went straight onto the view, on the server
    bool haveCheck = false;
    bool reportedSinceCheck = false;
    ZoomRect checkArea;
    std::vector<std::uint32_t> checkPixels;
    std::chrono::steady_clock::time_point lastRead;  // the connection was last read then

    // While every frame copies the same area (the screen changes under a resting pointer), the
    // next frame's copy of it is asked for together with the pointer's position: one trip to the
    // server per frame instead of two. The frame takes it when its area is that one.
    bool copiedSinceQuery = false;  // a grab followed the last reading of the pointer
    struct Ahead {
        bool pending = false;
        ZoomRect area;
        xcb_shm_get_image_cookie_t cookie{};
    } ahead;
    // Where the server reports the pointer's movements (XInput 2.1's raw motion, sent whoever has
    // grabbed the pointer), a pointer that did not move since the last reading is not asked for
    // again: the frame needs no round trip. Only a warp moves it without a report; a query sent
    // now and then without waiting for it (see VerifyEvery), and read at a later look, catches it.
    int inputOpcode = -1;  // XInput's major opcode; -1: no reports, every reading asks
    struct Reading {
        bool known = false;
        bool onScreen = false;
        ZoomPoint position;
        std::uint32_t serial = 0;  // the query that gave it
    } reading;
    bool motionSeen = false;
    std::uint32_t motionSerial = 0;  // the last raw motion report
    bool verifying = false;
    xcb_query_pointer_cookie_t verify{};
    bool unsent = false;  // requests wait in XCB's buffer for the next write
    std::chrono::steady_clock::time_point verifyQueued;

    std::uint32_t answered = 0;  // the last request an XCB reply answered
    std::uint32_t capturedSerial = 0;  // the request of capture's last copy

    ~State()
    {
        dropAhead();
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
    // True when the connection was read.
    bool takeEvents(Look look)
    {
        // A frame asks several times; a look at the connection within moments of the last one (or
        // of a reply, which brings everything sent before it) finds nothing worth a system call.
        const auto now = std::chrono::steady_clock::now();
        if (look == Look::Read && now - lastRead < FreshRead)
            look = Look::Queued;
        else if (look == Look::Read)
            lastRead = now;
        takeQueued(look);
        return look == Look::Read;
    }

    // One read of the connection, however recent the last.
    void readNow()
    {
        lastRead = std::chrono::steady_clock::now();
        takeQueued(Look::Read);
    }

    // What the server sent. The events are XCB's (Xlib leaves them to it, see the constructor):
    // what arrived with a reply is in its queue already, and with Look::Read the connection is
    // read once more, with one system call.
    void takeQueued(Look look)
    {
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(xcb))
            handle(e);
        if (look == Look::Read) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(xcb)) {
                handle(e);
                while ((e = xcb_poll_for_queued_event(xcb)))
                    handle(e);
            }
        }
    }

    void handle(xcb_generic_event_t* e)
    {
        const int type = e->response_type & 0x7f;
        if (type == 0) {
            noteError(display, reinterpret_cast<const xcb_generic_error_t*>(e)->error_code);
        } else if (type == XCB_GE_GENERIC) {
            const auto* g = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            if (g->extension == inputOpcode && g->event_type == XI_RawMotion) {
                motionSeen = true;
                motionSerial = g->full_sequence;
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            if (c->window == root) {
                rootSize = {c->width, c->height};
                drawnSince = true;
                drawnWhole = true;
            }
        } else if (damage && type == damageEvent + XCB_DAMAGE_NOTIFY) {
            const ZoomRect drawn = rectOf(reinterpret_cast<const xcb_damage_notify_event_t*>(e)->area);
            noteLeftOver(drawn);
            if (haveCheck && drawn.overlaps(checkArea))
                reportedSinceCheck = true;
            if (watching && drawn.overlaps(lastArea)) {
                reported = true;
                // A report sent before the server made the copy is drawing the copy shows.
                if (atOrAfter(e->full_sequence, copySerial)) {
                    drawnSince = true;
                    addDrawn(drawn);
                }
            }
        }
        std::free(e);
    }

    void addDrawn(const ZoomRect& r)
    {
        const ZoomRect part = r.intersected(lastArea);
        if (drawnPart.width() <= 0 || drawnPart.height() <= 0)
            drawnPart = part;
        else
            drawnPart = {std::min(drawnPart.left, part.left), std::min(drawnPart.top, part.top),
                         std::max(drawnPart.right, part.right), std::max(drawnPart.bottom, part.bottom)};
    }

    // The part of the area drawn on since the server last enlarged it onto the view, when that is
    // all that needs enlarging again; empty when the whole area does (another area, a copy of our
    // own, a change without a place, the periodic check of the reports).
    std::optional<ZoomRect> changedPart(const ZoomRect& area)
    {
        takeEvents(Look::Read);
        if (!damage || !serverCopy || !watching || area != lastArea || !drawnSince || drawnWhole || checkNext
            || drawnPart.width() <= 0 || drawnPart.height() <= 0)
            return std::nullopt;
        return drawnPart;
    }

    void watchMotion()
    {
        int opcode = 0, event = 0, error = 0;
        int major = 2, minor = 1;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
            || XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
            return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        takeLastError(display);
        XISelectEvents(display, root, &mask, 1);
        XSync(display, False);
        if (takeLastError(display) == Success)
            inputOpcode = opcode;
    }

    void watchDamage()
    {
        int event = 0, error = 0;
        if (!XDamageQueryExtension(display, &event, &error))
            return;
        // Reports are reset through XCB, in the same write as the frame's other requests, and
        // read through it; XCB looks the extension up once, now rather than during a frame.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_damage_id);
        if (!extension || !extension->present)
            return;
        damageEvent = extension->first_event;
        takeLastError(display);
        // A report per rectangle newly drawn on (not one growing box for the whole screen): the
        // part of an area that changed is known, and only that is enlarged again.
        damage = XDamageCreate(display, root, XDamageReportDeltaRectangles);
        XSync(display, False);
        if (takeLastError(display) != Success) {
            damage = 0;
            return;
        }
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(xcb, &xcb_xfixes_id);
        if (!fixes || !fixes->present)
            return;
        // Both asked at once, in order: one round trip at start-up.
        const xcb_xfixes_query_version_cookie_t asked = xcb_xfixes_query_version(xcb, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION);
        const xcb_xfixes_region_t region = xcb_generate_id(xcb);
        const xcb_void_cookie_t created = xcb_xfixes_create_region_checked(xcb, region, 0, nullptr);
        xcb_generic_error_t* failure = nullptr;
        xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(xcb, asked, &failure);
        const bool usable = version && version->major_version >= 2;
        std::free(version);
        std::free(failure);
        failure = xcb_request_check(xcb, created);
        if (usable && !failure)
            areaRegion = region;
        std::free(failure);
    }

    // Empties the damage region where the area lies, so that whatever is drawn there next is
    // reported (see leftOver for the rest of the region).
    void emptyDamage(const ZoomRect& area)
    {
        if (!areaRegion || area != emptiedFor || leftOver.size() > MaxLeftOver || ++emptiedAreaOnly >= EmptyWholeEvery) {
            xcb_damage_subtract(xcb, xcb_damage_damage_t(damage), XCB_NONE, XCB_NONE);
            emptiedFor = area;
            leftOver.clear();
            emptiedAreaOnly = 0;
            return;
        }
        if (area != regionArea) {
            const xcb_rectangle_t r{std::int16_t(area.left), std::int16_t(area.top), std::uint16_t(area.width()),
                                    std::uint16_t(area.height())};
            xcb_xfixes_set_region(xcb, areaRegion, 1, &r);
            regionArea = area;
        }
        xcb_damage_subtract(xcb, xcb_damage_damage_t(damage), areaRegion, XCB_NONE);
    }

    void noteLeftOver(const ZoomRect& drawn)
    {
        const auto holds = [&](const ZoomRect& r) { return r.encloses(drawn); };
        if (leftOver.size() > MaxLeftOver || holds(emptiedFor) || std::any_of(leftOver.begin(), leftOver.end(), holds))
            return;
        leftOver.push_back(drawn);  // one more than MaxLeftOver: too much is left
    }

    bool mayHaveChanged(const ZoomRect& area)
    {
        if (!damage || (ahead.pending && ahead.area == area))
            return true;
        const bool read = takeEvents(Look::Read);
        if ((!haveLast && !serverCopy) || drawnSince || area != lastArea)
            return true;
        // A frame is skipped on what the connection holds now, not on a look a moment ago: a report
        // that came in since must not wait for the next frame.
        if (!read) {
            readNow();
            if (drawnSince)
                return true;
        }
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

    // Called around each copy of the screen: before it is asked for, once it is asked for (the
    // request's number), and once it is made.
    void beforeCopy(const ZoomRect& area)
    {
        takeEvents(Look::Queued);
        const bool check = checkNext && haveLast && damage && area == lastArea;
        checkNext = false;
        checkCopy.clear();
        if (check) {
            for (int y = 0; y < lastRows.height; ++y)
                checkCopy.insert(checkCopy.end(), lastRows.row(y), lastRows.row(y) + lastRows.width);
        }
        haveLast = false;
        serverCopy = false;
        watching = false;
        if (damage)
            emptyDamage(area);
    }

    // The same around the server's enlargement of an area onto the view, which no pixels of ours
    // take part in: the area counts as copied once the server has the request.
    void beforeServerCopy(const ZoomRect& area)
    {
        dropAhead();
        const bool check = checkNext && damage;
        checkNext = false;
        if (check)
            checkServerCopies(area);
        beforeCopy(area);
    }

    // partial: only the part changedPart gave was enlarged again. A report read after that part
    // was chosen may be of drawing the server did before these requests but elsewhere in the
    // area: every report since the copy before counts as drawn after this one.
    void serverCopyAsked(const ZoomRect& area, unsigned long serial, bool partial)
    {
        const std::uint32_t before = copySerial;
        copyAsked(area, std::uint32_t(serial));
        if (partial)
            copySerial = before;
        serverCopy = true;
        copiedSinceQuery = false;
    }

    // While the server enlarges, no copy reaches us to compare with the last (see distrust): now
    // and then one is made and compared with the one made the time before. A difference with no
    // report on the area in between means the reports leave drawing out.
    void checkServerCopies(const ZoomRect& area)
    {
        const std::optional<ConstPixelRows> rows = capture(area);  // the surface keeps to the screen
        if (!rows)
            return;
        takeQueued(Look::Queued);  // what arrived while the copy was made came with its reply
        const std::size_t rowBytes = std::size_t(rows->width) * 4;
        if (haveCheck && checkArea == area && !reportedSinceCheck) {
            bool same = true;
            for (int y = 0; y < rows->height && same; ++y)
                same = std::memcmp(rows->row(y), checkPixels.data() + std::size_t(y) * rows->width, rowBytes) == 0;
            if (!same) {
                distrust();
                haveCheck = false;
                return;
            }
        }
        checkPixels.resize(std::size_t(rows->width) * std::size_t(rows->height));
        for (int y = 0; y < rows->height; ++y)
            std::memcpy(checkPixels.data() + std::size_t(y) * rows->width, rows->row(y), rowBytes);
        checkArea = area;
        haveCheck = true;
        reportedSinceCheck = false;
    }

    void copyAsked(const ZoomRect& area, std::uint32_t serial)
    {
        drawnPart = {};
        drawnWhole = false;
        watching = true;
        lastArea = area;
        copySerial = serial;
        drawnSince = false;
        reported = false;
        quietFrames = 0;
    }

    void afterCopy(const ConstPixelRows& rows)
    {
        haveLast = true;
        lastRows = rows;
        if (checkCopy.empty())
            return;
        takeQueued(Look::Queued);  // what arrived while the copy was made came with its reply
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
                // Through XCB, whose request numbers the damage reports carry.
                const xcb_shm_get_image_cookie_t copy = shmCopy(r);
                xcb_generic_error_t* error = nullptr;
                xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(xcb, copy, &error);
                std::free(error);
                answered = copy.sequence;
                if (!reply)
                    return std::nullopt;
                std::free(reply);
                capturedSerial = copy.sequence;
                return pixelsOf(shmImage, true);
            }
            // Refused (a server on another machine cannot see our memory): plain copies from now on.
            sharedMemory = false;
        }
        takeLastError(display);
        XImage* image = XGetImage(display, root, r.left, r.top, unsigned(r.width()), unsigned(r.height()), AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        // Xlib numbers its requests apart from XCB: the copy counts from the last request XCB
        // knows answered, which may make a report from before it count as drawing after it.
        capturedSerial = answered;
        const ConstPixelRows pixels = pixelsOf(image, false);
        XDestroyImage(image);
        return pixels;
    }

    // The pointer's position in one round trip; with it the copy of the last frame's area, when the
    // last reading was followed by a copy and that area is known to have changed since (so a frame
    // over a still screen still copies nothing).
    // Moved since the reading: a report came after its query (a report that came before it
    // carries a smaller request number, and the reading shows where that movement ended).
    bool movedSinceReading() const
    {
        return motionSeen && atOrAfter(motionSerial, reading.serial);
    }

    std::optional<ZoomPoint> known() const
    {
        if (!reading.onScreen)
            return std::nullopt;  // on another screen of the display
        return reading.position;
    }

    // The pointer as the last reading left it, when the reports say it has not moved since. A
    // query goes out with the next write (or before the thread sleeps, see sendQueued); its
    // answer, taken at a later look, becomes the reading.
    std::optional<std::optional<ZoomPoint>> resting()
    {
        if (inputOpcode < 0 || !reading.known)
            return std::nullopt;
        // In place of the round trip, which would have brought everything the server sent: a read
        // of the connection, even right after another.
        readNow();
        if (verifying) {
            xcb_query_pointer_reply_t* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(xcb, verify.sequence, reinterpret_cast<void**>(&reply), &error)) {
                verifying = false;
                std::free(error);
                if (!reply)
                    return std::nullopt;
                reading = {true, bool(reply->same_screen), {reply->root_x, reply->root_y}, verify.sequence};
                std::free(reply);
            }
        }
        if (movedSinceReading())
            return std::nullopt;
        // One query every VerifyEvery: it rides with the frame's next write, or goes on its own
        // before the thread sleeps where nothing else is written (a still screen, the magnifier
        // off).
        const auto now = std::chrono::steady_clock::now();
        if (!verifying && now - verifyQueued >= VerifyEvery) {
            verify = xcb_query_pointer(xcb, xcb_window_t(root));
            verifying = true;
            unsent = true;
            verifyQueued = now;
        }
        return known();
    }

    void sendQueued()
    {
        if (!unsent)
            return;
        unsent = false;
        xcb_flush(xcb);
    }

    std::optional<ZoomPoint> pointer()
    {
        if (const std::optional<std::optional<ZoomPoint>> still = resting())
            return *still;
        if (verifying) {
            xcb_discard_reply(xcb, verify.sequence);
            verifying = false;
        }
        dropAhead();
        const ZoomRect area = lastArea;
        bool copyAhead = copiedSinceQuery && haveLast && watching && !checkNext && shmImage
            && shmImage->width == area.width() && shmImage->height == area.height() && area.left >= 0 && area.top >= 0
            && area.right <= rootSize.width && area.bottom <= rootSize.height;
        copiedSinceQuery = false;
        if (copyAhead && damage) {
            takeQueued(Look::Read);
            copyAhead = drawnSince;
        }
        if (copyAhead)
            beforeCopy(area);
        const xcb_query_pointer_cookie_t query = xcb_query_pointer(xcb, xcb_window_t(root));
        if (copyAhead) {
            ahead.cookie = shmCopy(area);
            ahead.pending = true;
            ahead.area = area;
            copyAsked(area, ahead.cookie.sequence);
        }
        xcb_generic_error_t* error = nullptr;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(xcb, query, &error);
        std::free(error);
        answered = query.sequence;
        // The reply brought along what the server sent before it: taken off the queue now, so that
        // it cannot pile up while the pointer is read and no frames are made (magnifier off,
        // pointer over the window).
        lastRead = std::chrono::steady_clock::now();
        takeQueued(Look::Queued);
        unsent = false;  // the wait for the reply wrote everything
        if (!reply) {
            reading.known = false;
            return std::nullopt;
        }
        reading = {true, bool(reply->same_screen), {reply->root_x, reply->root_y}, query.sequence};
        std::free(reply);
        return known();
    }

    xcb_shm_get_image_cookie_t shmCopy(const ZoomRect& r)
    {
        return xcb_shm_get_image(xcb, xcb_drawable_t(root), std::int16_t(r.left), std::int16_t(r.top), std::uint16_t(r.width()),
                                 std::uint16_t(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_shm_seg_t(shmInfo.shmseg), 0);
    }

    std::optional<ConstPixelRows> takeAhead()
    {
        ahead.pending = false;
        xcb_generic_error_t* error = nullptr;
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(xcb, ahead.cookie, &error);
        std::free(error);
        answered = ahead.cookie.sequence;
        if (!reply) {
            watching = false;
            return std::nullopt;
        }
        std::free(reply);
        const ConstPixelRows rows = pixelsOf(shmImage, true);
        afterCopy(rows);
        return rows;
    }

    // A copy asked for ahead that the frame did not take: what it holds is unknown to the frame.
    void dropAhead()
    {
        if (!ahead.pending)
            return;
        xcb_discard_reply(xcb, ahead.cookie.sequence);
        ahead.pending = false;
        watching = false;
    }

    bool processed(unsigned long serial) const
    {
        return atOrAfter(answered, std::uint32_t(serial));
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
    m->xcb = XGetXCBConnection(m->display);
    // The grabber reads its events from XCB's queue, which needs no system call when a reply has
    // already brought them; Xlib's look at its queue always reads the connection, twice. Xlib
    // still reports the errors of its own requests, at the next reply it waits for.
    XSetEventQueueOwner(m->display, XCBOwnsEventQueue);
    const int screen = DefaultScreen(m->display);
    m->root = RootWindow(m->display, screen);
    m->visual = DefaultVisual(m->display, screen);
    m->depth = DefaultDepth(m->display, screen);
    m->rootSize = {DisplayWidth(m->display, screen), DisplayHeight(m->display, screen)};
    XSelectInput(m->display, m->root, StructureNotifyMask);
    if (transfer == Transfer::Automatic)
        m->watchMotion();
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
    return m->pointer();
}

ZoomSize ScreenGrabberX11::screenSize()
{
    // X11 shows one desktop per screen, spanning every monitor; the root window is its size.
    return virtualScreenSize();
}

ZoomSize ScreenGrabberX11::virtualScreenSize()
{
    m->takeEvents(Look::Read);
    return m->rootSize;
}

bool ScreenGrabberX11::mayHaveChanged(const ZoomRect& area)
{
    return m->mayHaveChanged(area);
}

void ScreenGrabberX11::sendQueued()
{
    m->sendQueued();
}

std::unique_ptr<ZoomSurface> ScreenGrabberX11::surfaceFor(std::uintptr_t window, Drawing drawing)
{
    Display* display = m->display;
    State* state = m.get();
    ZoomSurfaceX11::Hooks hooks{[display] { return takeLastError(display); },
                                [state](unsigned long serial) { return state->processed(serial); },
                                [state] {
                                    state->takeEvents(Look::Queued);
                                    return state->rootSize;
                                },
                                [state](const ZoomRect& area) { return state->changedPart(area); },
                                [state](const ZoomRect& area) { state->beforeServerCopy(area); },
                                [state](const ZoomRect& area, unsigned long serial, bool partial) {
                                    state->serverCopyAsked(area, serial, partial);
                                }};
    return ZoomSurfaceX11::create(display, window, std::move(hooks), drawing == Drawing::ServerEnlarges);
}

bool ScreenGrabberX11::watchesDamage() const
{
    return m->damage != 0;
}

std::optional<ConstPixelRows> ScreenGrabberX11::grab(const ZoomRect& area)
{
    if (area.width() <= 0 || area.height() <= 0)
        return ConstPixelRows{};
    if (m->ahead.pending && m->ahead.area == area) {
        std::optional<ConstPixelRows> rows = m->takeAhead();
        m->copiedSinceQuery = rows.has_value();
        return rows;
    }
    m->dropAhead();
    m->beforeCopy(area);
    // An area wholly off the screen is copied without a request: nothing drawn there shows.
    m->capturedSerial = m->answered;
    std::optional<ConstPixelRows> rows = copy(area);
    if (rows) {
        m->copyAsked(area, m->capturedSerial);
        m->afterCopy(*rows);
    }
    m->copiedSinceQuery = rows.has_value();
    return rows;
}

std::optional<ConstPixelRows> ScreenGrabberX11::copy(const ZoomRect& area)
{
    const ZoomRect onScreen = area.intersected({0, 0, m->rootSize.width, m->rootSize.height});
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
