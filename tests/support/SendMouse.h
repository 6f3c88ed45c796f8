#pragma once
// A mouse event delivered straight to a widget, at a global position, as a user's press, move
// or release would reach it.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace voxmira {

inline void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint global)
{
    const QPointF local = target->mapFromGlobal(global);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace voxmira
