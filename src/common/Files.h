#pragma once
// Opening files by std::filesystem path. On Windows a path is wide and the C runtime's fopen
// takes narrow names in the ANSI code page, so a name outside it would not open; these go
// through the wide calls there.
#include <cstdio>
#include <filesystem>

namespace voxmira {

// std::fopen with a path; errno tells why it failed.
std::FILE* openFile(const std::filesystem::path& file, const char* mode);

// A new file opened for binary writing, or nullptr with errno EEXIST when the name is taken
// (any file there is left as it was). Exclusive even where the C runtime ignores fopen's "x"
// (Wine's and the older Windows runtimes).
std::FILE* createNewFile(const std::filesystem::path& file);

} // namespace voxmira
