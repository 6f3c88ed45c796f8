#pragma once
#include "common/Backend.h"
#include "speech/PointerTextSource.h"

#include <QPoint>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace voxmira {

// libatspi attaches each application's private connection to GLib's default main context,
// whatever context it is told to use. A toolkit that iterates that context on the window's
// thread (Qt does by default) then handles those connections while the worker uses them, and
// the process crashes when an application goes away in the middle. Call this before the
// application object is made: the toolkit then runs its own event loop, and the worker alone
// iterates GLib's contexts.
void prepareAccessibilityClient();

// Tells the accessibility bus that a client wants the toolkits' trees (org.a11y.Status
// IsEnabled). Toolkits such as Qt read it once, when they start: call it before anything else.
// Not ScreenReaderEnabled, which starts other screen readers on some desktops. False when
// there is no session bus or no accessibility bus.
bool enableAccessibility();

// The text under the pointer on an X11 desktop. The top-level window at the point names the
// application (_NET_WM_PID) and, among its accessible windows, the one to read (see
// AtspiTextAtPoint); a window whose program shows no tree (xterm, no accessibility bus) gives its
// X11 title. All of this runs on a worker thread with bounded calls: the caller waits a short
// moment for the answer and otherwise gets the latest one, so a hung program never stalls it
// (and one that keeps timing out is skipped for a while, see HungProgramGuard). A request for the
// point read last gets that reading at once (and a fresh one is made for the next request), so a
// resting pointer costs the caller nothing. A reading that asked no other program (a window that
// does not name its process gives its X11 title; the bare desktop) changes only when the server
// says so: the worker then watches the connection for that and reads again by itself, and a
// caller asking for that point again does not wake it. Needs prepareAccessibilityClient() before
// the application object.
class PointerTextSourceAtspi : public PointerTextSource {
public:
    // Where the pointer is, in physical pixels of the whole desktop. By default the toolkit asks
    // the display server; a caller that reads the pointer anyway can share its reading.
    using PhysicalPointer = std::function<std::optional<ScreenPoint>()>;

    explicit PointerTextSourceAtspi(PhysicalPointer pointer = {});
    ~PointerTextSourceAtspi() override;
    PointerTextSourceAtspi(const PointerTextSourceAtspi&) = delete;
    PointerTextSourceAtspi& operator=(const PointerTextSourceAtspi&) = delete;

    // Both from one thread, the caller's.
    std::optional<ScreenPoint> pointerPosition() override;
    std::optional<std::u16string> textAt(ScreenPoint screenPoint) override;

private:
    void run();
    void wakeWorker();

    PhysicalPointer m_pointer;
    // The last reading of m_pointer, in both systems: textAt at that point needs no conversion
    // back (which at fractional scales may land on a neighbouring pixel).
    std::optional<ScreenPoint> m_lastPointer;
    QPoint m_lastPhysical;
    std::mutex m_mutex;
    int m_wake = -1;                        // eventfd: a request or the stop, for the worker's poll
    std::condition_variable m_answerMade;   // textAt waits on it
    bool m_stop = false;
    std::optional<QPoint> m_request;      // physical pixels, not yet taken by the worker
    std::uint64_t m_requested = 0;        // number of the latest request
    std::uint64_t m_answered = 0;         // number of the request the answer belongs to
    std::optional<std::u16string> m_answer;  // the latest finished reading
    std::optional<QPoint> m_answerPoint;  // physical pixels: where it was read
    bool m_answerWatched = false;         // the worker keeps that answer current by itself
    bool m_drainDefaultContext = false;   // GLib's default context is the worker's to iterate
    std::thread m_worker;
};

} // namespace voxmira
