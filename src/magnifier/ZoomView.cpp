#include "magnifier/ZoomView.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace voxmira {

ZoomView::ZoomView(QWidget* parent) : QWidget(parent)
{
    // The picture covers the whole widget: nothing beneath it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void ZoomView::clear()
{
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    m_painter.forget();
    update();
}

QSize ZoomView::physicalSize() const
{
    const double ratio = devicePixelRatioF();
    return QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
}

PixelRows ZoomView::picture()
{
    const QSize size = physicalSize();
    if (size.isEmpty())
        return {};
    if (m_picture.size() != size) {
        m_picture = QImage(size, QImage::Format_RGB32);
        if (m_picture.isNull())
            return {};
        m_picture.fill(Qt::black);
        m_picture.setDevicePixelRatio(devicePixelRatioF());
        m_painter.forget();
    }
    // bits() would copy a picture that is shared; nothing keeps a copy, so this is the same memory
    // every frame.
    return {reinterpret_cast<std::uint32_t*>(m_picture.bits()), m_picture.width(), m_picture.height(),
            m_picture.bytesPerLine() / 4};
}

void ZoomView::paintFrame(ScreenGrabber& grabber, ZoomPoint pointer, int step, bool crosshair)
{
    const PixelRows rows = picture();
    if (rows.width <= 0 || rows.height <= 0)
        return;
    // A frame that equals the one on show needs no repaint (on a still screen the magnifier then
    // costs little more than the pointer's position). A new one is shown at once, while it is
    // fresh, rather than in a later pass of the event loop.
    if (m_painter.paint(grabber, pointer, step, crosshair, rows) != ZoomFramePainter::Result::Unchanged)
        repaint();
}

void ZoomView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        // An empty picture shows the window's background, like an empty picture control.
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    // The painter clips to the exposed part; the picture has the widget's size.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_picture);
    const QRect covered(QPoint(0, 0), m_picture.deviceIndependentSize().toSize());
    if (!covered.contains(event->rect())) {
        // Only until the next frame after a change of size that nobody cleared for.
        for (const QRect& r : QRegion(event->rect()) - covered)
            painter.fillRect(r, palette().window());
    }
}

} // namespace voxmira
