#include "speech/linux/PointerTextSourceAtspi.h"

#include "speech/core/HungProgramGuard.h"
#include "speech/linux/AtspiTextAtPoint.h"
#include "speech/linux/X11TopLevelWindows.h"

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
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
// keeps its cache with); otherwise it does so before each reading.
constexpr int IdleDrainMs = 1000;
// How often at most the worker reads a watched point again for the server's reports (a window
// dragged over it sends many).
constexpr auto WatchedEvery = std::chrono::milliseconds(25);

void dropError(GError*& e)
{
    if (e)
        g_clear_error(&e);
}

// One look at every connection the worker reads, with one poll: the sources of the GLib contexts
// (null ones left out), dispatched where ready, and one more socket, whose readiness is returned.
// Per reading this replaces a poll per context and the X connection's own look.
class ConnectionLook {
public:
    bool look(GMainContext* const (&contexts)[2], int socket)
    {
        struct Part {
            GMainContext* context = nullptr;
            gint priority = 0;
            std::size_t first = 0, count = 0;
        };
        Part parts[2];
        std::size_t used = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            GMainContext* c = contexts[i];
            if (!c || !g_main_context_acquire(c))
                continue;
            Part& p = parts[i];
            p.context = c;
            g_main_context_prepare(c, &p.priority);
            p.first = used;
            gint timeout = 0;
            for (;;) {
                const gint room = gint(m_fds.size() - used);
                const gint needed = g_main_context_query(c, p.priority, &timeout, m_fds.data() + used, room);
                if (needed <= room) {
                    p.count = std::size_t(needed);
                    break;
                }
                m_fds.resize(used + std::size_t(needed));
            }
            used += p.count;
        }
        if (m_fds.size() < used + 1)
            m_fds.resize(used + 1);
        m_fds[used] = GPollFD{socket, gushort(socket >= 0 ? G_IO_IN : 0), 0};
        g_poll(m_fds.data(), guint(used + 1), 0);
        for (Part& p : parts) {
            if (!p.context)
                continue;
            if (g_main_context_check(p.context, p.priority, m_fds.data() + p.first, gint(p.count)))
                g_main_context_dispatch(p.context);
            g_main_context_release(p.context);
        }
        return m_fds[used].revents != 0;
    }

private:
    std::vector<GPollFD> m_fds = std::vector<GPollFD>(16);
};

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
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_worker = std::thread([this] { run(); });
}

PointerTextSourceAtspi::~PointerTextSourceAtspi()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    wakeWorker();
    m_worker.join();  // each lookup is bounded by the call time-outs
    if (m_wake >= 0)
        close(m_wake);
}

void PointerTextSourceAtspi::wakeWorker()
{
    const std::uint64_t one = 1;
    if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
        // Only a counter at its limit refuses, and that one wakes the worker all the same.
    }
}

std::optional<ScreenPoint> PointerTextSourceAtspi::pointerPosition()
{
    if (!m_pointer) {
        const QPoint p = QCursor::pos();
        return ScreenPoint{p.x(), p.y()};
    }
    m_lastPointer.reset();
    const std::optional<ScreenPoint> reading = m_pointer();
    if (!reading)
        return std::nullopt;
    const QPoint physical(reading->x, reading->y);
    ScreenPoint logical = *reading;
    // The inverse of textAt's scaling: each screen keeps its top-left corner in both systems.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        const QPoint offset = physical - g.topLeft();
        if (offset.x() >= 0 && offset.y() >= 0 && offset.x() < qRound(g.width() * ratio) && offset.y() < qRound(g.height() * ratio)) {
            const QPoint p = g.topLeft() + QPoint(qFloor(offset.x() / ratio), qFloor(offset.y() / ratio));
            logical = ScreenPoint{p.x(), p.y()};
            break;
        }
    }
    m_lastPointer = logical;
    m_lastPhysical = physical;
    return logical;
}

