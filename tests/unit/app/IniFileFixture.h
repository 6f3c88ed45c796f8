#pragma once
// What the settings file's tests share: a temporary folder with the file's path, and the file's
// bytes.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

namespace fs = std::filesystem;
inline constexpr std::string_view kDefault = "<default>";

inline std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

inline std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// UTF-16LE bytes with the byte-order mark, as a UTF-16 settings file holds them.
inline std::string utf16leFile(std::u16string_view text)
{
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

class TempDirTest : public ::testing::Test {
protected:
    voxmira::test::TempFolder m_folder{"voxmira-ini"};
    fs::path m_dir = m_folder.path();
    fs::path m_file = m_dir / "settings.ini";
};

} // namespace voxmira
