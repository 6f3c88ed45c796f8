// The auto-run value in the user's Run key, written, read and removed through the real registry.
#include "app/windows/AutoRunEntryRegistry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

using namespace voxmira;

namespace {

const std::string Name = "MIRTANE - Voxmira (contract test)";
const wchar_t* const WideName = L"MIRTANE - Voxmira (contract test)";

struct RawValue {
    DWORD type = 0;
    std::wstring data;  // as stored, terminator included
};

std::optional<RawValue> rawValue(const wchar_t* name)
{
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, AutoRunEntryRegistry::RunKey, 0, KEY_QUERY_VALUE, &run) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue v;
    DWORD bytes = 0;
    LSTATUS s = RegQueryValueExW(run, name, nullptr, &v.type, nullptr, &bytes);
    if (s == ERROR_SUCCESS) {
        v.data.resize(bytes / sizeof(wchar_t));
        s = RegQueryValueExW(run, name, nullptr, &v.type, reinterpret_cast<BYTE*>(v.data.data()), &bytes);
    }
    RegCloseKey(run);
    if (s != ERROR_SUCCESS)
        return std::nullopt;
    return v;
}

TEST(AutoRunEntryRegistry, WrittenReadAndRemovedWithAPathHoldingBlanks)
{
    AutoRunEntryRegistry entry(Name);
    entry.remove();
    EXPECT_EQ(entry.command(), "");
    // Another program's entry beside ours stays as it is.
    const std::wstring other = L"\"C:\\Other\\other.exe\"";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, AutoRunEntryRegistry::RunKey, L"Other program", REG_SZ, other.c_str(),
                              DWORD((other.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    entry.create(Name, L"C:\\Program Files\\Vóxmira Test\\voxmira.exe");
    EXPECT_EQ(entry.command(), "\"C:\\Program Files\\Vóxmira Test\\voxmira.exe\" /auto");
    // Exactly what the system starts at logon: a plain string, the path in one piece.
    const std::optional<RawValue> raw = rawValue(WideName);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, DWORD(REG_SZ));
    EXPECT_TRUE(raw->data == std::wstring(L"\"C:\\Program Files\\Vóxmira Test\\voxmira.exe\" /auto") + L'\0');

    // Made again for a moved program: replaced.
    entry.create(Name, L"D:\\Voxmira\\voxmira.exe");
    EXPECT_EQ(entry.command(), "\"D:\\Voxmira\\voxmira.exe\" /auto");

    entry.remove();
    EXPECT_EQ(entry.command(), "");
    EXPECT_FALSE(rawValue(WideName));
    entry.remove();  // a missing value is no error
    const std::optional<RawValue> kept = rawValue(L"Other program");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->data == other + L'\0');
    RegDeleteKeyValueW(HKEY_CURRENT_USER, AutoRunEntryRegistry::RunKey, L"Other program");
}

TEST(AutoRunEntryRegistry, AnEmptyValueIsNoEntry)
{
    AutoRunEntryRegistry entry(Name);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, AutoRunEntryRegistry::RunKey, WideName, REG_SZ, L"", sizeof(wchar_t)),
              ERROR_SUCCESS);
    EXPECT_EQ(entry.command(), "");
    entry.remove();
    EXPECT_FALSE(rawValue(WideName));
}

TEST(AutoRunEntryRegistry, OnlyTheEntrysOwnNameIsWritten)
{
    AutoRunEntryRegistry entry(Name);
    EXPECT_THROW(entry.create("Someone else", L"C:\\x.exe"), std::invalid_argument);
    EXPECT_FALSE(rawValue(L"Someone else"));
}

} // namespace
