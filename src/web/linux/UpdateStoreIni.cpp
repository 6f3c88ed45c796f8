/*
 * Keeps named texts and integers in one section of an INI file. The constructor settles whether
 * there is a usable file, and the other methods follow from that: reads hand back the caller's
 * default without one, while opening and writing go through ini(), which throws.
 */
#include "web/linux/UpdateStoreIni.h"

#include <stdexcept>
#include <system_error>

namespace voxmira {

namespace {
constexpr std::string_view Section = "Settings";
}

// Without the user's configuration folder the store has no place: it must never land in
// whatever the working folder happens to be.
UpdateStoreIni::UpdateStoreIni(std::filesystem::path file) : m_file(std::move(file))
{
    if (m_file.is_absolute())
        m_ini.emplace(m_file);
}

std::filesystem::path UpdateStoreIni::defaultFile(const std::filesystem::path& userConfigDir,
                                                  const std::string& company, const std::string& product)
{
    // An empty folder would leave a relative path made of company and product; the empty result
    // makes the constructor create no IniFile.
    if (userConfigDir.empty())
        return {};
    return userConfigDir / company / product / "update-store.ini";
}

IniFile& UpdateStoreIni::ini()
{
    if (!m_ini)
        throw std::runtime_error("No folder for the update settings");
    return *m_ini;
}

void UpdateStoreIni::open()
{
    const std::filesystem::path folder = ini().fileName().parent_path();
    std::error_code ec;
    // A folder that already exists is no error. The error_code overloads report failures through
    // ec, so both checks end in the same exception.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("Cannot create " + folder.string());
}

std::string UpdateStoreIni::readString(std::string_view name, std::string_view def) const
{
    return m_ini ? m_ini->readString(Section, name, def) : std::string(def);
}

int UpdateStoreIni::readInteger(std::string_view name, int def) const
{
    return m_ini ? m_ini->readInteger(Section, name, def) : def;
}

void UpdateStoreIni::writeString(std::string_view name, std::string_view value)
{
    ini().writeString(Section, name, value);
}

void UpdateStoreIni::writeInteger(std::string_view name, int value)
{
    ini().writeInteger(Section, name, value);
}

} // namespace voxmira
