#pragma once
// The "local=" value of the update request: the user's locale as "language-COUNTRY".
#include <string>
#include <string_view>

namespace voxmira {

// For a POSIX locale name ("de_DE.UTF-8", "pt_BR@euro"; the code set and modifier are ignored):
// the ISO 639 language and ISO 3166 country joined by "-" ("de-DE") when that pair is one of the
// locales the system knows (common/TextServices.h); "xx" when it is not, when the name has no country or carries keywords such
// as another collation, or when anything fails. An empty name, "C" and "POSIX" stand for no
// locale at all and give en-US.
std::string RequestLocale(std::string_view posixLocale);

} // namespace voxmira
