#include "common/TextServices.h"

#include <windows.h>

namespace voxmira::text {

namespace {

const wchar_t* wide(std::u16string_view s) { return reinterpret_cast<const wchar_t*>(s.data()); }

} // namespace

Implementation implementation() { return Implementation::Win32; }

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return CompareStringOrdinal(wide(a), static_cast<int>(a.size()), wide(b), static_cast<int>(b.size()), TRUE)
           == CSTR_EQUAL;
}

} // namespace voxmira::text
