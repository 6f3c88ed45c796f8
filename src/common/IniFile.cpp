/*
 * Reads and edits INI files while keeping the bytes it does not change. IniDocument::parse splits
 * the file into lines, each with its raw bytes, its line end and a decoded UTF-8 text; lookups
 * work on the text, and serialize writes the raw bytes back. IniFile keeps no document between
 * calls: a read loads and parses the file, and a write does the same, changes one key and replaces
 * the file as a whole. An unreadable file gives readers their defaults but makes a write throw.
 * The free functions at the end turn stored text into numbers and limit its length.
 */
#include "common/IniFile.h"

#include "common/Files.h"
#include "common/TextServices.h"
#include "common/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

namespace voxmira {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
// The classic API hands values out through a 2048-unit buffer that ends with a terminator.
constexpr std::size_t kReadLimitUnits = 2047;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same buffer, even when nothing is left after trimming; classify
// depends on this to turn it into offsets.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Valid runs are copied as they are; each invalid sequence becomes U+FFFD.
std::string validText(std::string_view bytes)
{
    return isAscii(bytes) ? std::string(bytes) : toValidUtf8(bytes);
}

// Low byte first: 41 00 gives 0x0041. Without the unsigned casts, where char is signed, E9 would
// spread its sign bits and E9 00 would become 0xFFE9.
char16_t unitAt(std::string_view utf16le, std::size_t k)
{
    return static_cast<char16_t>(static_cast<unsigned char>(utf16le[2 * k])
                                 | static_cast<unsigned char>(utf16le[2 * k + 1]) << 8);
}

// bytes has an even length; unpaired surrogates become U+FFFD.
std::string utf16LeToUtf8(std::string_view bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = unitAt(bytes, k);
    return utf16ToUtf8(units);
}

std::string utf8ToUtf16Le(std::string_view utf8)
{
    const std::u16string units = utf8ToUtf16(utf8);
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// Compares against one name many times, so the UTF-16 form is made once and only when needed.
class NameMatcher {
public:
    // Only a view of the name is kept, so the name must outlive the matcher.
    explicit NameMatcher(std::string_view name) : m_name(name), m_ascii(isAscii(name)) {}

    bool matches(std::string_view candidate) const
    {
        const bool candidateAscii = isAscii(candidate);
        if (m_ascii && candidateAscii) {
            if (candidate.size() != m_name.size())
                return false;
            for (std::size_t i = 0; i < candidate.size(); ++i)
                if (asciiLower(candidate[i]) != asciiLower(m_name[i]))
                    return false;
            return true;
        }
        // Case folding can make an ASCII name equal a non-ASCII one ("ss" and "ß", "k" and
        // the Kelvin sign), so a mixed pair goes through the system's comparison as well.
        if (!m_utf16)
            m_utf16 = utf8ToUtf16(m_name);
        return text::equalIgnoringCase(*m_utf16, utf8ToUtf16(candidate));
    }

private:
    static char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

    std::string_view m_name;
    bool m_ascii;
    mutable std::optional<std::u16string> m_utf16;
};

bool isBlankText(std::string_view text) { return trimBlanks(text).empty(); }

enum class ReadResult { Ok, Missing, Failed };

// Tells a file that is not there from one that cannot be read: writeString starts a new document
// for the first but refuses the second. On Failed, out may hold the part read so far.
ReadResult readWholeFile(const fs::path& file, std::string& out)
{
    out.clear();
    std::FILE* f = openFile(file, "rb");
    if (!f)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Missing : ReadResult::Failed;
    char buf[16384];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    // A directory opens fine and only fails here (EISDIR).
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? ReadResult::Failed : ReadResult::Ok;
}

// Makes the varying part of temporary file names. The 64-bit value is spent four bits at a time
// from its low end, so one ending in 2f gives a text beginning "f2". Each thread has its own
// engine, so no lock is needed.
std::string randomHex()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t v = engine();
    std::string s(16, '0');
    for (char& c : s) {
        c = digits[v & 0xF];
        v >>= 4;
    }
    return s;
}

// Writes bytes to a new file beside the target and renames it over the target, so a reader
// (or a program killed mid-write) sees either the old or the new content, never a mix.
void replaceFile(const fs::path& file, std::string_view bytes)
{
    const auto refuse = [&file] { throw IniWriteError("Unable to write to " + file.string()); };

    std::error_code ec;
    fs::path target = file;
    // Renaming over a symbolic link would replace the link; write where it points instead.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path real = fs::canonical(target, ec);
        if (!ec)
            target = std::move(real);
    }

