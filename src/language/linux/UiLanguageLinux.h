#pragma once
#include "common/Backend.h"
#include <cstdint>

namespace voxmira {

// The user's interface language as a Windows language identifier, from the locale settings in
// the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), read as desktop programs read them.
std::uint16_t userDefaultUiLanguage();

} // namespace voxmira