std::optional<std::u16string> PointerTextSourceAtspi::textAt(ScreenPoint point)
{
    QPoint physical = m_lastPhysical;
    if (point != m_lastPointer) {
        // The toolkit's positions are in device-independent pixels, X11 and AT-SPI use physical
        // ones; each screen's top-left corner is the same in both.
        const QPoint screenPoint(point.x, point.y);
        const QScreen* screen = QGuiApplication::screenAt(screenPoint);
        const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
        const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
        physical = origin + QPoint(qRound((screenPoint.x() - origin.x()) * ratio), qRound((screenPoint.y() - origin.y()) * ratio));
    }
    std::unique_lock lock(m_mutex);
    // The worker already read this very point for an earlier request: that answer now, and a
    // fresh reading for the next call. So a text under a resting pointer costs the caller
    // nothing, however long it takes to read. One the worker keeps current needs no new reading.
    const bool ready = m_answerPoint == physical;
    if (ready && m_answerWatched)
        return m_answer;
    m_request = physical;
    const std::uint64_t number = ++m_requested;
    if (ready) {
        std::optional<std::u16string> answer = m_answer;
        // Woken after the lock is let go, the worker does not wake only to wait for it.
        lock.unlock();
        wakeWorker();
        return answer;
    }
    lock.unlock();
    wakeWorker();
    lock.lock();
    m_answerMade.wait_for(lock, AnswerWait, [&] { return m_answered >= number || m_answerPoint == physical; });
    return m_answer;
}

void PointerTextSourceAtspi::run()
{
    X11TopLevelWindows windows;
    AtspiTextAtPoint tree;
    // The library is used on this thread only, with a main context of its own.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const bool atspiUp = atspi_init() <= 1;  // 1: already set up
    if (atspiUp) {
        atspi_set_main_context(context);
        atspi_set_timeout(CallTimeoutMs, CallTimeoutMs);
    }
    HungProgramGuard hung(HungLookup, HungStrikes, SkipHung);
    const long ownPid = static_cast<long>(getpid());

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
    GMainContext* const contexts[2] = {context, defaultContext};
    ConnectionLook connections;
    Clock::time_point lastReading;
    // Asleep until asked, or, while the last reading asked no other program, until the server
    // reports a change (at most once per WatchedEvery): true when that reading is to be made again.
    auto serverReported = [&](bool watching) {
        const auto sinceReading = Clock::now() - lastReading;
        const bool watchServer = watching && sinceReading >= WatchedEvery;
        int timeoutMs = IdleDrainMs;
        if (watching && !watchServer)
            timeoutMs = int(std::chrono::ceil<std::chrono::milliseconds>(WatchedEvery - sinceReading).count());
        if (m_wake < 0)
            timeoutMs = std::min(timeoutMs, 5);  // no way to be woken: look often
        // Events a reply brought along never show on the socket.
        if (watchServer && windows.hasQueuedEvents())
            return true;
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {windows.connectionFd(), POLLIN, 0}};
        const int ready = poll(fds, watchServer ? 2 : 1, timeoutMs);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            if (read(m_wake, &count, sizeof count) < 0) {
                // Already emptied: nothing more to take.
            }
            return false;
        }
        if (ready > 0 && watchServer && fds[1].revents)
            return true;
        drain();
        return false;
    };
    for (;;) {
        QPoint p;
        std::optional<std::uint64_t> number;
        bool watching = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            if (m_request) {
                p = *m_request;
                m_request.reset();
                number = m_requested;
            } else if (m_answerWatched && m_answerPoint) {
                p = *m_answerPoint;
                watching = true;
            }
        }
        if (!number && !serverReported(watching))
            continue;
        lastReading = Clock::now();
        // What the connections brought since the last reading is handled before this one.
        const bool windowsReadable = connections.look(contexts, windows.connectionFd());
        std::optional<QString> answer;
        bool askedOthers = false;
        if (const std::optional<TopLevel> top = windows.at(p, windowsReadable)) {
            answer = top->title;
            // Never its own process: that would wait on its own window's thread.
            if (atspiUp && top->pid > 0 && top->pid != ownPid) {
                askedOthers = true;
                const auto start = Clock::now();
                if (hung.skipped(top->pid, start)) {
                    // A hung application: no reading at all rather than its title.
                    answer.reset();
                } else {
                    const std::optional<QString> found = tree.textAt(*top, p);
                    const auto end = Clock::now();
                    if (hung.record(top->pid, found.has_value(), end - start, end))
                        answer.reset();  // a time-out looks like "nothing there": not the title either
                    else if (found)
                        answer = found;
                }
            }
        }
        std::optional<std::u16string> text;
        if (answer)
            text = answer->toStdU16String();
        {
            std::lock_guard lock(m_mutex);
            m_answer = std::move(text);
            m_answerPoint = p;
            m_answerWatched = !askedOthers;
            if (number)
                m_answered = *number;
        }
        m_answerMade.notify_all();
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

} // namespace voxmira
