#pragma once
// The program's version block. There is no version resource on this platform: the block is
// compiled in from the build's project version and names, so it cannot be missing or unreadable.
#include <cstdint>
#include <string>

namespace voxmira {

struct TEXEVersionData {
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTrademarks;
    std::string OriginalFileName;
    std::string ProductName;
    std::string ProductVersion;
    std::string Comments;
    std::string PrivateBuild;
    std::string SpecialBuild;
};

TEXEVersionData ReadVersionData();

// The most significant 32 bits of the fixed file version: major << 16 | minor.
std::uint32_t fileVersionMS();

// "%d.%d" of the upper and lower 16 bits of the version's most significant word.
std::string formatVersionText(std::uint32_t versionMS);

} // namespace voxmira
