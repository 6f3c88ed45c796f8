#pragma once
// The user's interface language as a Windows language identifier (LANGID), the number the
// language code table is keyed by: 1031 for German (Germany), 1033 for English (United States).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace voxmira {

inline constexpr std::uint16_t EnglishUnitedStates = 1033;

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The locale that chooses the language of messages, read the way gettext-based desktop
// programs read it: the effective messages locale is the first non-empty of LC_ALL,
// LC_MESSAGES and LANG ("C" when none is set). For the C and POSIX locales that is the answer
// and LANGUAGE is ignored; otherwise the first non-empty entry of the colon-separated LANGUAGE
// list wins when there is one.
std::string messagesLocaleName(const EnvironmentLookup& environment);

// True for "C", "POSIX" and the C locale with a character set ("C.UTF-8").
bool isCLocale(std::string_view locale);

// A POSIX locale name (language[_TERRITORY][.codeset][@modifier]) or a language tag as a
// Windows language identifier. The C and POSIX locales give English (United States). A language
// without a region takes its most likely region ("de" is German of Germany), since the code
// table lists only regional codes; so does a region that has no identifier of its own for the
// language. A script modifier chooses the script ("sr_RS@latin"). Unknown languages give
// English (United States).
std::uint16_t windowsLanguageIdForLocale(std::string_view locale);

} // namespace voxmira