    const std::string prefix = "." + target.filename().string() + ".";
    fs::path temp;
    std::FILE* f = nullptr;
    for (int attempt = 0; attempt < 8 && !f; ++attempt) {
        // The new file lies in the target's own folder, since a rename can replace a file in one
        // step only within one file system.
        temp = target.parent_path() / (prefix + randomHex() + ".tmp");
        f = createNewFile(temp);
        // Only a taken name is worth another try; a missing folder or refused access would fail
        // the same way again.
        if (!f && errno != EEXIST)
            break;
    }
    if (!f)
        refuse();

    // A full disk or a file-size limit may only show at flush or close, so every step counts.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands before "&& ok" so that it runs even after an earlier failure; fclose in
    // particular must run, or the stream would stay open.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
        // The new file would otherwise keep the permissions it was created with. A failure to copy
        // them is ignored, since rename sets ec afresh.
        const fs::file_status old = fs::status(target, ec);
        if (!ec && fs::is_regular_file(old))
            fs::permissions(temp, old.permissions(), fs::perm_options::replace, ec);
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(temp, ec);
        refuse();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument doc;
    if (bytes.starts_with(kUtf16LeBom)) {
        doc.m_encoding = Encoding::Utf16Le;
        doc.m_bom = kUtf16LeBom;
    } else if (bytes.starts_with(kUtf8Bom)) {
        doc.m_encoding = Encoding::Utf8Bom;
        doc.m_bom = kUtf8Bom;
    }
    bytes.remove_prefix(doc.m_bom.size());

    const bool utf16 = doc.m_encoding == Encoding::Utf16Le;
    if (utf16 && bytes.size() % 2 != 0) {
        // An odd last byte is half a unit and cannot be decoded; it is kept aside and serialize
        // puts it back at the end.
        doc.m_tail = bytes.substr(bytes.size() - 1);
        bytes.remove_suffix(1);
    }

    bool inSection = false;
    const auto addLine = [&](std::string_view raw, std::string_view eol) {
        Line line;
        line.raw = raw;
        line.eol = eol;
        line.text = utf16 ? utf16LeToUtf8(raw) : validText(raw);
        classify(line, inSection);
        // Stays true from the first section line on; lines with a "=" above it are not taken as
        // keys.
        inSection = inSection || line.kind == Kind::Section;
        doc.m_lines.push_back(std::move(line));
    };

    if (utf16) {
        const std::size_t units = bytes.size() / 2;
        std::size_t start = 0;
        for (std::size_t k = 0; k < units; ++k) {
            const char16_t u = unitAt(bytes, k);
            if (u != u'\r' && u != u'\n')
                continue;
            // A CR followed by LF is one line end; a lone CR or a lone LF is one too.
            std::size_t eolUnits = 1;
            if (u == u'\r' && k + 1 < units && unitAt(bytes, k + 1) == u'\n')
                eolUnits = 2;
            addLine(bytes.substr(2 * start, 2 * (k - start)), bytes.substr(2 * k, 2 * eolUnits));
            // For the units a, CR, LF, b the CR is at k = 1 with eolUnits 2, so k becomes 2 and
            // start 3, and the loop goes on at b.
            k += eolUnits - 1;
            start = k + 1;
        }
        if (start < units)
            addLine(bytes.substr(2 * start), {});
    } else {
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find_first_of("\r\n", start);
            if (end == std::string_view::npos) {
                addLine(bytes.substr(start), {});
                break;
            }
            std::size_t eolSize = 1;
            if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
                eolSize = 2;
            addLine(bytes.substr(start, end - start), bytes.substr(end, eolSize));
            start = end + eolSize;
        }
    }
    return doc;
}

