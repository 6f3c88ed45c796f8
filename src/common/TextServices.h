#pragma once
// What the pure libraries need from the system's Unicode, locale and charset data, and only that.
// Two implementations, one linked into each build: ICU's (TextServicesIcu.cpp, Linux) and the
// Windows API's (TextServicesWin32.cpp). They answer the same questions from different data, so
// a few answers differ; the tests name those per implementation.
#include <string_view>

namespace voxmira::text {

enum class Implementation { Icu, Win32 };
Implementation implementation();

// Names compared without regard to case. ICU folds case fully ("Straße" is "STRASSE"); Windows
// compares the upper-case forms unit by unit, as it does for its own file and registry names,
// so there "ß" matches only itself.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b);

} // namespace voxmira::text
