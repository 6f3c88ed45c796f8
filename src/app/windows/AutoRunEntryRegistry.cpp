/*
 * Keeps the program's start-up entry as one string value under the current user's Run key. create
 * writes what data builds, command reads it back as UTF-8 and remove deletes it, all going by the
 * one name given at construction. The text is read from the registry at each call, not kept here.
 */
#include "app/windows/AutoRunEntryRegistry.h"

#include "windows/WideText.h"

#include <stdexcept>

namespace voxmira {

AutoRunEntryRegistry::AutoRunEntryRegistry(std::string valueName) : m_valueName(std::move(valueName))
{
}

std::wstring AutoRunEntryRegistry::data(const std::filesystem::path& executablePath)
{
    // The quotes keep a path with blanks together as one argument, apart from the /auto switch.
    return L'"' + executablePath.wstring() + L"\" /auto";
}

std::string AutoRunEntryRegistry::command() const
{
    const std::wstring name = wideFromUtf8(m_valueName);
    // RRF_NOEXPAND: an expandable value is shown as written, as the system's own list shows it.
    DWORD bytes = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, name.c_str(), flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return {};
    // The first call gave the size in bytes. With two-byte units, 6 bytes make 3 units, and one
    // more is added as room for a terminator.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, name.c_str(), flags, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return {};
    // The buffer is longer than the text, so it is cut at the first terminator.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return utf8FromWide(text);
}

void AutoRunEntryRegistry::create(const std::string& name, const std::filesystem::path& executablePath)
{
    if (name != m_valueName)
        throw std::invalid_argument("The auto-run entry is named \"" + m_valueName + "\", not \"" + name + "\"");
    HKEY run = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &run, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("Failed to create key " + utf8FromWide(RunKey));
    const std::wstring value = data(executablePath);
    // The size is in bytes and includes the terminator.
    const LSTATUS set = RegSetValueExW(run, wideFromUtf8(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // Closed before the result is checked, so that the throw does not leak the key.
    RegCloseKey(run);
    if (set != ERROR_SUCCESS)
        throw std::runtime_error("Failed to set data for '" + name + "'");
}

void AutoRunEntryRegistry::remove()
{
    // A missing key or value is no error, and a refused deletion is not reported.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKey, wideFromUtf8(m_valueName).c_str());
}

} // namespace voxmira
