#include "web/core/ShortDate.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace voxmira {

namespace {

std::string format(icu::DateFormat* formatter, std::chrono::system_clock::time_point when, std::string_view timeZone)
{
    if (!formatter)
        return {};
    if (!timeZone.empty())
        formatter->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone.data(),
                                                                                           int32_t(timeZone.size())))));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(ms), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string dateLocaleOfPosix(std::string_view posixLocale)
{
    std::string base(posixLocale.substr(0, posixLocale.find_first_of(".@")));
    if (base.empty() || base == "C" || base == "POSIX")
        return "en_US_POSIX";
    return base;
}

std::string formatShortDate(std::chrono::system_clock::time_point when, std::string_view icuLocale,
                            std::string_view timeZone)
{
    const std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icu::Locale(std::string(icuLocale).c_str())));
    return format(formatter.get(), when, timeZone);
}

std::string formatDatePattern(std::chrono::system_clock::time_point when, std::string_view pattern,
                              std::string_view timeZone)
{
    UErrorCode err = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), int32_t(pattern.size()))), err);
    if (U_FAILURE(err))
        return {};
    return format(&formatter, when, timeZone);
}

} // namespace voxmira
