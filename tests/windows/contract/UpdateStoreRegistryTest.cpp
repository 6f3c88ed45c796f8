// The update store in the user's registry: values round-trip, as plain strings in "Settings".
#include "web/windows/UpdateStoreRegistry.h"

#include <gtest/gtest.h>

#include <climits>

using namespace voxmira;

namespace {

const std::wstring Key = L"Software\\MIRTANE\\Voxmira contract test";

class UpdateStoreRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key.c_str()); }

    static bool keyExists(const std::wstring& path)
    {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }
    // The stored value's type and text, read past the store.
    static std::pair<DWORD, std::wstring> raw(const wchar_t* name)
    {
        DWORD type = 0;
        wchar_t text[256] = {};
        DWORD bytes = sizeof(text);
        RegGetValueW(HKEY_CURRENT_USER, (Key + L"\\Settings").c_str(), name, RRF_RT_ANY, &type, text, &bytes);
        return {type, text};
    }
};

TEST_F(UpdateStoreRegistryTest, ValuesRoundTripAsPlainStrings)
{
    UpdateStoreRegistry store(Key);
    // Missing values read as their defaults, and reading makes no key.
    EXPECT_EQ(store.readString("CurrentVersion", "none"), "none");
    EXPECT_EQ(store.readInteger("ShowUpdate", 1), 1);
    EXPECT_FALSE(keyExists(Key));

    store.open();
    EXPECT_TRUE(keyExists(Key));
    store.writeString("CurrentVersion", "1.4");
    store.writeString("LastUpdateCheck", "17.12.2026");
    store.writeString("CurrentURL", "");
    store.writeString("Ünïcode", "Grüße, 日本");
    store.writeInteger("HowMany", 42);
    store.writeInteger("Lowest", INT_MIN);
    store.writeInteger("ShowUpdate", 0);

    EXPECT_EQ(store.readString("CurrentVersion", ""), "1.4");
    EXPECT_EQ(store.readString("LastUpdateCheck", ""), "17.12.2026");
    EXPECT_EQ(store.readString("CurrentURL", "x"), "");  // empty is a value, not a missing one
    EXPECT_EQ(store.readString("Ünïcode", ""), "Grüße, 日本");
    EXPECT_EQ(store.readInteger("HowMany", -1), 42);
    EXPECT_EQ(store.readInteger("Lowest", 0), INT_MIN);
    EXPECT_EQ(store.readInteger("ShowUpdate", 1), 0);

    // A fresh store over the same key sees them: they live in the registry, not in the object.
    EXPECT_EQ(UpdateStoreRegistry(Key).readInteger("HowMany", -1), 42);
    EXPECT_EQ(raw(L"HowMany"), (std::pair<DWORD, std::wstring>{REG_SZ, L"42"}));
    EXPECT_EQ(raw(L"CurrentVersion"), (std::pair<DWORD, std::wstring>{REG_SZ, L"1.4"}));
}

TEST_F(UpdateStoreRegistryTest, WritesOpenTheKeyThemselves)
{
    UpdateStoreRegistry store(Key);
    store.writeInteger("ShowUpdate", 1);
    EXPECT_EQ(raw(L"ShowUpdate"), (std::pair<DWORD, std::wstring>{REG_SZ, L"1"}));
}

TEST_F(UpdateStoreRegistryTest, TextThatIsNoNumberGivesTheDefault)
{
    UpdateStoreRegistry store(Key);
    struct Row {
        const char* text;
        int read;
    };
    const Row rows[] = {
        {"7", 7}, {"+7", 7}, {"-12", -12}, {"2147483647", INT_MAX},
        {"", -1}, {"12x", -1}, {" 5", -1}, {"2147483648", -1}, {"+-5", -1}, {"-", -1}, {"1.4", -1},
    };
    for (const Row& r : rows) {
        store.writeString("HowMany", r.text);
        EXPECT_EQ(store.readInteger("HowMany", -1), r.read) << '"' << r.text << '"';
    }
    // A value of another type set outside the program is no text and no number.
    const DWORD number = 3;
    RegSetKeyValueW(HKEY_CURRENT_USER, (Key + L"\\Settings").c_str(), L"ShowUpdate", REG_DWORD, &number, sizeof(number));
    EXPECT_EQ(store.readInteger("ShowUpdate", 1), 1);
    EXPECT_EQ(store.readString("ShowUpdate", "d"), "d");
}

} // namespace
