#pragma once
// What the pure libraries need from the system's Unicode, locale and charset data, and only that.
// Two implementations, one linked into each build: ICU's (TextServicesIcu.cpp, Linux) and the
// Windows API's (TextServicesWin32.cpp). They answer the same questions from different data, so
// a few answers differ; the tests name those per implementation.
#include <cstdint>
#include <optional>
#include <string_view>

namespace voxmira::text {

enum class Implementation { Icu, Win32 };
Implementation implementation();

// Names compared without regard to case. ICU folds case fully ("Straße" is "STRASSE"); Windows
// compares the upper-case forms unit by unit, as it does for its own file and registry names,
// so there "ß" matches only itself.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b);

// The Windows language identifier (LANGID) of a locale id (LocaleId::join's form: "de",
// "sr_Latn_RS", "ca_ES_VALENCIA"), its likely script and region filled in where it names none
// ("de" is German of Germany); nullopt when the system has no identifier with a region for it.
// The systems' likely scripts differ: for "sr_RS" ICU takes Cyrillic, Windows Latin.
std::optional<std::uint16_t> regionalLanguageId(std::string_view localeId);

} // namespace voxmira::text
