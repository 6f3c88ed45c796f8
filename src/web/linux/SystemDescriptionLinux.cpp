/*
 * Builds two texts about the running Linux system: a description from os-release and uname, and
 * the locale name the environment sets. Each source has a fallback, so a missing file, a failed
 * uname call or an unset variable raises no error here.
 */
#include "web/linux/SystemDescriptionLinux.h"

#include "web/core/OsDescription.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

namespace voxmira {

namespace {

std::string readSmallFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text(64 * 1024, '\0');
    // A file shorter than the buffer sets the stream's fail state, yet gcount still holds the
    // bytes read; anything past 64 KiB is dropped.
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

} // namespace

std::string osDescriptionLinux()
{
    OsVersionInfo info;
    utsname u{};
    const bool haveUname = ::uname(&u) == 0;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        info.productName = osReleaseName(readSmallFile(path));
        if (!info.productName.empty())
            break;
    }
    if (info.productName.empty())
        info.productName = haveUname ? u.sysname : "Linux";
    if (haveUname) {
        parseKernelRelease(u.release, info.major, info.minor, info.build);
        info.is64Bit = isMachine64Bit(u.machine);
    } else {
        info.is64Bit = sizeof(void*) == 8;
    }
    return FormatOsDescription(info);
}

std::string userFormatsLocaleLinux()
{
    // An empty variable counts as unset: LC_ALL="" with LC_TIME=de_DE.UTF-8 yields de_DE.UTF-8.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

} // namespace voxmira
