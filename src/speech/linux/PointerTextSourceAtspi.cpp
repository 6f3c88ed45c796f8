#include "speech/linux/PointerTextSourceAtspi.h"

#include "speech/core/SpeechText.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace voxmira {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds of every accessibility call (ms). The library's default for an application new to
// the client is 15 s.
constexpr int CallTimeoutMs = 200;
// An application whose lookup found nothing and took about that long did not answer; after
// two such lookups in a row it is taken for hung and skipped for a while. One alone may be a
// busy machine.
constexpr auto HungLookup = std::chrono::milliseconds(CallTimeoutMs);
constexpr int HungStrikes = 2;
constexpr auto SkipHung = std::chrono::seconds(2);
// How long textAt waits for the worker before it answers with the latest reading.
constexpr auto AnswerWait = std::chrono::milliseconds(20);
// How often an idle worker handles what the accessibility bus sent meanwhile (events the library
// keeps its cache with); otherwise it does so after each reading.
constexpr auto IdleDrain = std::chrono::seconds(1);
// Guards against a malformed tree: children scanned by hand and depth of the descent.
constexpr int MaxScannedChildren = 500;
constexpr int MaxDepth = 64;

QString displayText(const char* utf8)
{
    const QString s = QString::fromUtf8(utf8 ? utf8 : "");
    const std::u16string d = doubleAmpersands(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                                                   static_cast<std::size_t>(s.size())));
    return QString::fromUtf16(d.data(), static_cast<qsizetype>(d.size()));
}

template <typename T>
struct GRef {
    T* p = nullptr;
    GRef() = default;
    explicit GRef(T* q) : p(q) {}
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    GRef(GRef&& o) noexcept : p(o.p) { o.p = nullptr; }
    GRef& operator=(GRef&& o) noexcept
    {
        std::swap(p, o.p);
        return *this;
    }
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    explicit operator bool() const { return p != nullptr; }
};

void dropError(GError*& e)
{
    if (e)
        g_clear_error(&e);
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

// ---- X11: the top-level window at a point --------------------------------------------------

struct TopLevel {
    Window client = 0;
    long pid = -1;  // -1: the window does not say
    QString title;  // display text, "&" doubled
};

class X11Windows {
public:
    X11Windows() : m_display(XOpenDisplay(nullptr))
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
    ~X11Windows()
    {
        if (!m_display)
            return;
        XCloseDisplay(m_display);
        std::lock_guard lock(g_quietMutex);
        g_quietDisplays.erase(m_display);  // the handler stays: another may sit on top of it now
    }
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // The server tells what changes (see takeEvents), so a resting pointer costs no round trip:
    // the window at the point is looked up again only when windows were mapped, moved or
    // restacked, and its client window, process and title only when it or they changed.
    std::optional<TopLevel> at(QPoint p)
    {
        if (!m_display)
            return std::nullopt;
        takeEvents();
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
            m_last.title = displayText(title(client).c_str());
        }
        return m_last;
    }

private:
    Window m_top = 0;          // the top-level (frame) window at m_lastPoint, watched
    Window m_client = 0;       // its client window, watched
    TopLevel m_last;           // their client window, process and title
    std::optional<QPoint> m_lastPoint;
    bool m_stackChanged = true;
    bool m_topChanged = true;

    void select(Window w, long mask)
    {
        // A window that is gone meanwhile only gives an error, which the handler ignores.
        if (w)
            XSelectInput(m_display, w, mask);
    }
    void watch(Window top)
    {
        if (m_client != m_top)
            select(m_client, NoEventMask);
        select(m_top, NoEventMask);
        m_top = top;
        m_client = 0;
        m_topChanged = true;
        // Its properties (a window without a frame has its own), and clients mapped or
        // reparented into it.
        select(m_top, PropertyChangeMask | SubstructureNotifyMask);
    }
    // Reads what the server sent without waiting: one look at the connection, no round trip.
    void takeEvents()
    {
        while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
            XEvent e;
            XNextEvent(m_display, &e);
            const Window root = DefaultRootWindow(m_display);
            if (e.type == PropertyNotify) {
                m_topChanged = true;
            } else if (e.xany.window == root) {
                m_stackChanged = true;  // about one of the top-level windows
            } else {
                m_topChanged = true;  // a window inside the watched one
            }
        }
    }
    bool hasProperty(Window w, Atom a)
    {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok = XGetWindowProperty(m_display, w, a, 0, 0, False, AnyPropertyType, &type, &format, &n, &after,
                                           &data) == Success &&
                        type != None;
        if (data)
            XFree(data);
        return ok;
    }
    // The window holding WM_STATE below a frame, breadth first over a few levels.
    Window clientOf(Window w, int depth)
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
        for (unsigned int i = n; i-- > 0 && !found;)  // topmost first
            found = clientOf(children[i], depth + 1);
        if (children)
            XFree(children);
        return found;
    }
    long cardinal(Window w, Atom a)
    {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(m_display, w, a, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
                Success &&
            data && format == 32 && n == 1)
            value = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return value;
    }
    std::string title(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(m_display, w, m_netWmName, 0, 1 << 16, False, m_utf8, &type, &format, &n, &after,
                               &data) == Success &&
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

    Display* m_display;
    Atom m_wmState = None, m_netWmPid = None, m_netWmName = None, m_utf8 = None;
};

