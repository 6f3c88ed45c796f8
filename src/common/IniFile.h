#pragma once
// Settings in the classic profile (INI) format, read and written the way desktop programs
// have always done it: every write goes to disk at once, names match without regard to case,
// missing keys give the caller's default. Files with a UTF-16 byte-order mark stay UTF-16;
// new files are UTF-8 with CR LF. Lines the program does not know survive byte for byte.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// A write the system refused; the text is "Unable to write to <full path>".
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parsed content of one INI file, kept as its original lines so that a change
// rewrites only the line it touches. Pure: no I/O.
class IniDocument {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16Le };

    // Never fails: anything that is not a section or key line is kept as an opaque line.
    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    Encoding encoding() const { return m_encoding; }

    // Value of the first matching key of the first matching section, UTF-8, blanks around it
    // removed and one pair of matching quotes taken off; nullopt when there is no such key.
    // Not yet cut to any read limit.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool keyExists(std::string_view section, std::string_view key) const;
    // Replaces the key's value in place, or adds the key at the end of its section, or adds
    // the section at the end of the file. Line breaks in the value become blanks, so a value
    // can never add lines of its own.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

private:
    enum class Kind : unsigned char { Other, Section, Key };
    struct Line {
        std::string raw;       // the line's bytes in the file's encoding, without line end
        std::string eol;       // the line end's bytes in the file's encoding: CR LF, LF, CR or
                               // nothing (last line without end)
        std::string text;      // raw decoded to UTF-8 (invalid sequences replaced)
        Kind kind = Kind::Other;
        // Where the section or key name and the key's value (blanks and quotes removed)
        // lie in text; offsets rather than views so that lines can move.
        std::size_t nameBegin = 0, nameSize = 0;
        std::size_t valueBegin = 0, valueSize = 0;
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    Line makeLine(std::string_view text, std::string eol, bool inSection) const;
    static void classify(Line& line, bool inSection);
    std::string encodeLineEnd() const;
    std::size_t findSection(std::string_view section) const;
    std::size_t findKey(std::size_t sectionLine, std::string_view key) const;

    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    std::string m_bom;
    std::string m_tail;        // a UTF-16 file's odd last byte, kept as it was
};

class IniFile {
public:
    explicit IniFile(std::filesystem::path file);
    const std::filesystem::path& fileName() const { return m_file; }

    // At most 2047 UTF-16 code units come back (a value is cut there, never inside a
    // character). A missing file, section or key gives def.
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x"/"0X"; anything else,
    // or a number outside the 32-bit range, gives def.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool valueExists(std::string_view section, std::string_view key) const;

    // Written at once: the new content goes to a temporary file in the same folder that then
    // replaces the file by rename, so a killed program never leaves a half-written file.
    // Throws IniWriteError when the system refuses.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);

private:
    IniDocument load() const;
    std::filesystem::path m_file;
};

// Integer parsing of stored values, as readInteger does it.
std::optional<int> parseIniInteger(std::string_view text);
// Cuts UTF-8 text to at most maxUnits UTF-16 code units without splitting a character.
std::string truncateToUtf16Units(std::string_view utf8, std::size_t maxUnits);

} // namespace voxmira
