#pragma once
#include "common/Backend.h"
// What the update request says about the system it runs on.
#include <string>

namespace voxmira {

// "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)": the name from
// os-release (else the kernel's name), the kernel's version numbers and the machine's bitness.
std::string osDescriptionLinux();

// The POSIX locale name of the user's regional formats: LC_ALL, else LC_TIME, else LANG;
// empty when none is set.
std::string userFormatsLocaleLinux();

} // namespace voxmira
