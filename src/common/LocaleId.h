#pragma once
// The parts of a locale id as POSIX locale names and language tags write it:
// language[_Script][_REGION][_VARIANT...], with "_" or "-" between the parts.
#include <string>
#include <string_view>

namespace voxmira {

struct LocaleId {
    std::string language;  // lower case; empty when the first part is not 2 to 8 letters
    std::string script;    // four letters, title case
    std::string region;    // two letters upper case, or three digits
    std::string variant;   // the rest, upper case, parts joined by "_"

    // language_Script_REGION_VARIANT without the empty parts ("de__POSIX" keeps a variant
    // without region apart from a region).
    std::string join() const;
};

LocaleId parseLocaleId(std::string_view id);

} // namespace voxmira
