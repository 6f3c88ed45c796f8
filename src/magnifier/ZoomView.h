#pragma once
#include "magnifier/ZoomFramePainter.h"
#include "magnifier/core/PixelRows.h"

#include <QImage>
#include <QWidget>

namespace voxmira {

// The magnified view: a picture of exactly the widget's size in physical pixels. The picture
// stays from frame to frame and is drawn over by each; clear() drops it (after a change of size)
// and the next frame makes a new one.
class ZoomView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomView(QWidget* parent = nullptr);

    void clear();
    bool hasPicture() const { return !m_picture.isNull(); }
    // The widget's size in physical pixels.
    QSize physicalSize() const;
    // The picture to draw a frame on; made (black) when there is none or its size is no longer the
    // widget's. Empty rows when the widget has no area.
    PixelRows picture();
    // Shows what was drawn on the picture.
    void pictureChanged() { m_painter.forget(); update(); }
    // One frame of the magnifier on the picture (see ZoomFramePainter), then shown.
    void paintFrame(ScreenGrabber& grabber, ZoomPoint pointer, int step, bool crosshair);
    const QImage& image() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    ZoomFramePainter m_painter;
};

} // namespace voxmira
