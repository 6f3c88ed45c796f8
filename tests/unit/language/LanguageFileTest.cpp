/*
 * Checks the text side of translation on strings in memory, without touching the disk. Language
 * files are split into lines, searched for a "{key}" at the start of a line and tested for valid
 * UTF-8. The code table is decoded to UTF-8 lines first and then searched for a code's file name.
 * The tests are tables of rows, and a failing row prints its name or input.
 */
#include "language/core/LanguageCodeTable.h"
#include "language/core/LanguageFile.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

using Lines = std::vector<std::string>;

TEST(LanguageFile, SplitsOnEveryLineEndAndSkipsOnlyTheByteOrderMark)
{
    struct Row { const char* name; std::string bytes; Lines lines; };
    // "\r\n" counts as one line end and a lone "\r" as one too. A line end at the very end opens
    // no further line, so "\n\r\n{A}a\n" gives two blank lines and one entry, and empty input
    // gives no line at all.
    const Row rows[] = {
        {"crlf", "{A}a\r\n{B}b\r\n", {"{A}a", "{B}b"}},
        {"lf and cr mixed", "{A}a\n{B}b\r{C}c", {"{A}a", "{B}b", "{C}c"}},
        {"blank lines stay", "\n\r\n{A}a\n", {"", "", "{A}a"}},
        {"bom skipped", "\xEF\xBB\xBF{OK}Tamam\n", {"{OK}Tamam"}},
        {"bom only at the start", "{OK}x\n\xEF\xBB\xBF{No}y", {"{OK}x", "\xEF\xBB\xBF{No}y"}},
        {"spaces kept", "  {A}  a  \n", {"  {A}  a  "}},
        {"empty", "", {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(splitLanguageFileLines(r.bytes), r.lines) << r.name;
}

TEST(LanguageFile, TranslateTakesTheFirstLineWithTheExactKey)
{
    // The order matters: the bare "{OK}" stands before "{OK}Okay" and must hide it. A key runs
    // from the brace in the first column to the first closing brace, so "{Send}Senden}{x}" has the
    // key "Send" and the rest is its text.
    const Lines table = {
        "German translation; notes like this line are never matched",
        "{OK}",
        "{OK}Okay",
        " {Yes}Ja",
        "{ok}ok-klein",
        "{No}Nein  ",
        "{About %s}Über %s",
        "{Send}Senden}{x}",
        "{Send & go}&Senden",
        "{}leer",
        "{Info",
    };
    struct Row { const char* english; const char* expected; };
    const Row rows[] = {
        {"OK", "OK"},             // the first line counts even when it has no translation
        {"Yes", "Yes"},           // a blank before the brace never matches
        {"ok", "ok-klein"},       // case counts
        {"No", "Nein  "},         // trailing spaces stay
        {"About %s", "Über %s"},  // placeholders are the caller's
        {"Send", "Senden}{x}"},   // braces in the translation are text
        {"Send & go", "&Senden"}, // so is an ampersand
        {"", "leer"},
        {"Info", "Info"},         // no closing brace: no key
        {"Missing", "Missing"},
        {"O", "O"},               // a key is never matched by its prefix
    };
    for (const Row& r : rows)
        EXPECT_EQ(translateFromLines(table, r.english), r.expected) << r.english;
}

TEST(LanguageFile, Utf8Validation)
{
    struct Row { const char* name; std::string bytes; bool valid; };
    // 0xDC announces a second byte that "b" is not. C0 AF and E0 80 AF both spell the slash 0x2F
    // in too many bytes, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be
    // U+110000. "\xDC" is a literal of its own because a hex escape would swallow the "be" after
    // it.
    const Row rows[] = {
        {"ascii", "{OK}OK", true},
        {"two to four bytes", "Über 确定 \xF0\x9F\x98\x80", true},
        {"latin-1 byte", "\xDC" "ber", false},
        {"cut sequence", "\xE7\xA1", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"stray continuation", "\x80", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(isValidUtf8(r.bytes), r.valid) << r.name;
}

TEST(LanguageCodeTable, FirstLineWithTheExactCodeWins)
{
    // The adjacent literals form one string. Blanks and tabs around the code and the name are
    // trimmed, and codes are compared as text, not as numbers.
    const Lines table = decodeLanguageCodeTable(
        "  1031 ,  german.LANG.txt  \r\n"
        "1031,Second.lang.txt\r\n"
        "2055,German.lang.txt,extra\r\n"
        "no comma here 1036\r\n"
        "01036,French.lang.txt\r\n"
        "\t1040\t,\tItalian.lang.txt\t\r\n"
        "1046,\r\n"
        "1049,Russian.lang.txt");
    struct Row { const char* code; const char* name; };
    const Row rows[] = {
        {"1031", "german.LANG.txt"},
        {"2055", "German.lang.txt,extra"},  // everything after the first comma
        {"1036", ""},                       // "01036" is other text
        {"1040", "Italian.lang.txt"},
        {"1046", ""},
        {"1049", "Russian.lang.txt"},       // a last line without a line end
        {"3079", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(languageFileNameForCode(table, r.code), r.name) << r.code;
}

TEST(LanguageCodeTable, ByteOrderMarkChoosesTheEncoding)
{
    // The length is given because the text holds zero bytes, at which the constructor would
    // otherwise stop: 2 bytes of mark and 9 units of 2 bytes make 20. The big-endian text below
    // has 7 units, so 16. Splitting the literals keeps "\0" from joining a digit after it into one
    // octal escape.
    const std::string utf16le("\xFF\xFE" "1\0" "0\0" "3\0" "1\0" ",\0" "D\0" "e\0" "\r\0" "\n\0", 20);
    const std::string utf16be("\xFE\xFF" "\0" "1" "\0" "0" "\0" "3" "\0" "1" "\0" "," "\0" "D" "\0" "e", 16);
    struct Row { const char* name; std::string bytes; Lines lines; };
    // What cannot be decoded becomes U+FFFD (EF BF BD) and decoding goes on: the odd byte "B"
    // gives one after "A", the lone unit D800 gives one before it. The pair D83D DE00 joins to
    // U+1F600, which is F0 9F 98 80 in UTF-8.
    const Row rows[] = {
        {"utf-8 bom", "\xEF\xBB\xBF" "1031,De\n", {"1031,De"}},
        {"utf-16 le", utf16le, {"1031,De"}},
        {"utf-16 be", utf16be, {"1031,De"}},
        {"utf-16 odd last byte", std::string("\xFF\xFE" "A\0" "B", 5), {"A\xEF\xBF\xBD"}},
        {"utf-16 unpaired surrogate", std::string("\xFF\xFE\x00\xD8" "A\0", 6), {"\xEF\xBF\xBD" "A"}},
        {"utf-16 pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), {"\xF0\x9F\x98\x80"}},
        {"no bom", "1031,De\r\n1036,Fr", {"1031,De", "1036,Fr"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(decodeLanguageCodeTable(r.bytes), r.lines) << r.name;
}

TEST(LanguageCodeTable, CodeIsTheUnsignedDecimalIdentifier)
{
    EXPECT_EQ(languageCodeText(1031), "1031");
    // Above 32767, so a signed 16-bit conversion would print -7156.
    EXPECT_EQ(languageCodeText(0xE40C), "58380");
}

} // namespace
} // namespace voxmira
