/*
 * Fills the version block from constants, joining the four version numbers at compile time as
 * adjacent string literals. The packed number and the text made from it carry only major and
 * minor.
 */
#include "app/core/VersionData.h"

#include <cstdio>

namespace voxmira {

// The second macro makes the preprocessor expand the argument first; with # alone the text would
// be the macro's name.
#define VOXMIRA_STR2(x) #x
#define VOXMIRA_STR(x) VOXMIRA_STR2(x)

TEXEVersionData ReadVersionData()
{
    TEXEVersionData d;
    d.CompanyName = "MIRTANE";
    d.FileDescription = "Voxmira";
    d.FileVersion = VOXMIRA_STR(VOXMIRA_VERSION_MAJOR) "." VOXMIRA_STR(VOXMIRA_VERSION_MINOR) "." VOXMIRA_STR(
        VOXMIRA_VERSION_PATCH) "." VOXMIRA_STR(VOXMIRA_VERSION_TWEAK);
    d.InternalName = "voxmira";
    d.LegalCopyright = "Copyright (C) MIRTANE";
    d.OriginalFileName = "voxmira";
    d.ProductName = "Voxmira";
    d.ProductVersion = d.FileVersion;
    return d;
}

std::uint32_t fileVersionMS()
{
    return (std::uint32_t(VOXMIRA_VERSION_MAJOR) << 16) | std::uint32_t(VOXMIRA_VERSION_MINOR);
}

std::string formatVersionText(std::uint32_t versionMS)
{
    char buf[32];
    // 0x00020005 gives "2.5".
    std::snprintf(buf, sizeof buf, "%u.%u", unsigned(versionMS >> 16), unsigned(versionMS & 0xFFFFu));
    return buf;
}

} // namespace voxmira
