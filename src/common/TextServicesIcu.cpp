#include "common/TextServices.h"

#include "common/LocaleId.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <array>
#include <climits>
#include <memory>
#include <string>

namespace voxmira::text {

Implementation implementation() { return Implementation::Icu; }

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    UErrorCode err = U_ZERO_ERROR;
    const int32_t r = u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &err);
    return U_SUCCESS(err) && r == 0;
}

namespace {

struct IcuParts {
    std::string language, script, region, variant;
};

// Language, script, region and variant of an ICU locale id; nullopt when ICU cannot read it.
std::optional<IcuParts> partsOf(const std::string& id)
{
    std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
    IcuParts parts;
    auto field = [&](auto getter, std::string& out) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = getter(id.c_str(), buffer.data(), int32_t(buffer.size()), &status);
        if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
            return false;
        out.assign(buffer.data(), std::size_t(length));
        return true;
    };
    if (!field(uloc_getLanguage, parts.language) || !field(uloc_getScript, parts.script) ||
        !field(uloc_getCountry, parts.region) || !field(uloc_getVariant, parts.variant))
        return std::nullopt;
    return parts;
}

std::string join(const IcuParts& p)
{
    LocaleId id;
    id.language = p.language;
    id.script = p.script;
    id.region = p.region;
    id.variant = p.variant;
    return id.join();
}

// An ICU function that writes a locale id into a buffer, applied to id.
template <typename Function>
std::optional<std::string> transformed(Function function, const std::string& id)
{
    std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    function(id.c_str(), buffer.data(), int32_t(buffer.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    return std::string(buffer.data());
}

// ICU answers an id it has no exact identifier for with the language-neutral one (7 for "de");
// neutral identifiers have no region, and no line of the code table names one.
std::optional<std::uint16_t> exactRegionalId(const std::string& id)
{
    const uint32_t lcid = uloc_getLCID(id.c_str());
    if (lcid == 0)
        return std::nullopt;
    std::array<char, ULOC_FULLNAME_CAPACITY> name{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(lcid, name.data(), int32_t(name.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    std::optional<IcuParts> parts = partsOf(name.data());
    if (!parts || parts->region.empty())
        return std::nullopt;
    return static_cast<std::uint16_t>(lcid & 0xFFFF);
}

} // namespace

std::optional<std::uint16_t> regionalLanguageId(std::string_view localeId)
{
    const std::optional<std::string> canonical = transformed(uloc_canonicalize, std::string(localeId));
    if (!canonical)
        return std::nullopt;
    const std::optional<IcuParts> parts = partsOf(*canonical);
    if (!parts || parts->language.empty())
        return std::nullopt;
    const std::optional<std::string> maximized = transformed(uloc_addLikelySubtags, join(*parts));
    const std::optional<IcuParts> full = maximized ? partsOf(*maximized) : std::nullopt;
    if (!full)
        return std::nullopt;
    // ICU's table has some entries with the script ("sr_Latn_RS") and most without it
    // ("de_DE"), some with a variant ("ca_ES_VALENCIA").
    IcuParts noScript = *full;
    noScript.script.clear();
    IcuParts noVariant = *full;
    noVariant.variant.clear();
    IcuParts bare = noScript;
    bare.variant.clear();
    for (const IcuParts& candidate : {*full, noScript, noVariant, bare}) {
        if (std::optional<std::uint16_t> id = exactRegionalId(join(candidate)))
            return id;
    }
    return std::nullopt;
}

bool isKnownLocale(std::string_view language, std::string_view region)
{
    // The locales ICU knows, including the old spellings (zh_CN besides zh_Hans_CN).
    UErrorCode err = U_ZERO_ERROR;
    UEnumeration* all = uloc_openAvailableByType(ULOC_AVAILABLE_WITH_LEGACY_ALIASES, &err);
    if (U_FAILURE(err) || !all)
        return false;
    bool found = false;
    while (!found) {
        err = U_ZERO_ERROR;
        const char* name = uenum_next(all, nullptr, &err);
        if (U_FAILURE(err) || !name)
            break;
        const std::optional<IcuParts> p = partsOf(name);
        found = p && p->language == language && p->region == region && p->variant.empty();
    }
    uenum_close(all);
    return found;
}

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

std::string formatDate(icu::DateFormat* formatter, std::chrono::system_clock::time_point when,
                       std::string_view timeZone)
{
    if (!formatter)
        return {};
    if (!timeZone.empty())
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(
            icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone.data(), int32_t(timeZone.size())))));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(ms), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::u16string decodeCharset(std::string_view bytes, std::string_view charset)
{
    // The converter works on at most INT32_MAX bytes; callers cap replies far below that.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX / 2))
        bytes = bytes.substr(0, INT32_MAX / 2);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> conv;
    if (!charset.empty())
        conv.reset(ucnv_open(std::string(charset).c_str(), &err));
    if (!conv || U_FAILURE(err)) {
        err = U_ZERO_ERROR;
        conv.reset(ucnv_open("UTF-8", &err));
        if (U_FAILURE(err))
            return {};
    }
    err = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(conv.get(), nullptr, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    err = U_ZERO_ERROR;
    length = ucnv_toUChars(conv.get(), text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                           static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err))
        return {};
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string formatShortDate(std::chrono::system_clock::time_point when, std::string_view locale,
                            std::string_view timeZone)
{
    const std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icu::Locale(std::string(locale).c_str())));
    return formatDate(formatter.get(), when, timeZone);
}

std::string formatDatePattern(std::chrono::system_clock::time_point when, std::string_view pattern,
                              std::string_view timeZone)
{
    UErrorCode err = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), int32_t(pattern.size()))), err);
    if (U_FAILURE(err))
        return {};
    return formatDate(&formatter, when, timeZone);
}

} // namespace voxmira::text
