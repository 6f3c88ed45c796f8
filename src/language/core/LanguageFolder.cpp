/*
 * Collects the names of language files in a folder and picks one of them by name. Both steps share
 * one comparison that ignores ASCII case, and file system errors end the listing instead of
 * throwing.
 */
#include "language/core/LanguageFolder.h"

#include <system_error>

namespace voxmira {

namespace {

// Bytes outside A to Z stay as they are, whatever the C locale, so UTF-8 names are not damaged but
// "Ä" and "ä" differ.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool isLanguageFileName(std::string_view name)
{
    constexpr std::string_view ending = "lang.txt";
    return name.size() >= ending.size() && equalsIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending);
}

void findLanguageFiles(const std::filesystem::path& folder, std::vector<std::string>& files)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (const std::filesystem::directory_iterator end; it != end;) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // is_directory follows links: a link to a folder is a folder too.
        if (isLanguageFileName(name) && !it->is_directory(typeError))
            files.push_back(name);
        // The error_code form is used because ++ would throw; after an error the names found so
        // far stay in files.
        it.increment(ec);
        if (ec)
            break;
    }
}

std::string matchLanguageFile(const std::vector<std::string>& files, std::string_view target)
{
    for (const std::string& name : files) {
        // The listed spelling is returned, not target's, because a case-sensitive file system
        // opens the file only under its own name.
        if (equalsIgnoringAsciiCase(name, target))
            return name;
    }
    return {};
}

} // namespace voxmira
