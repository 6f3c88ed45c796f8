#pragma once
// What the program's windows share in look and handling: the window font and the dragging of
// windows that have no title bar to drag by.
#include <QFont>
#include <QPoint>

class QMouseEvent;
class QWidget;

namespace voxmira {

// Tahoma at a size in pixels, as every window of the program draws its texts.
QFont tahoma(int pixelSize, bool bold = false, bool underline = false);

// Moves a window with the mouse from wherever a press lands on it, as a window without a title
// bar is moved: a press of any button but the right one starts, each move follows the pointer
// by as much as it moved, a release ends.
class WindowDrag {
public:
    explicit WindowDrag(QWidget* window) : m_window(window) {}
    void press(const QMouseEvent* event);
    void move(const QMouseEvent* event);
    void release() { m_dragging = false; }

private:
    QWidget* m_window;
    bool m_dragging = false;
    QPoint m_lastPointer;  // global position of the pointer at the last press or move
};

} // namespace voxmira
