#include "web/core/RequestLocale.h"

#include "common/LocaleId.h"
#include "common/TextServices.h"

namespace voxmira {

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
    // Keywords ("de_DE@collation=phonebook") mark a sort order of their own.
    if (posixLocale.find('=') != std::string_view::npos)
        return "xx";
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return "xx";

    const LocaleId wanted = parseLocaleId(id);
    if (wanted.language.empty() || wanted.region.empty() || !wanted.variant.empty() || !wanted.script.empty())
        return "xx";
    return text::isKnownLocale(wanted.language, wanted.region) ? wanted.language + "-" + wanted.region
                                                                : std::string("xx");
}

} // namespace voxmira
