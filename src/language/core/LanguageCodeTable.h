#pragma once
// "LanguageCodes.csv": which language file serves which interface-language identifier.
// One mapping a line: the identifier in decimal, a comma, the language file's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// The table is a few hundred short lines; anything much larger is not one.
inline constexpr std::size_t MaxLanguageCodeTableSize = 1024 * 1024;

// The table's lines as UTF-8. A byte-order mark chooses the encoding (UTF-8, UTF-16 LE or BE);
// without one the bytes are taken as they are (the table is plain ASCII). Lines end at CR LF,
// LF or CR.
std::vector<std::string> decodeLanguageCodeTable(std::string_view bytes);

// The file name the first line with exactly this code maps to, or empty text. Both fields are
// trimmed; the name is everything after the first comma, further commas included; lines
// without a comma are skipped.
std::string languageFileNameForCode(const std::vector<std::string>& lines, std::string_view code);

// The code as the table writes it: the identifier in decimal, no leading zeros.
std::string languageCodeText(std::uint16_t languageId);

} // namespace voxmira
