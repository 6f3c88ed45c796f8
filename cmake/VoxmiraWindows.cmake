# The Windows set, cross-built with cmake/mingw-w64-x86_64.cmake and tested under Wine: every
# subsystem's pure library, the Windows backends (src/<subsystem>/windows, libraries
# <subsystem>_windows) and their tests. The windows themselves need Qt for Windows, which this
# build does not have.
find_package(Threads REQUIRED)

# Subsystems whose pure library does not build for Windows yet.
set(VOXMIRA_WINDOWS_PENDING)

if(NOT "common" IN_LIST VOXMIRA_WINDOWS_PENDING)
  add_subdirectory(src/common)
endif()
foreach(sub IN LISTS VOXMIRA_SUBSYSTEMS)
  if(NOT sub IN_LIST VOXMIRA_WINDOWS_PENDING AND EXISTS ${CMAKE_SOURCE_DIR}/src/${sub}/core/CMakeLists.txt)
    add_subdirectory(src/${sub}/core)
  endif()
endforeach()
# What every Windows backend shares: the Unicode API at Windows 10's level, and the UTF-8/UTF-16
# helpers of src/windows.
add_library(windows_platform INTERFACE)
target_include_directories(windows_platform INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(windows_platform INTERFACE common)
target_compile_definitions(windows_platform INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
foreach(sub IN LISTS VOXMIRA_SUBSYSTEMS)
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/${sub}/windows/CMakeLists.txt)
    add_subdirectory(src/${sub}/windows)
  endif()
endforeach()

if(VOXMIRA_TESTS)
  add_subdirectory(tests/windows)
endif()
