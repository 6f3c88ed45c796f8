#pragma once
#include "common/Backend.h"
// The update store as an INI file of its own, "update-store.ini" in MIRTANE/Voxmira/ under the
// user's configuration folder (section "Settings"), whatever folder the settings file is in: it
// belongs to the user, not to a portable copy, and Reset to Defaults leaves it alone.
#include "common/IniFile.h"
#include "web/core/UpdateStore.h"

#include <filesystem>
#include <optional>

namespace voxmira {

class UpdateStoreIni : public UpdateStore {
public:
    explicit UpdateStoreIni(std::filesystem::path file);
    // <userConfigDir>/<company>/<product>/update-store.ini; empty without a configuration folder.
    // A store whose file is not an absolute path reads only defaults and refuses to be opened
    // or written.
    static std::filesystem::path defaultFile(const std::filesystem::path& userConfigDir, const std::string& company,
                                             const std::string& product);
    const std::filesystem::path& fileName() const { return m_file; }

    // Creates the file's folder; throws when it cannot.
    void open() override;
    std::string readString(std::string_view name, std::string_view def) const override;
    int readInteger(std::string_view name, int def) const override;
    void writeString(std::string_view name, std::string_view value) override;
    void writeInteger(std::string_view name, int value) override;

private:
    IniFile& ini();  // throws without a usable file
    std::filesystem::path m_file;
    std::optional<IniFile> m_ini;  // none when the file is not an absolute path
};

} // namespace voxmira
