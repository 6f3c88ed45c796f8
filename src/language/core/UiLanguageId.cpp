/*
 * Works out a Windows language identifier in two steps: environment variables give a locale name,
 * and the name is taken apart and looked up. The environment comes in as a function, so the rules
 * do not depend on where the variables are stored. In the second step each part that cannot be
 * used is dropped or leads to a broader lookup, and English (United States) is the last resort.
 */
#include "language/core/UiLanguageId.h"

#include "common/LocaleId.h"
#include "common/TextServices.h"

#include <cctype>

namespace voxmira {

namespace {

std::string firstNonEmpty(const EnvironmentLookup& environment, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        // A variable set to empty text counts as unset, so an empty LC_ALL still lets LANG decide.
        if (std::optional<std::string> value = environment(name); value && !value->empty())
            return *value;
    }
    return {};
}

// Empty text passes, so a caller that needs a name has to test for emptiness itself.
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
            // Empty entries are skipped: in ":de:en" the first has start and end at 0, the next
            // runs from 1 to 3 and gives "de".
            if (end > start)
                return list->substr(start, end - start);
            start = end + 1;
        }
    }
    return locale;
}

std::uint16_t windowsLanguageIdForLocale(std::string_view locale)
{
    // Locale names are short; a long one is not a locale name, and the systems' ids have a fixed size.
    if (locale.empty() || isCLocale(locale) || locale.size() > 64)
        return EnglishUnitedStates;

    std::string_view modifier;
    // The modifier has to be taken before the cut at the dot: in "sr_RS.UTF-8@latin" that cut
    // removes everything from ".UTF-8" on, "@latin" included.
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);  // the character set says nothing about the language
    std::string name(locale);
    // Language tags join their parts with hyphens, so "de-DE" becomes "de_DE" and both spellings
    // take the same path.
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    if (name.empty() || !isIdentifierText(name))
        return EnglishUnitedStates;
    // A malformed modifier is only ignored, since the language can still be found without it; a
    // malformed name has already ended in English.
    if (!isIdentifierText(modifier))
        modifier = {};

    LocaleId parts = parseLocaleId(name);
    if (parts.language.empty())
        return EnglishUnitedStates;

    // POSIX modifiers: a script, the currency marker "euro" (meaningless here), or a variant.
    static constexpr std::pair<std::string_view, const char*> scripts[] = {
        {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}, {"arabic", "Arab"}};
    bool scriptModifier = false;
    for (const auto& [posixName, script] : scripts) {
        if (modifier == posixName) {
            parts.script = script;
            scriptModifier = true;
        }
    }
    // A variant already in the name wins over one from the modifier.
    if (!scriptModifier && !modifier.empty() && modifier != "euro" && parts.variant.empty())
        parts.variant = upper(std::string(modifier));

    if (std::optional<std::uint16_t> id = text::regionalLanguageId(parts.join()))
        return *id;
    // A region with no identifier for this language ("de_BE"): the language's own region.
    LocaleId language;
    // Region and variant are left out, but the script is kept, so that a request such as "@latin"
    // is not lost along with the region.
    language.language = parts.language;
    language.script = parts.script;
    if (std::optional<std::uint16_t> id = text::regionalLanguageId(language.join()))
        return *id;
    return EnglishUnitedStates;
}

} // namespace voxmira
