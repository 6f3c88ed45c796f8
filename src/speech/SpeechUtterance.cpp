/*
 * Runs one utterance through a SpeechVoice, from silencing the old speech to starting the new.
 */
#include "speech/SpeechUtterance.h"

namespace voxmira {

void speakWithVoiceAt(SpeechVoice& voice, int position, const std::string& markup)
{
    voice.Disconnect();
    const SpeechObjectTokens voices = voice.GetVoices();
    // Item throws for a position outside the listing, before the voice or the text reaches the
    // engine.
    voice.setVoice(voices.Item(position));
    voice.Speak(markup, SpeechVoice::SVSFlagsAsync | SpeechVoice::SVSFPurgeBeforeSpeak | SpeechVoice::SVSFIsXML);
}

} // namespace voxmira
