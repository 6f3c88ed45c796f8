# Cross-builds the Windows set (pure libraries, Windows backends, their tests) with Debian's
# mingw-w64. The posix threading flavour: the win32 one has no std::thread. Linked statically,
# so that the programs run under Wine (and on Windows) without the compiler's DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VOXMIRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VOXMIRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOXMIRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VOXMIRA_MINGW_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries built for Windows by scripts/windows-deps (PCRE2) live under this prefix.
set(VOXMIRA_WINDOWS_DEPS "" CACHE PATH "Prefix of the libraries cross-built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${VOXMIRA_MINGW_TRIPLE} ${VOXMIRA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs under Wine (Debian's wine64 keeps its loader out of PATH).
find_program(VOXMIRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VOXMIRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOXMIRA_WINE})
endif()
