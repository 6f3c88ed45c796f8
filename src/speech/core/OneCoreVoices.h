#pragma once
// Makes the system's newer (OneCore) voices visible to the classic speech engine by copying
// their voice tokens, with their attributes, into the engine's own token list.
#include "speech/core/RegistryHive.h"

#include <string_view>

namespace voxmira {

inline constexpr std::string_view OneCoreVoiceTokensPath = "\\SOFTWARE\\Microsoft\\Speech_OneCore\\Voices\\Tokens";
inline constexpr std::string_view SpeechVoiceTokensPath = "\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens";

// Merges every OneCore token into the speech token list: values of the same name are
// overwritten, other values and keys stay, nothing is deleted; only the token's own values and
// its "Attributes" subkey are copied. A token without "Attributes" is not copied at all. A key
// that cannot be opened or created skips that token; a value that is not text, or a write the
// registry refuses, skips that value. Without a OneCore token list nothing happens.
void copyOneCoreVoices(RegistryHive& hive);

} // namespace voxmira
