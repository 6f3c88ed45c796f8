// The whole input is a settings file; its last bytes also choose which names and which value
// to write, so the seeds stay ordinary INI files.
#include "common/IniFile.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using voxmira::IniDocument;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "IniFileFuzz: %s\n", what);
        std::abort();
    }
}

// Spellings of one name share a group: the store must treat them as the same name.
struct Name {
    int group;
    const char* text;
};

// Spellings within a group differ by more than ASCII case: ß must match SS, and a final ς must
// match Σ. Group numbers are compared only within their own table.
constexpr std::array<Name, 10> kSections{{
    {0, "Settings"},
    {0, "SETTINGS"},
    {1, "Größe"},
    {1, "GRÖSSE"},
    {2, "A"},
    {2, "a"},
    {3, "Q"},
    {4, "Other"},
    {5, "ΣΊΣΥΦΟΣ"},
    {5, "σίσυφος"},
}};

constexpr std::array<Name, 10> kKeys{{
    {0, "Key"},
    {0, "KEY"},
    {1, "x"},
    {1, "X"},
    {2, "Name"},
    {3, "d"},
    {4, "Wert"},
    {4, "WERT"},
    {5, "straße"},
    {5, "STRASSE"},
}};

bool isValidUtf8(std::string_view s)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    // With no destination this only measures. Valid text therefore ends in a buffer overflow
    // status, or in the not-terminated warning when it is empty, while malformed bytes give a
    // different error.
    u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &err);
    return err == U_BUFFER_OVERFLOW_ERROR || err == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(err);
}

std::size_t utf16Units(std::string_view s)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    // Malformed bytes count as U+FFFD instead of stopping the measurement, so a length comes back
    // for invalid text too.
    u_strFromUTF8WithSub(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    return static_cast<std::size_t>(length);
}

// What reading gives back for a value written by setValue: line breaks became blanks, blanks
// around it go, and one pair of matching quotes comes off.
std::string expectedReadBack(std::string_view written)
{
    // Example: "a\r\nb\rc\n" becomes "a  b c", with two blanks where CR LF stood and the last one
    // trimmed.
    std::string v(written);
    for (char& c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t b = 0, e = v.size();
    while (b < e && blank(v[b]))
        ++b;
    while (e > b && blank(v[e - 1]))
        --e;
    v = v.substr(b, e - b);
    // The size test keeps a lone quote from being taken as both ends of a pair. Quotes come off
    // after the trimming, so blanks inside them survive.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

using Snapshot = std::array<std::optional<std::string>, kSections.size() * kKeys.size()>;

// Reads all 100 combinations of section and key; the entry for section s and key k is at s * 10 +
// k. The reads are checked on the way, so both snapshots also test the lookups.
Snapshot lookAll(const IniDocument& doc)
{
    Snapshot all;
    for (std::size_t s = 0; s < kSections.size(); ++s)
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            auto v = doc.value(kSections[s].text, kKeys[k].text);
            check(v.has_value() == doc.keyExists(kSections[s].text, kKeys[k].text),
                  "value and keyExists disagree");
            if (v) {
                // The limit counts UTF-16 units, not bytes: the value of 3000 letters v must be
                // cut to 2047.
                const std::string cut = voxmira::truncateToUtf16Units(*v, 2047);
                check(v->starts_with(cut) && utf16Units(cut) <= 2047, "cut is not a short prefix");
                (void)voxmira::parseIniInteger(*v);
            }
            all[s * kKeys.size() + k] = std::move(v);
        }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    IniDocument doc = IniDocument::parse(input);
    // Must hold before any write: even malformed input has to come back byte for byte.
    check(doc.serialize() == input, "an unmodified document does not serialize to its input");
    const Snapshot before = lookAll(doc);

    // Bytes missing from a short input count as 0, so empty input still writes an empty value to
    // Settings/Key.
    const std::uint8_t c1 = size > 0 ? data[size - 1] : 0;
    const std::uint8_t c2 = size > 1 ? data[size - 2] : 0;
    const std::uint8_t c3 = size > 2 ? data[size - 3] : 0;
    const Name& section = kSections[c1 % kSections.size()];
    const Name& key = kKeys[c2 % kKeys.size()];
    static const std::string kValues[] = {"", "plain", "  padded\t", "\"quoted\"", "'x'", "a\r\nb\rc\n",
                                          "Zoë 😀", std::string(3000, 'v'), "=;[x]", "$FFFFFFFF"};
    // With the high bit set, the low six bits give a length: 0x85 takes the first 5 bytes of the
    // input. Without it, c3 picks a fixed value: 7 picks the 3000 letters.
    const std::string value = (c3 & 0x80) ? std::string(input.substr(0, std::min<std::size_t>(c3 & 0x3F, size)))
                                          : kValues[c3 % std::size(kValues)];

    doc.setValue(section.text, key.text, value);
    const std::string out = doc.serialize();
    // The checks below use the reparsed text rather than doc, so they cover what was really
    // serialized.
    const IniDocument again = IniDocument::parse(out);
    check(again.serialize() == out, "a written document does not serialize to itself");
    check(again.encoding() == doc.encoding(), "the encoding changed");

    const std::optional<std::string> readBack = again.value(section.text, key.text);
    check(readBack.has_value(), "the written key is missing");
    // Invalid UTF-8 in a value is replaced when written, so only valid text must come back as it was.
    if (isValidUtf8(value))
        check(*readBack == expectedReadBack(value), "the written value does not read back");

    const Snapshot after = lookAll(again);
    // An entry may change only if both its section and its key share a group with the written
    // names. Writing SETTINGS/KEY must show the new value in four entries, Settings and SETTINGS
    // with Key and KEY, and leave the other 96 alone.
    for (std::size_t s = 0; s < kSections.size(); ++s)
        for (std::size_t k = 0; k < kKeys.size(); ++k)
            if (kSections[s].group != section.group || kKeys[k].group != key.group)
                check(after[s * kKeys.size() + k] == before[s * kKeys.size() + k], "another key changed");
            else
                check(after[s * kKeys.size() + k] == readBack, "spellings of one name disagree");

    return 0;
}