// Joins the mark, the raw lines with their line ends and the tail in file order, which gives back
// exactly the bytes parse took as long as setValue has not run.
std::string IniDocument::serialize() const
{
    std::size_t size = m_bom.size() + m_tail.size();
    for (const Line& line : m_lines)
        size += line.raw.size() + line.eol.size();
    std::string out;
    out.reserve(size);
    out += m_bom;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += line.eol;
    }
    out += m_tail;
    return out;
}

// Decides what a line is and where its name and value lie; line.text must be set before. The
// places are offsets, not views, so they stay right when the Line and its text are moved. For a
// line of two blanks and then Left = "12", the "=" is at 7, the name begins at 2 with size 4, and
// the value begins at 10 with size 2, the quotes being left out.
void IniDocument::classify(Line& line, bool inSection)
{
    line.kind = Kind::Other;
    const std::string_view text = line.text;
    std::size_t p = 0;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    if (p == text.size() || text[p] == ';')
        return;

    const auto setName = [&](std::string_view name) {
        name = trimBlanks(name);
        line.nameBegin = static_cast<std::size_t>(name.data() - text.data());
        line.nameSize = name.size();
    };

    if (text[p] == '[') {
        // A '[' line without its ']' is neither a section nor a key.
        const std::size_t close = text.find(']', p + 1);
        if (close == std::string_view::npos)
            return;
        line.kind = Kind::Section;
        setName(text.substr(p + 1, close - p - 1));
        return;
    }
    if (!inSection)
        return;
    const std::size_t eq = text.find('=', p);
    if (eq == std::string_view::npos)
        return;
    line.kind = Kind::Key;
    setName(text.substr(p, eq - p));
    std::string_view value = trimBlanks(text.substr(eq + 1));
    // One pair of matching quotes is taken off, and blanks inside them stay. The size check keeps
    // a lone quote from counting as both front and back.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.valueBegin = static_cast<std::size_t>(value.data() - text.data());
    line.valueSize = value.size();
}

// Builds a line as parse would: the text is decoded from the encoded raw form, so lookups on a new
// line see what a reload would see.
IniDocument::Line IniDocument::makeLine(std::string_view text, std::string eol, bool inSection) const
{
    Line line;
    if (m_encoding == Encoding::Utf16Le) {
        line.raw = utf8ToUtf16Le(text);
        line.text = utf16LeToUtf8(line.raw);
    } else {
        line.raw = text;
        line.text = validText(text);
    }
    line.eol = std::move(eol);
    classify(line, inSection);
    return line;
}

std::string IniDocument::encodeLineEnd() const
{
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the CR.
    if (m_encoding == Encoding::Utf16Le)
        return std::string("\r\0\n\0", 4);
    return "\r\n";
}

// The first section with the name wins: when a file has two, keys in the later one are not found.
std::size_t IniDocument::findSection(std::string_view section) const
{
    const NameMatcher matcher(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section
            && matcher.matches(std::string_view(line.text).substr(line.nameBegin, line.nameSize)))
            return i;
    }
    return npos;
}

std::size_t IniDocument::findKey(std::size_t sectionLine, std::string_view key) const
{
    const NameMatcher matcher(key);
    // Ends at the next section line, whatever its name, so a key is not taken from another
    // section. Of duplicate keys the first counts.
    for (std::size_t i = sectionLine + 1; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section)
            break;
        if (line.kind == Kind::Key
            && matcher.matches(std::string_view(line.text).substr(line.nameBegin, line.nameSize)))
            return i;
    }
    return npos;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const std::size_t s = findSection(section);
    if (s == npos)
        return std::nullopt;
    const std::size_t k = findKey(s, key);
    if (k == npos)
        return std::nullopt;
    const Line& line = m_lines[k];
    return line.text.substr(line.valueBegin, line.valueSize);
}

