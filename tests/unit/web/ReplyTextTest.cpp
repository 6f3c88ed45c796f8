/*
 * Checks the text steps that lead from the bytes of a reply to the values in it: finding the
 * charset in the content type, decoding the body to UTF-8, splitting it into lines and taking the
 * value between a field's tags. Each step is tested alone with its own table. None of them reports
 * an error for odd input; they give an empty result or replacement characters instead.
 */
#include "web/core/ReplyCharset.h"
#include "web/core/ReplyText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voxmira {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitReplyLines, AtCrLfOrCrLf)
{
    // A break ends a line rather than standing between two, so "a\r\n" gives one line and
    // "\r\n\r\n" gives two empty ones.
    struct Case { const char* name; std::string reply; Lines lines; };
    // The NUL row passes its length of 5, because a string made from the bare literal would stop
    // at the NUL.
    const Case cases[] = {
        {"empty", "", {}},
        {"one line", "abc", {"abc"}},
        {"final break adds no line", "a\r\n", {"a"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb", {"a", "b"}},
        {"CR LF is one break", "a\r\nb", {"a", "b"}},
        {"LF CR is two", "a\n\rb", {"a", "", "b"}},
        {"empty lines kept", "\n\nx", {"", "", "x"}},
        {"only breaks", "\r\n\r\n", {"", ""}},
        {"blanks and NUL kept", std::string(" a \0b", 5), {std::string(" a \0b", 5)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitReplyLines(c.reply), c.lines) << c.name;
}

TEST(ReplyTagValue, TheExamples)
{
    // The line must begin with the opening tag and end with the closing one. Only the field name
    // is lowered, so "VERSION" finds <version> while <Version> in the line is not found. An empty
    // result can mean an empty value or no match. With the name "a>b" the line is the opening tag
    // alone, too short to hold a closing tag as well.
    struct Case { const char* name; const char* line; const char* field; const char* value; };
    const Case cases[] = {
        {"value between the tags", "<version>1.4</version>", "version", "1.4"},
        {"only the two tags", "<version></version>", "version", ""},
        {"capital letter in the line", "<Version>1.4</Version>", "version", ""},
        {"blank after the closing tag", "<version>1.4</version> ", "version", ""},
        {"blank before the opening tag", " <version>1.4</version>", "version", ""},
        {"name in capitals is lowered", "<version>1.4</version>", "VERSION", "1.4"},
        {"value kept as it is", "<url> http://x/<a> </url>", "url", " http://x/<a> "},
        {"another field", "<url>x</url>", "version", ""},
        {"empty line", "", "version", ""},
        {"empty name", "<>x</>", "", ""},
        {"unclosed", "<result>1", "result", ""},
        {"tags overlapping through an odd name", "<a>b>", "a>b", ""},
        {"non-ASCII value", "<version>1.4 ß</version>", "version", "1.4 ß"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyTagValue(c.line, c.field), c.value) << c.name;
}

TEST(ReplyCharset, ContentTypeParameter)
{
    // The parameter name matches in any case but must be whole, so xcharset is passed over. Quotes
    // and surrounding blanks are dropped, and the value keeps its case.
    struct Case { const char* type; const char* charset; };
    const Case cases[] = {
        {"text/plain", ""},
        {"text/plain; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/html;CHARSET=\"windows-1252\"", "windows-1252"},
        {"text/plain; format=flowed ;  charset = utf-8 ", "utf-8"},
        {"text/plain; xcharset=koi8-r", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charsetOfContentType(c.type), c.charset) << c.type;
}

TEST(ReplyCharset, DecodesToValidUtf8)
{
    struct Case { const char* name; std::string body; const char* charset; std::string text; };
    // "a\xFF" and "b" are separate literals because b is a hex digit and would otherwise be read
    // as part of the escape. Bodies holding NUL bytes pass their length for the same reason as
    // above.
    const Case cases[] = {
        {"latin-1", "caf\xE9 \xFC", "ISO-8859-1", "café ü"},
        {"windows-1252 quotes", "\x93x\x94", "windows-1252", "“x”"},
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R", "Привет"},
        {"no charset is UTF-8", "Zoë", "", "Zoë"},
        {"unknown charset is UTF-8", "Zoë", "no-such-charset", "Zoë"},
        {"invalid UTF-8 replaced", "a\xFF" "b", "utf-8", "a\xEF\xBF\xBD" "b"},
        {"byte-order mark dropped", "\xEF\xBB\xBF<version>", "", "<version>"},
        {"UTF-16 with its mark", std::string("\xFF\xFEh\0i\0", 6), "UTF-16", "hi"},
        {"UTF-16 without a mark is big-endian", std::string("\0h\0i", 4), "UTF-16", "hi"},
        {"UTF-16LE keeps no mark", std::string("\xFF\xFEh\0i\0", 6), "utf-16le", "hi"},
        {"UTF-16 odd last byte replaced", std::string("\0h\0", 3), "UTF-16BE", "h\xEF\xBF\xBD"},
        {"shift_jis", "\x82\xA0", "Shift_JIS", "あ"},
        {"empty", "", "utf-8", ""},
    };
    // Damaged input still yields text: in the three bytes 00 68 00, read as UTF-16BE, the first
    // two give h and the lone last byte becomes U+FFFD.
    for (const Case& c : cases)
        EXPECT_EQ(decodeReplyBody(c.body, c.charset), c.text) << c.name;
}

} // namespace
} // namespace voxmira
