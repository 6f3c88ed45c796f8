#pragma once
// UTF-8 and UTF-16 at the Windows API's edge: the program keeps UTF-8 (or UTF-16 where the
// reading loop counts code units), the API takes and gives UTF-16.
#include "common/Utf8.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace voxmira {

// The same conversions as everywhere else in the program (common/Utf8.h): wchar_t is UTF-16 on
// Windows. Invalid UTF-8 and lone surrogates become U+FFFD.
inline std::wstring wideFromUtf8(std::string_view text)
{
    const std::u16string units = utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

inline std::string utf8FromWide(std::wstring_view text)
{
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// wchar_t is UTF-16 on Windows: the same code units.
inline std::u16string u16FromWide(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

// The system's message for an error code, without its line break.
inline std::string systemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return utf8FromWide(text);
}

} // namespace voxmira