bool IniDocument::keyExists(std::string_view section, std::string_view key) const
{
    const std::size_t s = findSection(section);
    return s != npos && findKey(s, key) != npos;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break inside the value would split it into two lines at the next parse, so each
    // becomes a blank.
    std::string clean = validText(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n')
            c = ' ';

    const std::string eol = encodeLineEnd();
    const std::string keyLine = std::string(key) + "=" + clean;

    const std::size_t s = findSection(section);
    if (s == npos) {
        // Without this the new section header would run on behind the last line's text.
        if (!m_lines.empty() && m_lines.back().eol.empty())
            m_lines.back().eol = eol;
        m_lines.push_back(makeLine("[" + std::string(section) + "]", eol, true));
        m_lines.push_back(makeLine(keyLine, eol, true));
        return;
    }

    const std::size_t k = findKey(s, key);
    if (k != npos) {
        // The key keeps its spelling from the file; only the value changes.
        Line& line = m_lines[k];
        const std::string name = line.text.substr(line.nameBegin, line.nameSize);
        line = makeLine(name + "=" + clean, std::move(line.eol), true);
        return;
    }

    // The new key goes after the section's last line that is not blank, so blank lines before the
    // next section stay below it. With [Settings], Left=1, a blank line and [Other], s is 0, last
    // becomes 1 and the key is inserted at 2.
    std::size_t last = s;
    for (std::size_t i = s + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
        if (!isBlankText(m_lines[i].text))
            last = i;
    if (m_lines[last].eol.empty())
        m_lines[last].eol = eol;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(last + 1), makeLine(keyLine, eol, true));
}

// ---------------------------------------------------------------------------------------------

IniFile::IniFile(std::filesystem::path file)
    : m_file(file.is_absolute() ? std::move(file) : std::filesystem::absolute(file))
{
}

IniDocument IniFile::load() const
{
    std::string bytes;
    // An absent and an unreadable file both count as empty here, so readers get their defaults.
    if (readWholeFile(m_file, bytes) != ReadResult::Ok)
        return IniDocument{};
    return IniDocument::parse(bytes);
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    const std::optional<std::string> value = load().value(section, key);
    return truncateToUtf16Units(value ? std::string_view(*value) : def, kReadLimitUnits);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const
{
    const std::optional<std::string> value = load().value(section, key);
    if (!value)
        return def;
    // Empty or malformed text and numbers out of range give def too.
    return parseIniInteger(truncateToUtf16Units(*value, kReadLimitUnits)).value_or(def);
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    return load().keyExists(section, key);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string bytes;
    const ReadResult read = readWholeFile(m_file, bytes);
    // A file that exists but cannot be read must not be replaced by one holding a single key.
    if (read == ReadResult::Failed)
        throw IniWriteError("Unable to write to " + m_file.string());
    IniDocument doc = read == ReadResult::Ok ? IniDocument::parse(bytes) : IniDocument{};
    doc.setValue(section, key, value);
    replaceFile(m_file, doc.serialize());
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

// ---------------------------------------------------------------------------------------------

std::optional<int> parseIniInteger(std::string_view text)
{
    // Hexadecimal takes no sign: "-$1" has no prefix at its start, reaches the decimal loop and
    // fails there at the "$".
    const std::size_t hexPrefix = text.starts_with('$')                              ? 1
                                  : (text.starts_with("0x") || text.starts_with("0X")) ? 2
                                                                                        : 0;
    if (hexPrefix != 0) {
        const std::string_view hex = text.substr(hexPrefix);
        // More than eight digits are refused even when the first are zeros, so v cannot lose bits
        // in the shifts below.
        if (hex.empty() || hex.size() > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (char c : hex) {
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
            v = v << 4 | digit;
        }
        // A 32-bit pattern: "$FFFFFFFF" is -1.
        return static_cast<int>(v);
    }

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" passes and "2147483648" does not.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        // Checked after each digit, so v is within the limit before the next multiplication and
        // cannot overflow 64 bits, however long the text is.
        if (v > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -v : v);
}

// Cuts only between whole characters, so the result may be a unit short of maxUnits. With maxUnits
// 3, two letters and a four-byte character count 1, 2 and then 4 units, as that character needs a
// surrogate pair; the result is the two letters.
std::string truncateToUtf16Units(std::string_view utf8, std::size_t maxUnits)
{
    if (utf8.size() <= maxUnits)
        return std::string(utf8); // each byte is at least one unit's worth
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        // An invalid sequence stands for one U+FFFD.
        units += utf16Length(nextUtf8(utf8, i).value_or(ReplacementCharacter));
        if (units > maxUnits)
            return std::string(utf8.substr(0, start));
    }
    return std::string(utf8);
}

} // namespace voxmira
