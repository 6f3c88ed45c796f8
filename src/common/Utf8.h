#pragma once
// Small UTF-8 helper shared by the pure libraries (header only: they link ICU's common library,
// whose macro does the work).
#include <string>
#include <unicode/utf8.h>

namespace voxmira {

// Appends one code point, which the caller has checked is a scalar value (no surrogate, at most
// U+10FFFF).
inline void appendUtf8(std::string& out, UChar32 cp)
{
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, cp);
    out.append(buf, static_cast<std::size_t>(n));
}

} // namespace voxmira
