#pragma once
// "settings.ini": an IniFile whose one section is "Settings".
#include "common/IniFile.h"

namespace voxmira {

class SettingsFile {
public:
    static constexpr std::string_view Section = "Settings";

    explicit SettingsFile(std::filesystem::path file) : m_ini(std::move(file)) {}
    const std::filesystem::path& fileName() const { return m_ini.fileName(); }

    std::string readString(std::string_view key, std::string_view def) const { return m_ini.readString(Section, key, def); }
    int readInteger(std::string_view key, int def) const { return m_ini.readInteger(Section, key, def); }
    bool valueExists(std::string_view key) const { return m_ini.valueExists(Section, key); }
    void writeString(std::string_view key, std::string_view value) { m_ini.writeString(Section, key, value); }
    void writeInteger(std::string_view key, int value) { m_ini.writeInteger(Section, key, value); }

private:
    IniFile m_ini;
};

} // namespace voxmira
