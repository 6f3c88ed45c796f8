#include "app/core/DataFolder.h"

#include <cstdio>
#include <system_error>

namespace voxmira {

namespace {
std::string withSeparator(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}
} // namespace

bool IsFolderWritable(const std::filesystem::path& folder)
{
    const std::string probe = withSeparator(folder.string()) + "chk.tmp";
    // "x": create only if it does not exist yet, as the probe must never touch a user's file.
    std::FILE* f = std::fopen(probe.c_str(), "wbx");
    if (!f)
        return false;
    std::fclose(f);
    std::remove(probe.c_str());
    return true;
}

std::string chooseDataFolder(const std::filesystem::path& executableDir,
                             const std::filesystem::path& userConfigDir,
                             const std::string& companyName, const std::string& productName)
{
    if (IsFolderWritable(executableDir))
        return withSeparator(executableDir.string());
    // Failures are not looked at here: the first settings write reports them.
    // The configuration folder itself may not exist yet for a new user account.
    std::error_code ec;
    if (!userConfigDir.empty())
        std::filesystem::create_directories(userConfigDir, ec);
    const std::string company = userConfigDir.string() + "/" + companyName;
    const std::string product = company + "/" + productName;
    std::filesystem::create_directory(company, ec);
    std::filesystem::create_directory(product, ec);
    return product + "/";
}

} // namespace voxmira
