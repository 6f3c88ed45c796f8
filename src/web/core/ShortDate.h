#pragma once
// The date text the update check keeps to count its requests per day: today's date in the
// user's short date format, so a change of that format starts a new day, as it always has.
#include <chrono>
#include <string>
#include <string_view>

namespace voxmira {

// The locale for a POSIX locale name of the user's time formats ("de_DE.UTF-8" gives
// "de_DE"); no name, "C" and "POSIX" give "en_US_POSIX".
std::string dateLocaleOfPosix(std::string_view posixLocale);

// The date of when, in timeZone (empty: the system's; else a zone of the system's list, see
// common/TextServices.h), in the short date format of locale. Empty when the system cannot format.
std::string formatShortDate(std::chrono::system_clock::time_point when, std::string_view locale,
                            std::string_view timeZone = {});

// The same with an explicit date pattern ("dd.MM.yyyy", "M/d/yy"...).
std::string formatDatePattern(std::chrono::system_clock::time_point when, std::string_view pattern,
                              std::string_view timeZone = {});

} // namespace voxmira