// ---- AT-SPI: the deepest object at a point -------------------------------------------------

bool contains(AtspiAccessible* obj, QPoint p)
{
    GRef<AtspiComponent> comp(atspi_accessible_get_component_iface(obj));
    if (!comp)
        return false;
    GError* e = nullptr;
    const bool in = atspi_component_contains(comp.p, p.x(), p.y(), ATSPI_COORD_TYPE_SCREEN, &e);
    dropError(e);
    return in;
}

bool showing(AtspiAccessible* obj)
{
    GRef<AtspiStateSet> states(atspi_accessible_get_state_set(obj));
    return states && atspi_state_set_contains(states.p, ATSPI_STATE_SHOWING);
}

GRef<AtspiAccessible> childAt(AtspiAccessible* obj, QPoint p)
{
    GError* e = nullptr;
    if (GRef<AtspiComponent> comp{atspi_accessible_get_component_iface(obj)}) {
        GRef<AtspiAccessible> child(
            atspi_component_get_accessible_at_point(comp.p, p.x(), p.y(), ATSPI_COORD_TYPE_SCREEN, &e));
        dropError(e);
        if (child && child.p != obj)
            return child;
    }
    // Some toolkits answer nothing where a child lies outside its parent's bounds: look
    // through the children by hand.
    const int n = atspi_accessible_get_child_count(obj, &e);
    dropError(e);
    for (int i = 0; i < n && i < MaxScannedChildren; ++i) {
        GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(obj, i, &e));
        dropError(e);
        if (child && showing(child.p) && contains(child.p, p))
            return child;
    }
    return {};
}

// The object's text as display text: the whole text of a text object, else its name.
QString readObject(AtspiAccessible* obj)
{
    atspi_accessible_clear_cache(obj);  // names and texts change while the pointer rests
    GError* e = nullptr;
    if (GRef<AtspiText> text{atspi_accessible_get_text_iface(obj)}) {
        const int count = atspi_text_get_character_count(text.p, &e);
        dropError(e);
        if (count > 0) {
            gchar* s = atspi_text_get_text(text.p, 0, count, &e);
            dropError(e);
            const QString out = displayText(s);
            g_free(s);
            if (!out.isEmpty())
                return out;
        }
    }
    gchar* name = atspi_accessible_get_name(obj, &e);
    dropError(e);
    const QString out = displayText(name);
    g_free(name);
    return out;
}

// The text of the deepest object at a point in the application with that process id;
// nothing when the application shows no window there.
std::optional<QString> atspiTextAt(long pid, QPoint p)
{
    GError* e = nullptr;
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return std::nullopt;
    const int apps = atspi_accessible_get_child_count(desktop.p, &e);
    dropError(e);
    for (int i = 0; i < apps; ++i) {
        GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.p, i, &e));
        dropError(e);
        if (!app)
            continue;
        const guint appPid = atspi_accessible_get_process_id(app.p, &e);
        dropError(e);
        if (static_cast<long>(appPid) != pid)
            continue;
        const int windows = atspi_accessible_get_child_count(app.p, &e);
        dropError(e);
        for (int w = 0; w < windows; ++w) {
            GRef<AtspiAccessible> obj(atspi_accessible_get_child_at_index(app.p, w, &e));
            dropError(e);
            if (!obj || !contains(obj.p, p))
                continue;
            for (int depth = 0; depth < MaxDepth; ++depth) {
                GRef<AtspiAccessible> deeper = childAt(obj.p, p);
                if (!deeper)
                    break;
                obj = std::move(deeper);
            }
            return readObject(obj.p);
        }
    }
    return std::nullopt;
}

} // namespace

void prepareAccessibilityClient()
{
    qputenv("QT_NO_GLIB", "1");
}

bool enableAccessibility()
{
    GError* e = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
    if (!bus) {
        dropError(e);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &e);
    const bool ok = reply != nullptr;
    if (reply)
        g_variant_unref(reply);
    dropError(e);
    g_object_unref(bus);
    return ok;
}

PointerTextSourceAtspi::PointerTextSourceAtspi(PhysicalPointer pointer) : m_pointer(std::move(pointer))
{
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    m_drainDefaultContext = !loop || !loop->inherits("QEventDispatcherGlib");
    if (!m_drainDefaultContext)
        qWarning("The event loop runs on GLib: call prepareAccessibilityClient() before the application object");
    m_worker = std::thread([this] { run(); });
}

