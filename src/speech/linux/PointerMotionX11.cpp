#include "speech/linux/PointerMotionX11.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace voxmira {

PointerMotionX11::PointerMotionX11()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    int event = 0, error = 0;
    int major = 2, minor = 2;  // 2.1 and later send raw events to the root whoever grabbed the device
    if (!XQueryExtension(display, "XInputExtension", &m_opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
        XCloseDisplay(display);
        return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
    m_display = display;
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

PointerMotionX11::~PointerMotionX11()
{
    m_notifier.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

void PointerMotionX11::setMovedHandler(std::function<void()> moved)
{
    m_moved = std::move(moved);
}

// Everything the server sent is taken off the connection (Xlib may have read more than one
// event from the socket), and the handler runs once for all of it.
void PointerMotionX11::readEvents()
{
    bool moved = false;
    while (XPending(m_display) > 0) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (e.type == GenericEvent && e.xcookie.extension == m_opcode && e.xcookie.evtype == XI_RawMotion)
            moved = true;
    }
    if (moved && m_moved)
        m_moved();
}

} // namespace voxmira
