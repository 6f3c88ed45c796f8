#include "web/core/RequestLocale.h"

#include <unicode/uloc.h>

#include <array>

namespace voxmira {

namespace {

struct Parts {
    std::string language, script, country, variant;
};

Parts partsOf(const std::string& id)
{
    Parts p;
    std::array<char, ULOC_FULLNAME_CAPACITY> buf{};
    const auto take = [&](auto getter) -> std::string {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = getter(id.c_str(), buf.data(), static_cast<int32_t>(buf.size()), &err);
        return U_SUCCESS(err) && n > 0 && n < static_cast<int32_t>(buf.size()) ? std::string(buf.data(), n) : std::string();
    };
    p.language = take(uloc_getLanguage);
    p.script = take(uloc_getScript);
    p.country = take(uloc_getCountry);
    p.variant = take(uloc_getVariant);
    return p;
}

} // namespace

std::string RequestLocale(std::string_view posixLocale)
{
    // "ll_CC.codeset@modifier": the code set and the POSIX modifier (euro, latin...) say nothing
    // about language or country.
    std::string_view base = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    std::string id(base);
    if (posixLocale.empty() || id == "C" || id == "POSIX")
        id = "en_US";
    else if (id.empty())
        return "xx";
    // ICU keywords ("de_DE@collation=phonebook") mark a sort order of their own.
    if (posixLocale.find('=') != std::string_view::npos)
        return "xx";
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return "xx";

    const Parts wanted = partsOf(id);
    if (wanted.language.empty() || wanted.country.empty() || !wanted.variant.empty() || !wanted.script.empty())
        return "xx";
    // The locales ICU knows, including the old spellings (zh_CN besides zh_Hans_CN).
    UErrorCode err = U_ZERO_ERROR;
    UEnumeration* all = uloc_openAvailableByType(ULOC_AVAILABLE_WITH_LEGACY_ALIASES, &err);
    if (U_FAILURE(err) || !all)
        return "xx";
    bool found = false;
    while (!found) {
        err = U_ZERO_ERROR;
        const char* name = uenum_next(all, nullptr, &err);
        if (U_FAILURE(err) || !name)
            break;
        const Parts p = partsOf(name);
        found = p.language == wanted.language && p.country == wanted.country && p.variant.empty();
    }
    uenum_close(all);
    return found ? wanted.language + "-" + wanted.country : std::string("xx");
}

} // namespace voxmira