PointerTextSourceAtspi::~PointerTextSourceAtspi()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_worker.join();  // each lookup is bounded by the call time-outs
}

std::optional<QPoint> PointerTextSourceAtspi::pointerPosition()
{
    if (!m_pointer)
        return QCursor::pos();
    const std::optional<QPoint> physical = m_pointer();
    if (!physical)
        return std::nullopt;
    // The inverse of textAt's scaling: each screen keeps its top-left corner in both systems.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        const QPoint offset = *physical - g.topLeft();
        if (offset.x() >= 0 && offset.y() >= 0 && offset.x() < qRound(g.width() * ratio) && offset.y() < qRound(g.height() * ratio))
            return g.topLeft() + QPoint(qFloor(offset.x() / ratio), qFloor(offset.y() / ratio));
    }
    return physical;
}

std::optional<QString> PointerTextSourceAtspi::textAt(QPoint screenPoint)
{
    // The toolkit's positions are in device-independent pixels, X11 and AT-SPI use physical ones;
    // each screen's top-left corner is the same in both.
    const QScreen* screen = QGuiApplication::screenAt(screenPoint);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QPoint physical = origin + QPoint(qRound((screenPoint.x() - origin.x()) * ratio), qRound((screenPoint.y() - origin.y()) * ratio));
    std::unique_lock lock(m_mutex);
    // The worker already read this very point for an earlier request: that answer now, and a
    // fresh reading for the next call. So a text under a resting pointer costs the caller
    // nothing, however long it takes to read.
    const bool ready = m_answerPoint == physical;
    m_request = physical;
    const std::uint64_t number = ++m_requested;
    m_changed.notify_all();
    if (!ready)
        m_changed.wait_for(lock, AnswerWait,
                           [&] { return m_answered >= number || m_answerPoint == physical; });
    return m_answer;
}

void PointerTextSourceAtspi::run()
{
    X11Windows windows;
    // The library is used on this thread only, with a main context of its own.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const bool atspiUp = atspi_init() <= 1;  // 1: already set up
    if (atspiUp) {
        atspi_set_main_context(context);
        atspi_set_timeout(CallTimeoutMs, CallTimeoutMs);
    }
    std::map<long, Clock::time_point> skipUntil;  // hung applications
    std::map<long, int> strikes;                  // slow lookups in a row that found nothing
    const long ownPid = static_cast<long>(getpid());
    std::optional<QString> published;  // the latest answer handed out

    // Messages the library did not wait for (events, replies after a time-out) queue up on its
    // connections until a context handles them. The default context is this thread's only when
    // the toolkit does not iterate it (see prepareAccessibilityClient).
    GMainContext* const defaultContext = m_drainDefaultContext ? g_main_context_default() : nullptr;
    auto drain = [&] {
        while (g_main_context_iteration(context, FALSE)) {
        }
        while (defaultContext && g_main_context_iteration(defaultContext, FALSE)) {
        }
    };
    for (;;) {
        QPoint p;
        std::uint64_t number = 0;
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, IdleDrain, [&] { return m_stop || m_request.has_value(); })) {
                lock.unlock();
                drain();
                continue;
            }
            if (m_stop)
                break;
            p = *m_request;
            m_request.reset();
            number = m_requested;
        }
        std::optional<QString> answer;
        if (const std::optional<TopLevel> top = windows.at(p)) {
            answer = top->title;
            const auto now = Clock::now();
            const auto skip = skipUntil.find(top->pid);
            // Never its own process: that would wait on its own window's thread.
            if (atspiUp && top->pid > 0 && top->pid != ownPid) {
                if (skip != skipUntil.end() && now < skip->second) {
                    // A hung application: no reading at all rather than its title, which would
                    // alternate with its controls' texts and be spoken each time.
                    answer.reset();
                } else {
                    const std::optional<QString> found = atspiTextAt(top->pid, p);
                    const bool slow = !found && Clock::now() - now >= HungLookup;
                    strikes[top->pid] = slow ? strikes[top->pid] + 1 : 0;
                    if (found) {
                        answer = found;
                    } else if (slow) {
                        // A time-out looks like "nothing there": do not take the title either.
                        answer.reset();
                        if (strikes[top->pid] >= HungStrikes) {
                            skipUntil[top->pid] = Clock::now() + SkipHung;
                            strikes.erase(top->pid);
                        }
                    }
                }
            }
        }
        // The same text as before is handed out as the same shared string, so that the
        // caller can tell it unchanged without comparing it (a text field may hold megabytes).
        if (answer && published && *answer == *published)
            answer = published;
        published = answer;
        {
            std::lock_guard lock(m_mutex);
            m_answer = std::move(answer);
            m_answerPoint = p;
            m_answered = number;
        }
        m_changed.notify_all();
        drain();
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

} // namespace voxmira
