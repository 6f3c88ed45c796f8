#pragma once
#include <filesystem>
#include <string>

namespace voxmira {

// True when a new probe file "chk.tmp" can be created in the folder. The probe is created
// exclusively, so a "chk.tmp" already there means "not writable", and it is gone afterwards.
bool IsFolderWritable(const std::filesystem::path& folder);

// The folder of the settings file, always ending with a separator: the executable's folder
// when it is writable (portable use), else <userConfigDir>/<company>/<product>/, created here.
std::string chooseDataFolder(const std::filesystem::path& executableDir,
                             const std::filesystem::path& userConfigDir,
                             const std::string& companyName, const std::string& productName);

} // namespace voxmira
