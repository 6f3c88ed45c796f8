#pragma once
#include "common/Backend.h"

namespace voxmira {

// Whether the program runs with administrator rights (on Linux: as root).
bool isAdministrator();

} // namespace voxmira
