#include "common/TextServices.h"

#include "common/LocaleId.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <array>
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

} // namespace voxmira::text
