/*
 * Opens files by path and makes new ones exclusively, with one implementation for Windows and one
 * for other systems. Callers get a plain stream that they must close.
 */
#include "common/Files.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace voxmira {

#ifdef _WIN32

std::FILE* openFile(const std::filesystem::path& file, const char* mode)
{
    // Widening char by char is enough because mode strings are ASCII.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(file.c_str(), wideMode.c_str());
}

std::FILE* createNewFile(const std::filesystem::path& file)
{
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Mapped to errno values because callers decide by errno, as replaceFile in IniFile.cpp
        // does when it retries on EEXIST.
        const DWORD error = GetLastError();
        errno = (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? EEXIST
                : (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? ENOENT
                                                                                    : EACCES;
        return nullptr;
    }
    // The descriptor takes over the handle, and the stream the descriptor.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    // Until the descriptor exists the handle must be closed by itself; afterwards closing the
    // descriptor closes both.
    if (fd == -1) {
        CloseHandle(h);
        errno = EACCES;
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "wb");
    if (!f)
        _close(fd);
    return f;
}

#else

std::FILE* openFile(const std::filesystem::path& file, const char* mode)
{
    return std::fopen(file.c_str(), mode);
}

std::FILE* createNewFile(const std::filesystem::path& file)
{
    return std::fopen(file.c_str(), "wbx");
}

#endif

} // namespace voxmira
