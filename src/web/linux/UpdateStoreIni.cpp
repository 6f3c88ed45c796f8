#include "web/linux/UpdateStoreIni.h"

#include <stdexcept>
#include <system_error>

namespace voxmira {

namespace {
constexpr std::string_view Section = "Settings";
}

UpdateStoreIni::UpdateStoreIni(std::filesystem::path file) : m_ini(std::move(file)) {}

std::filesystem::path UpdateStoreIni::defaultFile(const std::filesystem::path& userConfigDir,
                                                  const std::string& company, const std::string& product)
{
    return userConfigDir / company / product / "update-store.ini";
}

void UpdateStoreIni::open()
{
    const std::filesystem::path folder = m_ini.fileName().parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("Cannot create " + folder.string());
}

std::string UpdateStoreIni::readString(std::string_view name, std::string_view def) const
{
    return m_ini.readString(Section, name, def);
}

int UpdateStoreIni::readInteger(std::string_view name, int def) const
{
    return m_ini.readInteger(Section, name, def);
}

void UpdateStoreIni::writeString(std::string_view name, std::string_view value)
{
    m_ini.writeString(Section, name, value);
}

void UpdateStoreIni::writeInteger(std::string_view name, int value)
{
    m_ini.writeInteger(Section, name, value);
}

} // namespace voxmira
