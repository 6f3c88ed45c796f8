#include "magnifier/PointerOncePerWake.h"

#include <QAbstractEventDispatcher>

namespace voxmira {

PointerOncePerWake::PointerOncePerWake(ScreenGrabber& inner) : m_inner(inner)
{
    // The dispatcher says "awake" each time it starts a pass, before it waits; the timers that
    // fire after the wait all belong to that pass.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        m_awake = QObject::connect(loop, &QAbstractEventDispatcher::awake, [this] { m_kept = false; });
        m_aboutToBlock = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] { m_inner.sendQueued(); });
    }
}

PointerOncePerWake::~PointerOncePerWake()
{
    QObject::disconnect(m_awake);
    QObject::disconnect(m_aboutToBlock);
}

std::optional<ZoomPoint> PointerOncePerWake::pointerPosition()
{
    if (m_kept)
        return m_pointer;
    m_pointer = m_inner.pointerPosition();
    m_kept = bool(m_awake);
    return m_pointer;
}

} // namespace voxmira
