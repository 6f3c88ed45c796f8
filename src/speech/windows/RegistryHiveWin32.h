#pragma once
#include "common/Backend.h"
// The system registry as a RegistryHive: HKEY_LOCAL_MACHINE by default, in the process's default
// registry view. Names are UTF-8 here and UTF-16 in the registry.
#include "speech/core/RegistryHive.h"

#include <windows.h>

namespace voxmira {

class RegistryHiveWin32 : public RegistryHive {
public:
    // Paths are taken below root\base (base empty: the root itself); a leading backslash is
    // allowed. Tests give a base of their own.
    explicit RegistryHiveWin32(HKEY root = HKEY_LOCAL_MACHINE, std::wstring base = {});

    std::unique_ptr<RegistryKey> openForReading(std::string_view path) override;  // KEY_READ
    std::unique_ptr<RegistryKey> openOrCreate(std::string_view path) override;    // KEY_ALL_ACCESS

private:
    std::optional<std::wstring> fullPath(std::string_view path) const;

    HKEY m_root;
    std::wstring m_base;
};

} // namespace voxmira
