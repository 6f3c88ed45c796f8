#include "app/core/DataFolder.h"

#include "common/Files.h"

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
    const std::filesystem::path probe = folder / "chk.tmp";
    // Created only if it does not exist yet, as the probe must never touch a user's file.
    std::FILE* f = createNewFile(probe);
    if (!f)
        return false;
    std::fclose(f);
    std::error_code ec;
    std::filesystem::remove(probe, ec);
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
    // Joined as paths, so each system's own separator stands between the parts.
    const std::filesystem::path company = userConfigDir / companyName;
    const std::filesystem::path product = company / productName;
    std::filesystem::create_directory(company, ec);
    std::filesystem::create_directory(product, ec);
    return withSeparator(product.string());
}

} // namespace voxmira
