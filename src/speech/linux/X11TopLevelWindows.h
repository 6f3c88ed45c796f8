#pragma once
#include "common/Backend.h"
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// Xlib's types without its macros (None, Bool, Status...), which clash with Qt's names.
using XID = unsigned long;
struct _XDisplay;

namespace voxmira {

// The top-level X11 window at a point: its client window (the one a window manager's frame
// holds), the client's place on the screen, the process that owns it and its title.
struct TopLevel {
    XID client = 0;
    QRect clientRect;  // physical pixels of the screen
    long pid = -1;     // -1: the window does not say
    QString title;     // display text, "&" doubled
};

// The top-level windows at points, on a connection of its own. The server tells what changes,
// so a resting pointer costs no round trip: the window at the point is looked up again only when
// windows were mapped, moved or restacked, and its client window, place, process and title only
// when it or they changed. One thread only.
class X11TopLevelWindows {
public:
    X11TopLevelWindows();
    ~X11TopLevelWindows();
    X11TopLevelWindows(const X11TopLevelWindows&) = delete;
    X11TopLevelWindows& operator=(const X11TopLevelWindows&) = delete;

    // Nothing on the bare desktop or without a display. `readable`: whether a poll of
    // connectionFd() just before found something to read; the caller polls it together with its
    // other connections, so a still desktop costs the lookup no system call of its own.
    std::optional<TopLevel> at(QPoint p, bool readable);

    // The connection's socket; -1 without a display.
    int connectionFd() const;
    // Whether events wait to be taken, on the socket or already read from it (brought along with
    // a reply, which a poll of the socket does not show). One read of the socket, no round trip.
    bool hasQueuedEvents();

private:
    void select(XID w, long mask);
    void watch(XID top);
    void takeEvents(bool readable);
    bool hasProperty(XID w, unsigned long atom);
    XID clientOf(XID w, int depth);
    long cardinal(XID w, unsigned long atom);
    std::string title(XID w);
    QRect placeOf(XID w);

    _XDisplay* m_display;
    unsigned long m_wmState = 0, m_netWmPid = 0, m_netWmName = 0, m_utf8 = 0;
    XID m_top = 0;     // the top-level (frame) window at m_lastPoint, watched
    XID m_client = 0;  // its client window, watched
    TopLevel m_last;   // their client window, place, process and title
    std::optional<QPoint> m_lastPoint;
    bool m_stackChanged = true;
    bool m_topChanged = true;
    unsigned long m_nextRequestAtLook = 0;  // XNextRequest when the connection was last read
};

} // namespace voxmira
