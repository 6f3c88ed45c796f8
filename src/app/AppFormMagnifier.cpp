#include "app/AppForm.h"

#include "magnifier/ScreenGrabber.h"
#include "magnifier/ZoomView.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace voxmira {

void TAppForm::wireMagnifier()
{
    connect(TimerZoom, &QTimer::timeout, this, &TAppForm::TimerZoomTimer);
    // Qt turns the check mark over before it sends triggered; Zoom1Click reads the new mark.
    connect(Zoom1, &QAction::triggered, this, &TAppForm::Zoom1Click);
    // Both signals also come when start-up sets the controls, which is when their keys are
    // written back.
    connect(tbZoomFactor, &QSlider::valueChanged, this, &TAppForm::tbZoomFactorChange);
    connect(chkCrosshair, &QCheckBox::toggled, this, &TAppForm::chkCrosshairClick);
}

void TAppForm::TimerZoomTimer()
{
    if (windowState() & Qt::WindowMinimized)
        return;
    ScreenGrabber* grabber = m_env.screenGrabber;
    // A pointer that cannot be read (it is on another screen of the display) changes nothing.
    const std::optional<ZoomPoint> pointer = grabber->pointerPosition();
    if (!pointer)
        return;

    // The whole window, frame and title bar included, whatever lies above it.
    const OuterRect outer = outerRect();
    const ZoomRect window{outer.left, outer.top, outer.left + outer.width, outer.top + outer.height};
    if (window.contains(*pointer)) {
        if (pnlMain->isHidden())
            pnlMain->show();
        if (!zoomImage->isHidden())
            zoomImage->hide();
        return;
    }
    if (!pnlMain->isHidden())
        pnlMain->hide();
    // Showing a widget lays out its parents at once, so this frame already has the view's size.
    if (zoomImage->isHidden())
        zoomImage->show();
    zoomImage->paintFrame(*grabber, *pointer, tbZoomFactor->value(), chkCrosshair->isChecked());
}

void TAppForm::Zoom1Click()
{
    if (!m_settings)
        return;
    // The click acts on the state before it. Should the write fail, the mark stays as it was
    // and nothing else changes.
    const bool turnOff = !Zoom1->isChecked();
    Zoom1->setChecked(turnOff);
    m_settings->writeString(SettingsKey::Zoom, turnOff ? "OFF" : "ON");
    Zoom1->setChecked(!turnOff);

    const bool enable = !turnOff;
    gbZoom->setEnabled(enable);
    if (enable)
        TimerZoom->start();
    else
        TimerZoom->stop();
    tbZoomFactor->setEnabled(enable);
    chkCrosshair->setEnabled(enable);
    for (const char* name : {"Label5", "Label6", "Label7"}) {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
            label->setEnabled(enable);
    }
}

void TAppForm::tbZoomFactorChange()
{
    if (m_settings)
        m_settings->writeInteger(SettingsKey::Magnification, tbZoomFactor->value());
}

void TAppForm::chkCrosshairClick()
{
    if (m_settings)
        m_settings->writeString(SettingsKey::Crosshair, chkCrosshair->isChecked() ? "ON" : "OFF");
}

} // namespace voxmira
