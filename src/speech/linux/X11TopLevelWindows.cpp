#include "speech/linux/X11TopLevelWindows.h"

#include "speech/core/SpeechText.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>
#include <set>
#include <string>

namespace voxmira {

namespace {

QString displayText(const std::string& utf8)
{
    const QString s = QString::fromStdString(utf8);
    const std::u16string d = doubleAmpersands(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                                                   static_cast<std::size_t>(s.size())));
    return QString::fromUtf16(d.data(), static_cast<qsizetype>(d.size()));
}

// Xlib sends protocol errors to one process-wide handler whose default ends the process. A
// window may vanish between two requests on the worker's connection: such errors only mean "not
// found"; errors on every other connection go to the handler that was there before.
std::mutex g_quietMutex;
std::set<Display*> g_quietDisplays;
XErrorHandler g_previousHandler = nullptr;
bool g_handlerInstalled = false;

int quietErrorHandler(Display* display, XErrorEvent* error)
{
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(g_quietMutex);
        if (g_quietDisplays.count(display))
            return 0;
        previous = g_previousHandler;
    }
    return previous ? previous(display, error) : 0;
}

} // namespace

X11TopLevelWindows::X11TopLevelWindows() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    {
        std::lock_guard lock(g_quietMutex);
        if (!g_handlerInstalled) {
            g_previousHandler = XSetErrorHandler(quietErrorHandler);
            g_handlerInstalled = true;
        }
        g_quietDisplays.insert(m_display);
    }
    m_wmState = XInternAtom(m_display, "WM_STATE", False);
    m_netWmPid = XInternAtom(m_display, "_NET_WM_PID", False);
    m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    // Windows mapped, moved, restacked or gone: the window at a point may have changed.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
}

X11TopLevelWindows::~X11TopLevelWindows()
{
    if (!m_display)
        return;
    XCloseDisplay(m_display);
    std::lock_guard lock(g_quietMutex);
    g_quietDisplays.erase(m_display);  // the handler stays: another may sit on top of it now
}

std::optional<TopLevel> X11TopLevelWindows::at(QPoint p, bool readable)
{
    if (!m_display)
        return std::nullopt;
    takeEvents(readable);
    // Windows moved: the client's place may have changed though it is still the one at the point.
    bool placeChanged = m_stackChanged;
    if (p != m_lastPoint || m_stackChanged) {
        m_stackChanged = false;
        m_lastPoint = p;
        const Window root = DefaultRootWindow(m_display);
        Window child = 0;
        int x = 0, y = 0;
        if (!XTranslateCoordinates(m_display, root, root, p.x(), p.y(), &x, &y, &child))
            child = 0;
        if (child != m_top)
            watch(child);
    }
    if (m_top == 0)
        return std::nullopt;  // the bare desktop
    if (m_topChanged) {
        m_topChanged = false;
        placeChanged = true;
        const Window found = clientOf(m_top, 0);
        const Window client = found ? found : m_top;
        if (client != m_client) {
            if (m_client != m_top)
                select(m_client, NoEventMask);
            m_client = client;
            if (m_client != m_top)
                select(m_client, PropertyChangeMask);
        }
        // Read once the client is watched: any later change is reported.
        m_last.client = client;
        m_last.pid = cardinal(client, m_netWmPid);
        m_last.title = displayText(title(client));
    }
    if (placeChanged)
        m_last.clientRect = placeOf(m_last.client);
    return m_last;
}

void X11TopLevelWindows::select(XID w, long mask)
{
    // A window that is gone meanwhile only gives an error, which the handler ignores.
    if (w)
        XSelectInput(m_display, w, mask);
}

void X11TopLevelWindows::watch(XID top)
{
    if (m_client != m_top)
        select(m_client, NoEventMask);
    select(m_top, NoEventMask);
    m_top = top;
    m_client = 0;
    m_topChanged = true;
    // Its properties (a window without a frame has its own), and clients mapped, reparented,
    // moved or resized in it.
    select(m_top, PropertyChangeMask | SubstructureNotifyMask);
}

int X11TopLevelWindows::connectionFd() const
{
    return m_display ? ConnectionNumber(m_display) : -1;
}

bool X11TopLevelWindows::hasQueuedEvents()
{
    // Xlib's own count alone misses what XCB took in with a reply; this moves that to Xlib's queue.
    return m_display && XEventsQueued(m_display, QueuedAfterReading) > 0;
}

// Reads what the server sent without waiting: one look at the connection, no round trip.
void X11TopLevelWindows::takeEvents(bool readable)
{
    // Nothing arrived and nothing was asked since the last look (a still pointer over a still
    // desktop): Xlib's own look would read the socket twice to find that out. After a request,
    // the reply may have brought events along that only Xlib's look moves to its queue.
    if (!readable && XNextRequest(m_display) == m_nextRequestAtLook && XQLength(m_display) == 0)
        return;
    m_nextRequestAtLook = XNextRequest(m_display);
    while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent e;
        XNextEvent(m_display, &e);
        const Window root = DefaultRootWindow(m_display);
        if (e.type == PropertyNotify) {
            m_topChanged = true;
        } else if (e.xany.window == root) {
            m_stackChanged = true;  // about one of the top-level windows
            // The server hands a gone client's window numbers to the next client: a new window
            // may come with the number of the one watched, and must not pass for it.
            if (e.type == DestroyNotify && e.xdestroywindow.window == m_top) {
                m_top = 0;
                m_client = 0;
                m_topChanged = true;
            }
        } else {
            m_topChanged = true;  // a window inside the watched one
        }
    }
}

bool X11TopLevelWindows::hasProperty(XID w, unsigned long a)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok =
        XGetWindowProperty(m_display, w, a, 0, 0, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success &&
        type != None;
    if (data)
        XFree(data);
    return ok;
}

// The window holding WM_STATE below a frame, depth first over a few levels, topmost first.
XID X11TopLevelWindows::clientOf(XID w, int depth)
{
    if (hasProperty(w, m_wmState))
        return w;
    if (depth > 4)
        return 0;
    Window rootRet = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(m_display, w, &rootRet, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = n; i-- > 0 && !found;)
        found = clientOf(children[i], depth + 1);
    if (children)
        XFree(children);
    return found;
}

long X11TopLevelWindows::cardinal(XID w, unsigned long a)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(m_display, w, a, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && format == 32 && n == 1)
        value = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return value;
}

std::string X11TopLevelWindows::title(XID w)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(m_display, w, m_netWmName, 0, 1 << 16, False, m_utf8, &type, &format, &n, &after, &data) ==
            Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), n);
    if (data)
        XFree(data);
    if (!out.empty())
        return out;
    XTextProperty prop{};
    if (XGetWMName(m_display, w, &prop) && prop.value) {
        char** list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(m_display, &prop, &list, &count) >= Success && list && count > 0)
            out = list[0];
        if (list)
            XFreeStringList(list);
        XFree(prop.value);
    }
    return out;
}

// The window's area in screen pixels; empty when it is gone.
QRect X11TopLevelWindows::placeOf(XID w)
{
    Window root = 0, child = 0;
    int x = 0, y = 0, sx = 0, sy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(m_display, w, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    if (!XTranslateCoordinates(m_display, w, root, 0, 0, &sx, &sy, &child))
        return {};
    return QRect(sx, sy, static_cast<int>(width), static_cast<int>(height));
}

} // namespace voxmira
