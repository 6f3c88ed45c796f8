#include "app/AppForm.h"

#include "speech/SpeechUtterance.h"
#include "speech/SpeechVoice.h"
#include "speech/core/OneCoreVoices.h"

#include <QComboBox>
#include <QTimer>

#include <stdexcept>

namespace voxmira {

void TAppForm::wireSpeech()
{
    SpVoice1 = m_env.speech;
    connect(TimerVoices, &QTimer::timeout, this, &TAppForm::TimerVoicesTimer);
    // activated: only the user's picks; the program's own selections write nothing.
    connect(cbVoices, &QComboBox::activated, this, &TAppForm::cbVoicesChange);
    // The engine lives longer than the window: a late call must not reach a closed one.
    SpVoice1->setVoicesAddedHandler([form = QPointer<TAppForm>(this)] {
        if (form)
            form->appendLateVoices();
    });
}

bool TAppForm::isAdministrator() const
{
    return m_env.isAdministrator();
}

void TAppForm::SpeechOneCoreKopyala()
{
    // Linux keeps no OneCore voice store: its stand-in hive holds no source token list, and the
    // copy ends at once, as it does on a system without OneCore voices.
    copyOneCoreVoices(*m_env.voiceRegistry);
}

void TAppForm::TimerVoicesTimer()
{
    TimerVoices->stop();
    SpVoice1->setEventInterests(SpeechVoice::SVEAllEvents);
    // A failure up to here leaves the list empty without a selection, and it is not filled
    // again: the timer is stopped and later voices are only ever appended to a full list.
    const SpeechObjectTokens voices = SpVoice1->GetVoices();
    for (int i = 0; i < voices.Count(); ++i)
        cbVoices->addItem(QString::fromStdString(voices.Item(i).GetDescription(0)));
    m_voicesListed = true;
    cbVoices->setCurrentIndex(cbVoices->count() > 0 ? 0 : -1);
    selectSavedVoice(0);
}

// Selects the first item from `from` on whose text equals the saved voice exactly.
void TAppForm::selectSavedVoice(int from)
{
    const QString saved = m_settings ? QString::fromStdString(m_settings->readString(SettingsKey::SpeechEngine, "")) : QString();
    for (int i = from; i < cbVoices->count(); ++i)
        if (cbVoices->itemText(i) == saved) {
            cbVoices->setCurrentIndex(i);
            return;
        }
}

// A service's voices that arrived after the list was filled: appended once, at the end, so
// every item keeps standing for the voice at its position.
void TAppForm::appendLateVoices()
{
    if (!m_voicesListed)
        return;
    const SpeechObjectTokens voices = SpVoice1->GetVoices();
    const int first = cbVoices->count();
    if (voices.Count() <= first)
        return;
    for (int i = first; i < voices.Count(); ++i)
        cbVoices->addItem(QString::fromStdString(voices.Item(i).GetDescription(0)));
    if (cbVoices->currentIndex() < 0)
        cbVoices->setCurrentIndex(0);
    // The saved voice may be among the newcomers; the user's own pick in this run stands.
    const QString saved = m_settings ? QString::fromStdString(m_settings->readString(SettingsKey::SpeechEngine, "")) : QString();
    if (!m_voicePicked && cbVoices->currentText() != saved)
        selectSavedVoice(first);
}

void TAppForm::cbVoicesChange(int index)
{
    m_voicePicked = true;
    if (m_settings && index >= 0)
        m_settings->writeString(SettingsKey::SpeechEngine, cbVoices->itemText(index).toStdString());
}

void TAppForm::speakWithVoiceAt(int position, const QString& xml)
{
    voxmira::speakWithVoiceAt(*SpVoice1, position, xml.toStdString());
}

} // namespace voxmira
