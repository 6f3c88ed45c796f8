#include "magnifier/ZoomView.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace voxmira {

ZoomView::ZoomView(QWidget* parent) : QWidget(parent)
{
    // The picture covers the whole widget: nothing beneath it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

ZoomView::~ZoomView() = default;

void ZoomView::setSurfaceFactory(ZoomSurfaceFactory factory)
{
    m_surfaceFactory = std::move(factory);
}

// The window is made for the surface when the first frame comes, not before: the view then lies
// in a shown window. Its parents become native windows too (a native window below a parent
// without one is placed at the wrong offset); siblings stay the toolkit's where the application
// says so (Qt::AA_DontCreateNativeWidgetSiblings).
void ZoomView::startSurface()
{
    ZoomSurfaceFactory factory = std::exchange(m_surfaceFactory, {});
    if (!factory || !isVisible())
        return;
    setAttribute(Qt::WA_NativeWindow);
    m_surface = factory(static_cast<std::uintptr_t>(winId()));
    if (!m_surface)
        return;
    // The toolkit no longer paints here: expose events come to paintEvent, which shows the
    // picture again.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    m_picture = QImage();
    m_painter.forget();
}

// Back to the toolkit's painting, for good.
void ZoomView::stopSurface()
{
    m_surface.reset();
    m_surfaceSize = QSize();
    setAttribute(Qt::WA_PaintOnScreen, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    m_painter.forget();
    update();
}

QPaintEngine* ZoomView::paintEngine() const
{
    return m_surface ? nullptr : QWidget::paintEngine();
}

void ZoomView::clear()
{
    if (m_surface) {
        if (m_surfaceSize.isEmpty())
            return;
        m_surfaceSize = QSize();
        m_painter.forget();
        update();
        return;
    }
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    m_painter.forget();
    update();
}

void ZoomView::pictureChanged()
{
    m_painter.forget();
    showPicture();
}

void ZoomView::showPicture()
{
    if (m_surface)
        m_surface->show();
    else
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
    if (m_surfaceFactory)
        startSurface();
    if (m_surface) {
        const PixelRows rows = m_surface->picture(size.width(), size.height());
        if (rows.data) {
            if (m_surfaceSize != size) {
                // A new picture starts black, as the toolkit's does.
                for (int y = 0; y < rows.height; ++y)
                    std::fill_n(rows.row(y), rows.width, OpaqueBlack);
                m_surfaceSize = size;
                m_painter.forget();
            }
            return rows;
        }
        stopSurface();
    }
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
    if (m_surfaceFactory)
        startSurface();
    if (m_surface) {
        // Where the server enlarges, the frame is a few requests; else, or for this frame's area,
        // it is drawn on the picture below.
        const QSize size = physicalSize();
        if (size.isEmpty())
            return;
        const ZoomFramePainter::Result result =
            m_painter.paintOnServer(grabber, *m_surface, pointer, step, crosshair, {size.width(), size.height()});
        if (result == ZoomFramePainter::Result::Unchanged)
            return;
        if (result == ZoomFramePainter::Result::Drawn) {
            m_surfaceSize = size;
            return;
        }
    }
    const PixelRows rows = picture();
    if (rows.width <= 0 || rows.height <= 0)
        return;
    // A frame that equals the one on show needs no repaint (on a still screen the magnifier then
    // costs little more than the pointer's position). A new one is shown at once, while it is
    // fresh, rather than in a later pass of the event loop.
    if (m_painter.paint(grabber, pointer, step, crosshair, rows) == ZoomFramePainter::Result::Unchanged)
        return;
    if (m_surface)
        m_surface->show();
    else
        repaint();
}

void ZoomView::paintEvent(QPaintEvent* event)
{
    if (m_surface) {
        // Exposed again: the picture as it was, or the background while there is none.
        if (m_surfaceSize.isEmpty())
            m_surface->fill(palette().window().color().rgb() & 0xffffffu);
        else
            m_surface->show();
        return;
    }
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
