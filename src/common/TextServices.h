#pragma once
// What the pure libraries need from the system's Unicode, locale and charset data, and only that.
// Two implementations, one linked into each build: ICU's (TextServicesIcu.cpp, Linux) and the
// Windows API's (TextServicesWin32.cpp). They answer the same questions from different data, so
// a few answers differ; the tests name those per implementation.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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

// True when the system has a locale of this language and region ("de", "DE"), with any
// script and no variant.
bool isKnownLocale(std::string_view language, std::string_view region);

// Bytes in the named charset ("ISO-8859-1", "windows-1252", "KOI8-R", "UTF-16"...) as UTF-16.
// An empty or unknown charset reads as UTF-8; bytes that do not belong to the charset become
// U+FFFD (or what the system's tables make of them). A "UTF-16" byte-order mark is read and
// dropped; any other stays. ICU knows more charsets than the Windows table here; those read as
// UTF-8 on Windows.
std::u16string decodeCharset(std::string_view bytes, std::string_view charset);

// The date of when in the locale's short date format ("de_DE"; one the system does not know
// takes its neutral format), or in an explicit pattern of d, dd, M, MM, yy and yyyy with other
// characters kept as they are (both systems read those alike). The day is that of timeZone: the
// system's zone when empty, "UTC", or a zone of the system's own list ("Asia/Tokyo" for ICU,
// "Tokyo Standard Time" for Windows). Empty when the system cannot format.
std::string formatShortDate(std::chrono::system_clock::time_point when, std::string_view locale,
                            std::string_view timeZone);
std::string formatDatePattern(std::chrono::system_clock::time_point when, std::string_view pattern,
                              std::string_view timeZone);

} // namespace voxmira::text
