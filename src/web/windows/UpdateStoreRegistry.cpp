/*
 * Keeps named texts and integers as string values in a subkey under HKEY_CURRENT_USER. Reads go by
 * the full path and need no open key; writes open the key on demand and keep it until the
 * destructor closes it. Integers are stored as decimal text, so both integer methods build on the
 * string ones.
 */
#include "web/windows/UpdateStoreRegistry.h"

#include "windows/WideText.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace voxmira {

namespace {

constexpr const wchar_t* ValuesSubkey = L"Settings";

} // namespace

UpdateStoreRegistry::UpdateStoreRegistry(std::wstring keyPath) : m_keyPath(std::move(keyPath))
{
}

UpdateStoreRegistry::~UpdateStoreRegistry()
{
    if (m_key)
        RegCloseKey(m_key);
}

std::wstring UpdateStoreRegistry::defaultKey(const std::string& company, const std::string& product)
{
    return L"Software\\" + wideFromUtf8(company) + L'\\' + wideFromUtf8(product);
}

void UpdateStoreRegistry::open()
{
    // Every write calls this, so a key already held is reused; opening it again would overwrite
    // the handle and leak it.
    if (m_key)
        return;
    const LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                      &m_key, nullptr);
    if (s != ERROR_SUCCESS) {
        // Null means "not open" to the destructor and to the next open(), which can then try
        // again.
        m_key = nullptr;
        throw std::runtime_error("Failed to create key " + utf8FromWide(m_keyPath) + ": " + systemErrorText(DWORD(s)));
    }
}

std::string UpdateStoreRegistry::readString(std::string_view name, std::string_view def) const
{
    // Read through the path, not the open key: the check reads its values before it may open it.
    const std::wstring key = m_keyPath + L'\\' + ValuesSubkey;
    const std::wstring value = wideFromUtf8(name);
    // Both string types are accepted, and text such as %TEMP% comes back as stored, without
    // expansion.
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second time should it grow in between
        DWORD bytes = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
            return std::string(def);
        // One spare character beyond the reported size: 8 bytes for "abc" and its terminator give
        // a buffer of 5.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), flags, nullptr, text.data(), &bytes);
        // The value grew after its size was asked for, so the loop measures again; a second such
        // failure ends in the default.
        if (s == ERROR_MORE_DATA)
            continue;
        if (s != ERROR_SUCCESS)
            return std::string(def);
        // Cuts the terminator and the spare characters off, leaving 3 characters for "abc".
        text.resize(wcsnlen(text.c_str(), text.size()));
        return utf8FromWide(text);
    }
    return std::string(def);
}

int UpdateStoreRegistry::readInteger(std::string_view name, int def) const
{
    const std::string text = readString(name, {});
    std::string_view digits = text;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);  // from_chars takes "-" but not "+"
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be a number in int's range: "12x", "" and "99999999999" give the
    // default. The last test compares signs before and after the plus was removed, which turns
    // "+-5" away, since from_chars alone would read it as -5.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || digits.starts_with('-') != text.starts_with('-'))
        return def;
    return value;
}

void UpdateStoreRegistry::writeString(std::string_view name, std::string_view value)
{
    open();
    const std::wstring data = wideFromUtf8(value);
    // Creates the subkey on the first write.
    const LSTATUS s = RegSetKeyValueW(m_key, ValuesSubkey, wideFromUtf8(name).c_str(), REG_SZ, data.c_str(),
                                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (s != ERROR_SUCCESS)
        throw std::runtime_error("Failed to set data for '" + std::string(name) + "': " + systemErrorText(DWORD(s)));
}

void UpdateStoreRegistry::writeInteger(std::string_view name, int value)
{
    writeString(name, std::to_string(value));
}

} // namespace voxmira
