#pragma once
// The translations of one run: the language file chosen by the user's interface language and
// the text lookup over its lines.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

class LanguageCatalog {
public:
    // Chooses and reads the language file: with an empty languageName, the file that
    // "LanguageCodes.csv" names for uiLanguageId; otherwise the file languageName + ".lang.txt".
    // Both live in the folder "Languages" in executableDir. A missing folder, table, table line
    // or file leaves no language loaded, silently. Throws std::runtime_error when the chosen
    // file cannot be read; the path is then set and the table empty, so every lookup gives
    // English.
    void load(const std::filesystem::path& executableDir, std::uint16_t uiLanguageId,
              std::string_view languageName = {});

    // The translation of english, or english itself when no language is loaded, no line has
    // the key, or the first line with the key has nothing behind it.
    std::string translate(std::string_view english) const;

    const std::filesystem::path& languageFolder() const { return m_languageFolder; }
    const std::vector<std::string>& languageFiles() const { return m_languageFiles; }
    // Empty when no language is loaded.
    const std::filesystem::path& languageFilePath() const { return m_languageFilePath; }
    const std::vector<std::string>& languageTable() const { return m_languageTable; }

private:
    std::string chooseFileName(std::uint16_t uiLanguageId) const;

    std::filesystem::path m_languageFolder;
    std::vector<std::string> m_languageFiles;
    std::filesystem::path m_languageFilePath;
    std::vector<std::string> m_languageTable;
};

} // namespace voxmira
