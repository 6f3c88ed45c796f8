#pragma once
// The "Languages" folder beside the executable and the files in it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// True for names that end in "lang.txt", letter case aside ("German.lang.txt", "Germanlang.txt",
// "GERMAN.LANG.TXT").
bool isLanguageFileName(std::string_view name);

// Appends to files the names of the entries of folder that are language files by name and are
// not folders, in the order the file system lists them. A missing or unreadable folder adds
// nothing.
void findLanguageFiles(const std::filesystem::path& folder, std::vector<std::string>& files);

// The first of files whose name equals target, letters A to Z compared without regard to case;
// empty text when none does.
std::string matchLanguageFile(const std::vector<std::string>& files, std::string_view target);

} // namespace voxmira
