#pragma once
// The order in which voices are offered: a run lists them the same way every time, whatever
// order an engine or a service happens to give them in.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

struct VoiceLanguage {
    std::string tag;   // as the engine gives it, e.g. "en-gb", "zh-yue"
    int priority = 5;  // lower is a better fit for that language
};

struct VoiceEntry {
    std::string id;           // what the engine selects the voice by
    std::string description;  // display name
    std::vector<VoiceLanguage> languages;
};

// A locale name ("de_AT.UTF-8@euro", "en-US") as a lower-case language tag ("de-at");
// the C and POSIX locales and an empty name mean English.
std::string normalizeLanguageTag(std::string_view localeName);

// The position of the voice that best speaks the user's language: a voice for exactly that
// tag, else one for its primary language, else one for any variety of it; among equals the
// one with the lowest priority, then the earliest. Without any, the same for English.
std::optional<std::size_t> voiceForLanguage(const std::vector<VoiceEntry>& voices, std::string_view userLanguage);

// The voices sorted by description (then id), with the voice for the user's language moved
// to the front: the program's default voice is always at position 0.
std::vector<VoiceEntry> orderVoices(std::vector<VoiceEntry> voices, std::string_view userLanguage);

// speech-dispatcher: only base voices are listed, not every voice combined with every variant.
bool isBaseVoiceVariant(const char* variant);
// A service voice's display name names its synthesizer, so it never equals a built-in voice's.
std::string serviceVoiceDescription(std::string_view name, std::string_view module);

} // namespace voxmira
