#pragma once
#include "magnifier/ZoomFramePainter.h"
#include "magnifier/ZoomSurface.h"
#include "magnifier/core/PixelRows.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace voxmira {

// The magnified view: a picture of exactly the widget's size in physical pixels. The picture
// stays from frame to frame and is drawn over by each; clear() drops it (after a change of size)
// and the next frame makes a new one.
//
// Given a surface factory, the view becomes a native window of its own when it first shows a
// frame and draws on it directly (see ZoomSurface); where that fails it paints through the
// toolkit, as it does without a factory (image() then holds the picture).
class ZoomView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomView(QWidget* parent = nullptr);
    ~ZoomView() override;

    void setSurfaceFactory(ZoomSurfaceFactory factory);
    // Whether frames go straight to a native window rather than through the toolkit.
    bool drawsDirectly() const { return m_surface != nullptr; }

    void clear();
    bool hasPicture() const { return m_surface ? !m_surfaceSize.isEmpty() : !m_picture.isNull(); }
    // The widget's size in physical pixels.
    QSize physicalSize() const;
    // The picture to draw a frame on; made (black) when there is none or its size is no longer the
    // widget's. Empty rows when the widget has no area.
    PixelRows picture();
    // Shows what was drawn on the picture.
    void pictureChanged();
    // One frame of the magnifier on the picture (see ZoomFramePainter), then shown.
    void paintFrame(ScreenGrabber& grabber, ZoomPoint pointer, int step, bool crosshair);
    const QImage& image() const { return m_picture; }

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startSurface();
    void stopSurface();
    void showPicture();

    QImage m_picture;
    ZoomFramePainter m_painter;
    ZoomSurfaceFactory m_surfaceFactory;  // until the surface is made
    std::unique_ptr<ZoomSurface> m_surface;
    QSize m_surfaceSize;  // of the surface's picture; empty: none
};

} // namespace voxmira
