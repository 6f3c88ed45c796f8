// The registry hive suite on the system registry (HKEY_LOCAL_MACHINE), below a key of the
// test's own. The in-memory hive runs the same suite in the speech core's unit tests.
#include "speech/windows/RegistryHiveWin32.h"
#include "support/RegistryHiveSuite.h"
#include "windows/WideText.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <map>

namespace voxmira::test {
namespace {

// Puts the real registry behind the bench interface that the shared suite drives. Setup and
// inspection call the Win32 functions directly instead of going through the hive under test, so
// what the hive writes is checked by a separate route. Everything happens below this one key,
// which each bench clears when it is made and again when it is destroyed; two benches alive at
// once would therefore wipe each other's data. Keys that were made to refuse writing are
// remembered, because clearing has to lift the refusal before it deletes the tree. The process
// needs write access to this part of HKEY_LOCAL_MACHINE, which normally means running elevated.
const std::wstring Base = L"SOFTWARE\\Voxmira hive contract test";

// Accepts paths with or without the leading backslash: "\A" and "A" both give Base followed by
// "\A".
std::wstring below(const std::string& path)
{
    return Base + (path.starts_with('\\') ? L"" : L"\\") + wideFromUtf8(path);
}

class Win32Bench : public HiveBench {
public:
    // A run that was killed never reached its destructor, so leftovers are cleared here too.
    Win32Bench() { clear(); }
    ~Win32Bench() override { clear(); }

    RegistryHive& hive() override { return m_hive; }

