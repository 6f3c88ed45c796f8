#pragma once
// The reply of speech-dispatcher's "LIST SYNTHESIS_VOICES" command, read here rather than by
// libspeechd: its own reader looks for each line from the start of the reply again, which over
// the espeak-ng module's 13,000 lines is slow, and crawls under a memory checker.
//   249-English (Great Britain)<TAB>en-GB<TAB>none<CR><LF>
//   ...
//   249 OK VOICE LIST SENT<CR><LF>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

struct SsipVoice {
    std::string name;
    std::string language;
    std::string variant;
};

// The voices of the data lines ("NNN-"), in order; lines without a name are left out.
std::vector<SsipVoice> parseSsipVoiceList(std::string_view reply);

} // namespace voxmira
