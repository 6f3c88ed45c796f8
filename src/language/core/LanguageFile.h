#pragma once
// Language files: UTF-8 text, one translation per line written as "{English}Translation".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// Anything larger is not a language file; reading it whole could exhaust memory.
inline constexpr std::size_t MaxLanguageFileSize = 4 * 1024 * 1024;

// The lines of a language file's bytes, in file order: a UTF-8 byte-order mark at the start is
// skipped, lines end at CR LF, LF or CR, and nothing else is removed or changed.
std::vector<std::string> splitLanguageFileLines(std::string_view bytes);

// The translation of english from lines: the rest of the first line that starts with
// "{" + english + "}", compared exactly. That rest is used as it stands; when it is empty, or
// when no line starts so, english itself comes back.
std::string translateFromLines(const std::vector<std::string>& lines, std::string_view english);

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

} // namespace voxmira
