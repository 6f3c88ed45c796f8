/*
 * Reads and writes the Windows registry for callers that use UTF-8 names. fullPath checks a path
 * and puts it below the base, the two open methods turn it into an HKEY, and a key object takes
 * that handle over and closes it. A registry error is not thrown: a failed open gives a null
 * pointer, and the key's methods answer with a shorter list, nullopt or false.
 */
#include "speech/windows/RegistryHiveWin32.h"

#include "windows/WideText.h"

#include <vector>

namespace voxmira {

namespace {

// Owns an open HKEY until destruction. Copying is deleted because a second owner would close the
// same handle again.
class RegistryKeyWin32 : public RegistryKey {
public:
    explicit RegistryKeyWin32(HKEY key) : m_key(key) {}
    ~RegistryKeyWin32() override { RegCloseKey(m_key); }
    RegistryKeyWin32(const RegistryKeyWin32&) = delete;
    RegistryKeyWin32& operator=(const RegistryKeyWin32&) = delete;

    std::vector<std::string> subkeyNames() const override
    {
        std::vector<std::string> names;
        DWORD count = 0, longest = 0;
        if (RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        // The reported length leaves out the terminating null, which the enumeration needs room
        // for: a longest name of 7 gives a buffer of 8.
        std::vector<wchar_t> name(longest + 1);
        for (DWORD i = 0;; ++i) {
            // Goes in as the buffer's size in characters and comes back as the name's length
            // without the null, so it is set anew for each call.
            DWORD length = static_cast<DWORD>(name.size());
            const LSTATUS s = RegEnumKeyExW(m_key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (s == ERROR_MORE_DATA) {  // a longer name came in meanwhile
                name.resize(name.size() * 2);
                // Asks for the same index again. At 0 the unsigned value wraps round, and the
                // loop's ++i brings it back to 0.
                --i;
                continue;
            }
            if (s != ERROR_SUCCESS)
                break;
            names.push_back(utf8FromWide({name.data(), length}));
        }
        return names;
    }

    std::vector<std::string> valueNames() const override
    {
        std::vector<std::string> names;
        DWORD longest = 0;
        if (RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                             nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        std::vector<wchar_t> name(longest + 1);
        // Runs until a call fails, which is also how the end of the list shows. Names read before
        // an error are kept.
        for (DWORD i = 0;; ++i) {
            DWORD length = static_cast<DWORD>(name.size());
            const LSTATUS s = RegEnumValueW(m_key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (s == ERROR_MORE_DATA) {
                name.resize(name.size() * 2);
                --i;
                continue;
            }
            if (s != ERROR_SUCCESS)
                break;
            names.push_back(utf8FromWide({name.data(), length}));  // "" is the default value
        }
        return names;
    }

    std::optional<std::string> readText(std::string_view name) const override
    {
        const std::wstring wide = wideFromUtf8(name);
        for (int attempt = 0; attempt < 3; ++attempt) {  // again should the value grow in between
            DWORD type = 0, bytes = 0;
            if (RegQueryValueExW(m_key, wide.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
                return std::nullopt;
            if (bytes == 0)
                return std::string();  // a value without data, whatever its type
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                return std::nullopt;
            // Raw: environment references in an expandable value stay as written.
            std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
            // The buffer has one wchar_t more than the data fills: 10 bytes give 6 elements.
            // Stored text need not end in a null, so the length is found by the scan below, which
            // stays within what was read.
            DWORD got = bytes;
            const LSTATUS s = RegQueryValueExW(m_key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
            if (s == ERROR_MORE_DATA)
                continue;
            if (s != ERROR_SUCCESS)
                return std::nullopt;
            const std::size_t units = got / sizeof(wchar_t);
            std::size_t n = 0;
            while (n < units && data[n] != L'\0')  // up to the first null character
                ++n;
            return utf8FromWide({data.data(), n});
        }
        return std::nullopt;
    }

    bool writeString(std::string_view name, std::string_view value) override
    {
        const std::wstring data = wideFromUtf8(value);
        // The size is in bytes and takes in the terminating null: "abc" gives (3 + 1) * 2 = 8.
        return RegSetValueExW(m_key, wideFromUtf8(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    HKEY m_key;
};

} // namespace

RegistryHiveWin32::RegistryHiveWin32(HKEY root, std::wstring base) : m_root(root), m_base(std::move(base))
{
}

// With the base "Test", "\A\B" becomes "Test\A\B"; "A\\B" and "A\" give nullopt, on which both
// open methods return null without asking the registry.
std::optional<std::wstring> RegistryHiveWin32::fullPath(std::string_view path) const
{
    if (path.starts_with('\\'))
        path.remove_prefix(1);
    // An empty name anywhere on the path is no key.
    if (path.empty() || path.ends_with('\\') || path.find("\\\\") != std::string_view::npos)
        return std::nullopt;
    const std::wstring wide = wideFromUtf8(path);
    return m_base.empty() ? wide : m_base + L'\\' + wide;
}

std::unique_ptr<RegistryKey> RegistryHiveWin32::openForReading(std::string_view path)
{
    const std::optional<std::wstring> full = fullPath(path);
    HKEY key = nullptr;
    if (!full || RegOpenKeyExW(m_root, full->c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<RegistryKeyWin32>(key);
}

// Missing keys along the path are created as well. The caller is not told whether the key is new.
std::unique_ptr<RegistryKey> RegistryHiveWin32::openOrCreate(std::string_view path)
{
    const std::optional<std::wstring> full = fullPath(path);
    HKEY key = nullptr;
    if (!full ||
        RegCreateKeyExW(m_root, full->c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<RegistryKeyWin32>(key);
}

} // namespace voxmira
