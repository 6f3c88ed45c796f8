// The reading loop: every tick the text under the pointer is cleaned and, when it differs from
// the last text seen, spoken at once, cutting off what is still being said. The rule itself is
// ReadingPipeline's (speech/core); here are the widgets' side and the program's own windows.
// Where the display server reports the pointer's motion, the tick also runs as soon as the
// pointer comes to rest, instead of up to a whole interval later.
#include "app/AppForm.h"

#include "speech/PointerMotion.h"
#include "speech/PointerTextSource.h"
#include "speech/SpeechVoice.h"
#include "speech/core/SpeechText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace voxmira {

namespace {

// How long the pointer must be still after a motion before the tick runs for it: longer than the
// gaps between a moving mouse's reports (8 ms at 125 Hz), so that a sweep is not read point by
// point.
constexpr int PointerRestMs = 10;

std::u16string toU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

QString fromU16(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The caption of one of the program's own widgets at a screen point, as written, accelerator
// markers included. Asking the accessibility bus instead would wait on this very thread.
QString ownCaption(QWidget* w, QPoint screenPoint)
{
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        QAction* a = menu->actionAt(menu->mapFromGlobal(screenPoint));
        return a ? a->text() : QString();
    }
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        QAction* a = bar->actionAt(bar->mapFromGlobal(screenPoint));
        return a ? a->text() : QString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return fromU16(doubleAmpersands(toU16(combo->currentText())));  // display text
    if (w->isWindow())
        return fromU16(doubleAmpersands(toU16(w->windowTitle())));
    return QString();
}

// Whether the point lies in one of the program's own windows, frames included. Only then can
// widgetAt find anything; it asks the display server which window is on top, round trips that
// a tick need not make while the pointer is elsewhere. The toolkit's own list of all its windows
// (a shared copy, where the list of top-level windows is built anew on every call, and the list
// of top-level widgets by looking through every widget): hidden ones and child windows are
// passed over before their place is worked out.
bool overOwnWindow(QPoint screenPoint)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [&](const QWindow* w) {
        return w->isVisible() && w->isTopLevel() && w->type() != Qt::Desktop && w->frameGeometry().contains(screenPoint);
    });
}

} // namespace

void TAppForm::wireReading()
{
    connect(TimerDetectText, &QTimer::timeout, this, &TAppForm::TimerDetectTextTimer);
    m_pointerRest = new QTimer(this);
    m_pointerRest->setObjectName(QStringLiteral("PointerRest"));
    m_pointerRest->setSingleShot(true);
    m_pointerRest->setTimerType(Qt::PreciseTimer);
    m_pointerRest->setInterval(PointerRestMs);
    // Each motion starts the wait again; the tick's own rules decide what is spoken.
    connect(m_pointerRest, &QTimer::timeout, this, &TAppForm::TimerDetectTextTimer);
    m_env.pointerMotion->setMovedHandler([rest = QPointer<QTimer>(m_pointerRest)] {
        if (rest)
            rest->start();
    });
    connect(TrackBar1, &QSlider::valueChanged, this, &TAppForm::TrackBar1Change);
    connect(exttoSpeech1, &QAction::triggered, this, &TAppForm::exttoSpeech1Click);
}

std::optional<std::u16string> TAppForm::ReadWindowText(QPoint screenPoint)
{
    if (overOwnWindow(screenPoint)) {
        if (QWidget* own = QApplication::widgetAt(screenPoint))
            return toU16(ownCaption(own, screenPoint));
    }
    return m_env.pointerText->textAt({screenPoint.x(), screenPoint.y()});
}

// The reading loop's tick: the text under the pointer goes through the reading rule with the
// controls' values, and what the rule returns is spoken.
void TAppForm::TimerDetectTextTimer()
{
    const std::optional<ScreenPoint> pos = m_env.pointerText->pointerPosition();
    if (!pos)
        return;
    const std::optional<std::u16string> text = ReadWindowText(QPoint(pos->x, pos->y));
    const std::optional<ReadingUtterance> say = m_reading.tick(
        {text ? std::optional<std::u16string_view>(*text) : std::nullopt, exttoSpeech1->isChecked(), TrackBar1->value(),
         cbVoices->currentIndex()});
    if (say)
        Konus(*say);
}

// Speaks one utterance of the reading loop, cutting off what is still being said.
void TAppForm::Konus(const ReadingUtterance& utterance)
{
    speakWithVoiceAt(utterance.voicePosition, fromU16(utterance.markup));
}

void TAppForm::TrackBar1Change()
{
    if (m_settings)
        m_settings->writeInteger(SettingsKey::SpeechSpeed, TrackBar1->value());
}

// Options > Text to Speech. `checked` is the new state: the action has already turned its mark
// over. The setting is written first; should the write fail, the mark goes back and the
// controls and speech keep their state, as Options > Zoom does.
void TAppForm::exttoSpeech1Click(bool checked)
{
    if (m_settings) {
        exttoSpeech1->setChecked(!checked);
        m_settings->writeString(SettingsKey::Tts, checked ? "ON" : "OFF");
        exttoSpeech1->setChecked(checked);
    }
    QWidget* const controls[] = {gbTTS,
                                 cbVoices,
                                 TrackBar1,
                                 findChild<QLabel*>(QStringLiteral("Label1")),
                                 findChild<QLabel*>(QStringLiteral("Label2")),
                                 findChild<QLabel*>(QStringLiteral("Label3")),
                                 findChild<QLabel*>(QStringLiteral("Label4"))};
    for (QWidget* w : controls)
        if (w)
            w->setEnabled(checked);
    if (!checked)
        SpVoice1->Disconnect();  // silences the utterance in progress at once
}

} // namespace voxmira
