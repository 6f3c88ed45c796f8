#pragma once
#include "common/Backend.h"
#include <cstdint>

namespace voxmira {

// The user's interface language as the system gives it (GetUserDefaultUILanguage).
std::uint16_t userDefaultUiLanguage();

} // namespace voxmira
