#include "language/core/UiLanguageId.h"

#include <unicode/uloc.h>

#include <array>
#include <cctype>
#include <vector>

namespace voxmira {

namespace {

std::string firstNonEmpty(const EnvironmentLookup& environment, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (std::optional<std::string> value = environment(name); value && !value->empty())
            return *value;
    }
    return {};
}

struct LocaleParts {
    std::string language, script, region, variant;
};

// Language, script, region and variant of an ICU locale id; nullopt when ICU cannot read it.
std::optional<LocaleParts> partsOf(const std::string& id)
{
    std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
    LocaleParts parts;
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

std::string join(const LocaleParts& p)
{
    std::string id = p.language;
    if (!p.script.empty())
        id += '_' + p.script;
    if (!p.region.empty())
        id += '_' + p.region;
    if (!p.variant.empty())
        id += (p.region.empty() ? "__" : "_") + p.variant;
    return id;
}

std::optional<LocaleParts> withLikelySubtags(const LocaleParts& parts)
{
    std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(join(parts).c_str(), buffer.data(), int32_t(buffer.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    return partsOf(buffer.data());
}

// ICU answers an id it has no exact identifier for with the language-neutral one (7 for "de");
// neutral identifiers have no region, and no line of the code table names one.
std::optional<std::uint16_t> regionalLanguageId(const std::string& id)
{
    const uint32_t lcid = uloc_getLCID(id.c_str());
    if (lcid == 0)
        return std::nullopt;
    std::array<char, ULOC_FULLNAME_CAPACITY> name{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(lcid, name.data(), int32_t(name.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    std::optional<LocaleParts> parts = partsOf(name.data());
    if (!parts || parts->region.empty())
        return std::nullopt;
    return static_cast<std::uint16_t>(lcid & 0xFFFF);
}

// The identifier of a maximized locale: ICU's table has some entries with the script
// ("sr_Latn_RS") and most without it ("de_DE"), some with a variant ("ca_ES_VALENCIA").
std::optional<std::uint16_t> regionalLanguageIdOf(const LocaleParts& full)
{
    LocaleParts noScript = full;
    noScript.script.clear();
    LocaleParts noVariant = full;
    noVariant.variant.clear();
    LocaleParts bare = noScript;
    bare.variant.clear();
    for (const LocaleParts& candidate : {full, noScript, noVariant, bare}) {
        if (std::optional<std::uint16_t> id = regionalLanguageId(join(candidate)))
            return id;
    }
    return std::nullopt;
}

bool isIdentifierText(std::string_view s)
{
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

bool isCLocale(std::string_view locale)
{
    return locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
}

std::string messagesLocaleName(const EnvironmentLookup& environment)
{
    std::string locale = firstNonEmpty(environment, {"LC_ALL", "LC_MESSAGES", "LANG"});
    if (locale.empty() || isCLocale(locale))
        return "C";
    if (std::optional<std::string> list = environment("LANGUAGE")) {
        std::size_t start = 0;
        while (start <= list->size()) {
            std::size_t end = list->find(':', start);
            if (end == std::string::npos)
                end = list->size();
            if (end > start)
                return list->substr(start, end - start);
            start = end + 1;
        }
    }
    return locale;
}

std::uint16_t windowsLanguageIdForLocale(std::string_view locale)
{
    // Locale names are short; a long one is not a locale name and ICU's ids have a fixed size.
    if (locale.empty() || isCLocale(locale) || locale.size() > 64)
        return EnglishUnitedStates;

    std::string_view modifier;
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);  // the character set says nothing about the language
    std::string name(locale);
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    if (name.empty() || !isIdentifierText(name))
        return EnglishUnitedStates;
    if (!isIdentifierText(modifier))
        modifier = {};

    std::array<char, ULOC_FULLNAME_CAPACITY> canonical{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(name.c_str(), canonical.data(), int32_t(canonical.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return EnglishUnitedStates;
    std::optional<LocaleParts> parts = partsOf(canonical.data());
    if (!parts || parts->language.empty())
        return EnglishUnitedStates;

    // POSIX modifiers: a script, the currency marker "euro" (meaningless here), or a variant.
    static constexpr std::pair<std::string_view, const char*> scripts[] = {
        {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}, {"arabic", "Arab"}};
    bool scriptModifier = false;
    for (const auto& [posixName, script] : scripts) {
        if (modifier == posixName) {
            parts->script = script;
            scriptModifier = true;
        }
    }
    if (!scriptModifier && !modifier.empty() && modifier != "euro" && parts->variant.empty())
        parts->variant = upper(std::string(modifier));

    if (std::optional<LocaleParts> full = withLikelySubtags(*parts)) {
        if (std::optional<std::uint16_t> id = regionalLanguageIdOf(*full))
            return *id;
    }
    // A region with no identifier for this language ("de_BE"): the language's own region.
    LocaleParts language;
    language.language = parts->language;
    language.script = parts->script;
    if (std::optional<LocaleParts> full = withLikelySubtags(language)) {
        if (std::optional<std::uint16_t> id = regionalLanguageIdOf(*full))
            return *id;
    }
    return EnglishUnitedStates;
}

} // namespace voxmira
