#include "common/TextServices.h"

#include "common/LocaleId.h"

#include <windows.h>

#include <string>

namespace voxmira::text {

namespace {

const wchar_t* wide(std::u16string_view s) { return reinterpret_cast<const wchar_t*>(s.data()); }

} // namespace

Implementation implementation() { return Implementation::Win32; }

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return CompareStringOrdinal(wide(a), static_cast<int>(a.size()), wide(b), static_cast<int>(b.size()), TRUE)
           == CSTR_EQUAL;
}

namespace {

// "sr_Latn_RS" as Windows spells a locale name: "sr-Latn-RS".
std::wstring localeName(std::string_view localeId)
{
    std::wstring name;
    for (char c : localeId) {
        if (c == '_' || c == '-') {
            if (!name.empty() && name.back() != L'-')
                name += L'-';
        } else {
            name += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
    }
    return name;
}

std::string narrow(const wchar_t* s)
{
    std::string out;
    for (; *s; ++s)
        out += static_cast<char>(*s < 0x80 ? *s : '?');
    return out;
}

// The name Windows would use for a locale it does not know exactly: the likely script and
// region filled in ("de" is "de-DE", "sr-RS" is "sr-Latn-RS"); empty when it knows nothing.
std::wstring resolved(const std::wstring& name)
{
    wchar_t buffer[LOCALE_NAME_MAX_LENGTH] = {};
    if (ResolveLocaleName(name.c_str(), buffer, LOCALE_NAME_MAX_LENGTH) <= 1)
        return {};
    return buffer;
}

// A language identifier with a region: not a neutral one, nor one of the placeholders Windows
// gives locales that have no identifier of their own ("de-BE" is LOCALE_CUSTOM_UNSPECIFIED).
std::optional<std::uint16_t> regionalId(const std::wstring& name)
{
    const LCID lcid = LocaleNameToLCID(name.c_str(), 0);
    const auto id = static_cast<LANGID>(LANGIDFROMLCID(lcid));
    if (id == 0 || id == LOCALE_CUSTOM_DEFAULT || id == LOCALE_CUSTOM_UNSPECIFIED || id == LOCALE_CUSTOM_UI_DEFAULT
        || SUBLANGID(id) == SUBLANG_NEUTRAL)
        return std::nullopt;
    return id;
}

} // namespace

std::optional<std::uint16_t> regionalLanguageId(std::string_view localeId)
{
    const std::wstring name = localeName(localeId);
    if (name.empty())
        return std::nullopt;
    if (std::optional<std::uint16_t> id = regionalId(name))
        return id;
    // Windows knows some locales only with their script ("sr-Latn-RS", not "sr-RS") and some
    // script spellings not at all ("de-Latn-DE"); the resolved name is one it knows. It must
    // still be the language asked for: an unknown region resolves to another one.
    const std::wstring full = resolved(name);
    if (full.empty() || full == name)
        return std::nullopt;
    const LocaleId asked = parseLocaleId(localeId), got = parseLocaleId(narrow(full.c_str()));
    if (got.language != asked.language || (!asked.region.empty() && got.region != asked.region))
        return std::nullopt;
    return regionalId(full);
}

} // namespace voxmira::text
