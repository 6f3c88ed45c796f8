#pragma once
#include "speech/SpeechVoice.h"

#include <string>

namespace voxmira {

// One utterance as the reading loop makes it: release the voice object (silencing what is
// still spoken), list the voices, take the token at the position, choose it, and speak the
// markup without waiting, purging anything queued. The voice is found by its position in a
// fresh listing, which holds because the engines keep their order for the run. Throws
// std::out_of_range when the position lies outside the collection, or what the engine throws.
void speakWithVoiceAt(SpeechVoice& voice, int position, const std::string& markup);

} // namespace voxmira