    // Keys missing along the path are created. Text arrives as UTF-8 and is stored as UTF-16; for
    // the other types the bytes of data are stored exactly as given, so the caller supplies a
    // DWord as its raw bytes.
    void setValue(const std::string& path, const std::string& name, Type type, const std::string& data) override
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, below(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        std::string bytes = data;
        DWORD regType = REG_NONE;
        switch (type) {
        case Type::None: regType = REG_NONE; break;
        case Type::DWord: regType = REG_DWORD; break;
        case Type::Binary: regType = REG_BINARY; break;
        case Type::String:
        case Type::ExpandString:
        case Type::MultiString: {
            regType = type == Type::String ? REG_SZ : type == Type::ExpandString ? REG_EXPAND_SZ : REG_MULTI_SZ;
            const std::wstring wide = wideFromUtf8(data) + L'\0';  // stored with its terminator
            // The registry counts bytes, not characters: "ab" with its terminator is three
            // wchar_t, stored as 6 bytes.
            bytes.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
            break;
        }
        }
        EXPECT_EQ(RegSetValueExW(key, wideFromUtf8(name).c_str(), 0, regType, reinterpret_cast<const BYTE*>(bytes.data()),
                                 DWORD(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Any failure to open counts as absent, not just a missing key. Keys treated by denyWrite are
    // still found, since reading is not refused there.
    bool keyExists(const std::string& path) override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, below(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    std::optional<Value> value(const std::string& path, const std::string& name) override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, below(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        const std::optional<Value> v = read(key, wideFromUtf8(name));
        RegCloseKey(key);
        // The name is returned as the caller spelled it. The registry ignores case when looking
        // names up, so the stored spelling may differ; dump() shows the stored one.
        if (v)
            return Value{name, v->type, v->data};
        return std::nullopt;
    }

    // A DACL that refuses setting values and making subkeys, for this key and those made below it.
    void denyWrite(const std::string& path) override
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, below(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | WRITE_DAC,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Access is checked when a key is opened, so the refusal affects later opens; handles that
        // are already open keep the rights they were granted.
        setDacl(key, true);
        RegCloseKey(key);
        m_denied.push_back(below(path));
    }

    // An empty result means the base key itself does not exist; an existing key without content
    // still gives its "\" line.
    std::string dump() override
    {
        std::string out;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Base.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            dumpKey(key, "\\", out);
            RegCloseKey(key);
        }
        return out;
    }

private:
    static std::string lower(const std::string& s)
    {
        std::string l = s;
        // The unsigned char matters: UTF-8 bytes above 127 would be negative as a signed char,
        // which tolower does not accept.
        std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return l;
    }

    // Asks for the size first, then fetches the data. The name in the result stays unset; value()
    // fills it in.
    static std::optional<Value> read(HKEY key, const std::wstring& name)
    {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        std::string bytes(size, '\0');
        RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
        Value v;
        switch (type) {
        case REG_SZ: v.type = Type::String; break;
        case REG_EXPAND_SZ: v.type = Type::ExpandString; break;
        case REG_MULTI_SZ: v.type = Type::MultiString; break;
        case REG_DWORD: v.type = Type::DWord; break;
        case REG_BINARY: v.type = Type::Binary; break;
        default: v.type = Type::None; break;
        }
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
            std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
            // Takes off just one terminator, the counterpart of the one setValue adds, so further
            // nulls inside a MultiString survive.
            if (!wide.empty() && wide.back() == L'\0')
                wide.pop_back();
            v.data = utf8FromWide(wide);
        } else {
            v.data = bytes;
        }
        return v;
    }

    void dumpKey(HKEY key, const std::string& path, std::string& out)
    {
        std::map<std::string, std::wstring> values, subkeys;  // by lower-case name: a fixed order
        wchar_t name[512];
        for (DWORD i = 0;; ++i) {
            // In: the buffer's capacity in characters; out: the name's length without terminator.
            // It must be reset for each call.
            DWORD n = 512;
            if (RegEnumValueW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            values[lower(utf8FromWide({name, n}))] = std::wstring(name, n);
        }
        for (DWORD i = 0;; ++i) {
            DWORD n = 512;
            if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            subkeys[lower(utf8FromWide({name, n}))] = std::wstring(name, n);
        }
        out += path + "\n";
        for (const auto& [l, wide] : values) {
            const std::optional<Value> v = read(key, wide);
            out += "  " + utf8FromWide(wide) + " " + std::to_string(int(v->type)) + " [" + v->data + "]\n";
        }
        // Subkeys follow their parent's values, depth first. Each path ends in a backslash, so "\"
        // and a subkey "A" give "\A\".
        for (const auto& [l, wide] : subkeys) {
            HKEY sub = nullptr;
            if (RegOpenKeyExW(key, wide.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
                dumpKey(sub, path + utf8FromWide(wide) + "\\", out);
                RegCloseKey(sub);
            }
        }
    }

    // With deny, both rules apply; without it, rules + 1 skips the first and leaves full access
    // alone. The allowing rule is needed either way, because a DACL grants nothing that it does
    // not list.
    static void setDacl(HKEY key, bool deny)
    {
        EXPLICIT_ACCESSW rules[2]{};
        wchar_t everyone[] = L"EVERYONE";
        for (EXPLICIT_ACCESSW& r : rules) {
            r.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
            r.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
            r.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
            r.Trustee.ptstrName = everyone;
        }
        rules[0].grfAccessMode = DENY_ACCESS;
        rules[0].grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
        rules[1].grfAccessMode = SET_ACCESS;
        rules[1].grfAccessPermissions = KEY_ALL_ACCESS;
        PACL acl = nullptr;
        ASSERT_EQ(SetEntriesInAclW(deny ? 2 : 1, deny ? rules : rules + 1, nullptr, &acl), DWORD(ERROR_SUCCESS));
        // The protected flag keeps out entries inherited from the parent key, so these rules alone
        // decide.
        EXPECT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr),
                  DWORD(ERROR_SUCCESS));
        LocalFree(acl);
    }

    void clear()
    {
        // Must come before the deletion: removing a key's values needs the very right that was
        // refused. WRITE_DAC is not among the refused rights, so the key can still be opened for
        // this. A key the test has already deleted is skipped.
        for (const std::wstring& path : m_denied) {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
                setDacl(key, false);
                RegCloseKey(key);
            }
        }
        m_denied.clear();
        const LSTATUS s = RegDeleteTreeW(HKEY_LOCAL_MACHINE, Base.c_str());
        // Not found is the normal outcome when nothing was left behind.
        EXPECT_TRUE(s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND) << "the test key stays: error " << s;
    }

    RegistryHiveWin32 m_hive{HKEY_LOCAL_MACHINE, Base};
    // Full paths including Base, ready to be opened under HKEY_LOCAL_MACHINE.
    std::vector<std::wstring> m_denied;
};

INSTANTIATE_TEST_SUITE_P(Hives, RegistryHiveSuite,
                         ::testing::Values(HiveBenchFactory{"win32_hklm", [] { return std::make_unique<Win32Bench>(); }}),
                         hiveBenchName);

} // namespace
} // namespace voxmira::test
