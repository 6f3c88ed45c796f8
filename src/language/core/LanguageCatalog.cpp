#include "language/core/LanguageCatalog.h"

#include "language/core/LanguageCodeTable.h"
#include "language/core/LanguageFile.h"
#include "language/core/LanguageFolder.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace voxmira {

namespace {

// Only regular files are read: a pipe or a device in their place would block or never end.
bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The whole file, or nullopt when it cannot be opened, read, or is larger than maxSize.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t maxSize)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, std::size_t(in.gcount()));
        if (bytes.size() > maxSize)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

void LanguageCatalog::load(const std::filesystem::path& executableDir, std::uint16_t uiLanguageId,
                           std::string_view languageName)
{
    m_languageFolder = executableDir / "Languages";
    m_languageFiles.clear();
    m_languageFilePath.clear();
    m_languageTable.clear();

    std::error_code ec;
    if (!std::filesystem::is_directory(m_languageFolder, ec))
        return;
    findLanguageFiles(m_languageFolder, m_languageFiles);

    // A name is a language's name ("German"), never a path into another folder.
    if (languageName.find('/') != std::string_view::npos || languageName == "." || languageName == "..")
        return;
    const std::string fileName =
        languageName.empty() ? chooseFileName(uiLanguageId) : std::string(languageName) + ".lang.txt";
    if (fileName.empty())
        return;
    const std::filesystem::path path = m_languageFolder / fileName;
    if (!isRegularFile(path))
        return;

    m_languageFilePath = path;
    std::optional<std::string> bytes = readSmallFile(path, MaxLanguageFileSize);
    if (!bytes)
        throw std::runtime_error("Cannot open file \"" + path.string() + "\"");
    m_languageTable = splitLanguageFileLines(*bytes);
}

std::string LanguageCatalog::chooseFileName(std::uint16_t uiLanguageId) const
{
    const std::filesystem::path table = m_languageFolder / "LanguageCodes.csv";
    if (!isRegularFile(table))
        return {};
    // An unreadable table is the same as an empty one: English, nothing reported.
    const std::optional<std::string> bytes = readSmallFile(table, MaxLanguageCodeTableSize);
    const std::vector<std::string> lines = bytes ? decodeLanguageCodeTable(*bytes) : std::vector<std::string>{};
    const std::string target = languageFileNameForCode(lines, languageCodeText(uiLanguageId));
    return matchLanguageFile(m_languageFiles, target);
}

std::string LanguageCatalog::translate(std::string_view english) const
{
    if (m_languageFilePath.empty())
        return std::string(english);
    return translateFromLines(m_languageTable, english);
}

} // namespace voxmira
