#pragma once
// The "os=" value of the update request: the system's name, version, build and bitness.
#include <string>
#include <string_view>

namespace voxmira {

struct OsVersionInfo {
    std::string productName;  // e.g. "Debian GNU/Linux 12 (bookworm)"
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    unsigned servicePack = 0;  // 0: none
    bool is64Bit = false;
};

// "<name> (Version <major>.<minor>, Build <build>, <32|64>-bit Edition)", with
// " Service Pack <n>" after the name when there is one.
std::string FormatOsDescription(const OsVersionInfo& info);

// The system's name from the text of an os-release file: PRETTY_NAME, else NAME with VERSION,
// else empty. Values may be quoted; escapes inside double quotes are undone.
std::string osReleaseName(std::string_view osRelease);

// The leading "major.minor.patch" numbers of a kernel release text ("6.1.0-18-amd64" gives
// 6, 1, 0); missing or unreadable parts are 0.
void parseKernelRelease(std::string_view release, unsigned& major, unsigned& minor, unsigned& build);

// Whether a machine name (uname's "x86_64", "aarch64", "i686"...) is a 64-bit architecture.
bool isMachine64Bit(std::string_view machine);

} // namespace voxmira
