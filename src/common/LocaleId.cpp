/*
 * Splits a locale id at "_" or "-", sorts the parts into four fields by length and kind of
 * character, and writes them back with "_". Parsing moves one index forward through the parts, so
 * a script counts only right after the first part and a region only after that; what fits neither
 * falls into the variant. Bad input raises no error, it only leaves fields empty. Letter tests and
 * case changes cover ASCII alone and do not depend on the C locale.
 */
#include "common/LocaleId.h"

#include <vector>

namespace voxmira {

namespace {

bool allOf(std::string_view s, bool (*test)(char))
{
    for (char c : s)
        if (!test(c))
            return false;
    return !s.empty();
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

} // namespace

std::string LocaleId::join() const
{
    std::string id = language;
    if (!script.empty())
        id += '_' + script;
    if (!region.empty())
        id += '_' + region;
    // With a single "_", a two-letter variant without a region would be parsed back as the region.
    if (!variant.empty())
        id += (region.empty() ? "__" : "_") + variant;
    return id;
}

LocaleId parseLocaleId(std::string_view id)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = id.find_first_of("_-", start);
        // An empty id still gives one empty part, so parts[0] below exists.
        parts.push_back(id.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }

    LocaleId out;
    std::size_t k = 0;
    if (parts[0].size() >= 2 && parts[0].size() <= 8 && allOf(parts[0], isLetter))
        for (char c : parts[0])
            out.language += lower(c);
    // The first part is used up even when it was rejected as a language: "x_DE" gives only the
    // region "DE".
    ++k;
    if (k < parts.size() && parts[k].size() == 4 && allOf(parts[k], isLetter)) {
        for (char c : parts[k])
            out.script += out.script.empty() ? upper(c) : lower(c);
        ++k;
    }
    if (k < parts.size()
        && ((parts[k].size() == 2 && allOf(parts[k], isLetter)) || (parts[k].size() == 3 && allOf(parts[k], isDigit)))) {
        for (char c : parts[k])
            out.region += upper(c);
        ++k;
    }
    // "de__POSIX": an empty region part before a variant.
    if (out.region.empty() && k + 1 < parts.size() && parts[k].empty())
        ++k;
    // Empty parts leave no doubled separator: "de_DE_a__b" gives the variant "A_B".
    for (; k < parts.size(); ++k) {
        if (parts[k].empty())
            continue;
        if (!out.variant.empty())
            out.variant += '_';
        for (char c : parts[k])
            out.variant += upper(c);
    }
    return out;
}

} // namespace voxmira
