/*
 * Checks three text functions by table: one drops U+FFFC and a companion tells blank text, one
 * finds the paragraph round a position, and one joins a field's label with its content. The rows
 * use EXPECT rather than ASSERT, so a failing row does not hide the ones after it. The tests share
 * no state, only narrow(), which makes UTF-16 readable in the failure messages.
 */
#include "speech/core/AccessibleText.h"

#include <gtest/gtest.h>

#include <string>

using namespace voxmira;

namespace {

// For messages only, since it loses information: line breaks become visible escapes and each unit
// from 0x80 up becomes one '?', so a surrogate pair shows as two.
std::string narrow(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s)
        out += c == u'\n' ? std::string("\\n") : c == u'\r' ? std::string("\\r") : std::string(1, c < 0x80 ? char(c) : '?');
    return out;
}

} // namespace

TEST(ObjectReplacement, DroppedAndBlankTexts)
{
    struct Case {
        const char16_t* text;
        const char16_t* dropped;
        bool blank;
    };
    const Case cases[] = {
        {u"\uFFFC\uFFFC\uFFFC", u"", true},          // blank part of a web page
        {u"News \u2013 Site\uFFFC", u"News \u2013 Site", false},  // a tab's name
        {u"a\uFFFCb", u"ab", false},
        {u"\uFFFC \uFFFC\n", u" \n", true},           // replacements and blanks say nothing
        {u"", u"", true},
        {u"   ", u"   ", true},
        {u"x", u"x", false},
        {u"\uFFFD", u"\uFFFD", false},                // the replacement character is something else
    };
    for (const Case& c : cases) {
        // Both functions get the original text, so isBlankAccessibleText must see through the
        // replacements itself and cannot count on their having been dropped first.
        EXPECT_EQ(dropObjectReplacements(c.text), std::u16string(c.dropped)) << narrow(c.text);
        EXPECT_EQ(isBlankAccessibleText(c.text), c.blank) << narrow(c.text);
    }
}

TEST(ParagraphAround, Table)
{
    struct Case {
        const char16_t* text;
        std::size_t position;
        const char16_t* paragraph;
        // An end is open when the paragraph runs to that end of the text without meeting a break,
        // and closed when a break bounds it.
        bool startOpen;
        bool endOpen;
    };
    const Case cases[] = {
        {u"one paragraph only", 5, u"one paragraph only", true, true},
        {u"first\nsecond\nthird", 0, u"first", true, false},
        {u"first\nsecond\nthird", 8, u"second", false, false},
        {u"first\nsecond\nthird", 14, u"third", false, true},
        {u"first\nsecond\nthird", 5, u"first", true, false},    // on the break: the paragraph it ends
        {u"first\nsecond\nthird", 99, u"third", false, true},   // past the end: the last one
        {u"first\r\nsecond", 5, u"first", true, false},
        {u"first\r\nsecond", 6, u"first", true, false},         // both units of CR LF end it
        {u"first\r\nsecond", 7, u"second", false, true},
        {u"a\n\nb", 2, u"", false, false},                      // an empty line is an empty paragraph
        {u"a\u2029b\u2028c", 2, u"b", false, false},            // Unicode separators
        {u"ends with a break\n", 18, u"", false, true},
        {u"", 0, u"", true, true},
    };
    for (const Case& c : cases) {
        const std::u16string_view text(c.text);
        const ParagraphSpan span = paragraphAround(text, c.position);
        // The span is half open and leaves the break out: position 8 in the three-line text gives
        // 6 to 12, "second". Its start must not pass the text's length even for position 99,
        // because substr throws there.
        const std::u16string_view got = text.substr(span.start, span.end - span.start);
        EXPECT_EQ(std::u16string(got), std::u16string(c.paragraph)) << narrow(text) << " at " << c.position;
        EXPECT_EQ(span.startOpen, c.startOpen) << narrow(text) << " at " << c.position;
        EXPECT_EQ(span.endOpen, c.endOpen) << narrow(text) << " at " << c.position;
    }
}

TEST(FieldReading, LabelAndContent)
{
    struct Case {
        const char16_t* label;
        const char16_t* content;
        bool password;
        const char16_t* reading;
    };
    // Equal label and content are said once, and the separator appears only when both parts are
    // said. The password flag wins over every other rule, even where that leaves an empty reading.
    const Case cases[] = {
        {u"Email address", u"ann@example.org", false, u"Email address, ann@example.org"},
        {u"Email address", u"", false, u"Email address"},
        {u"", u"ann@example.org", false, u"ann@example.org"},
        {u"Search", u"Search", false, u"Search"},            // a field named by its content
        {u"Password", u"hunter2", true, u"Password"},        // never the content
        {u"Password", u"", true, u"Password"},
        {u"", u"hunter2", true, u""},                        // unlabelled: nothing rather than the secret
        {u"", u"", false, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldReading(c.label, c.content, c.password), std::u16string(c.reading))
            << narrow(c.label) << " / " << narrow(c.content) << (c.password ? " (password)" : "");
}
