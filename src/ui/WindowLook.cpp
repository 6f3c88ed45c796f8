/*
 * Builds the shared font and drags windows by the pointer's global position, since a local one
 * would shift with the window.
 */
#include "ui/WindowLook.h"

#include <QMouseEvent>
#include <QWidget>

namespace voxmira {

QFont tahoma(int pixelSize, bool bold, bool underline)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

void WindowDrag::press(const QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    m_dragging = true;
    m_lastPointer = event->globalPosition().toPoint();
}

void WindowDrag::move(const QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint p = event->globalPosition().toPoint();
    // A pointer going from (10, 10) to (13, 14) shifts the window by (3, 4).
    m_window->move(m_window->pos() + p - m_lastPointer);
    m_lastPointer = p;
}

} // namespace voxmira
