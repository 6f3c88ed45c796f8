/*
 * Reduces a POSIX locale name to the part that selects a date format, and passes the formatting
 * itself on to the text services.
 */
#include "web/core/ShortDate.h"

#include "common/TextServices.h"

namespace voxmira {

std::string dateLocaleOfPosix(std::string_view posixLocale)
{
    std::string base(posixLocale.substr(0, posixLocale.find_first_of(".@")));
    // Tested after the cut, so "C.UTF-8" counts as "C", and a name such as ".UTF-8", with nothing
    // before the dot, counts as no name.
    if (base.empty() || base == "C" || base == "POSIX")
        return "en_US_POSIX";
    return base;
}

std::string formatShortDate(std::chrono::system_clock::time_point when, std::string_view locale,
                            std::string_view timeZone)
{
    return text::formatShortDate(when, locale, timeZone);
}

std::string formatDatePattern(std::chrono::system_clock::time_point when, std::string_view pattern,
                              std::string_view timeZone)
{
    return text::formatDatePattern(when, pattern, timeZone);
}

} // namespace voxmira
