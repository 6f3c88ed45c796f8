#pragma once
#include "magnifier/ScreenGrabber.h"

#include <QMetaObject>

namespace voxmira {

// The magnifier's and the reading loop's timers fire together every 50 ms, in the same wake-up of
// the event loop, and each asks where the pointer is: a round trip to the display server every
// time. Through this grabber the pointer is read once per wake-up of the thread's event loop and
// that reading is handed to everyone who asks until the loop wakes again. Everything else goes
// straight to the grabber it wraps. Without an event loop on the thread nothing is kept. Before
// the loop sleeps, the grabber sends what it held back.
class PointerOncePerWake : public ScreenGrabber {
public:
    explicit PointerOncePerWake(ScreenGrabber& inner);
    ~PointerOncePerWake() override;
    PointerOncePerWake(const PointerOncePerWake&) = delete;
    PointerOncePerWake& operator=(const PointerOncePerWake&) = delete;

    std::optional<ZoomPoint> pointerPosition() override;
    ZoomSize screenSize() override { return m_inner.screenSize(); }
    ZoomSize virtualScreenSize() override { return m_inner.virtualScreenSize(); }
    std::optional<ConstPixelRows> grab(const ZoomRect& area) override { return m_inner.grab(area); }
    bool mayHaveChanged(const ZoomRect& area) override { return m_inner.mayHaveChanged(area); }
    void sendQueued() override { m_inner.sendQueued(); }

private:
    ScreenGrabber& m_inner;
    QMetaObject::Connection m_awake;
    QMetaObject::Connection m_aboutToBlock;
    bool m_kept = false;
    std::optional<ZoomPoint> m_pointer;
};

} // namespace voxmira
