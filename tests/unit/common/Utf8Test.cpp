/*
 * Tests the UTF-8 and UTF-16 conversions on malformed input, where each broken piece must become
 * one U+FFFD and valid text must pass unchanged.
 */
#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

// U+FFFD as UTF-8.
const std::string R = "\xEF\xBF\xBD";

TEST(Utf8, EachMaximalSubpartBecomesOneReplacement)
{
    struct Row { const char* name; std::string bytes; std::string valid; };
    // A cut-off but valid start counts as one piece: E2 82 gives one replacement. E0 80 AF gives
    // three, since 80 may not follow E0 and each byte then stands alone. Literals are split before
    // letters such as b because a hex escape would swallow them as digits.
    const Row rows[] = {
        {"well-formed text unchanged", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"NUL is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
        // Unicode's own example (chapter 3, U+FFFD substitution of maximal subparts).
        {"truncated sequences", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"overlong two bytes", "\xC0\xAF", R + R},
        {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
        {"overlong four bytes", "\xF0\x80\x80\xAF", R + R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"F5 and FF lead nothing", "\xF5\x80\xFF", R + R + R},
        {"truncated at the end", "x\xE2\x82", "x" + R},
        {"trail after a complete character", "\xC3\xA9\xA9", "\xC3\xA9" + R},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(toValidUtf8(r.bytes), r.valid) << r.name;
        // Both conversions agree on what is replaced.
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(r.bytes)), r.valid) << r.name;
    }
}

TEST(Utf8, Utf16UnitsAndUnpairedSurrogates)
{
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00}));
    struct Row { const char* name; std::u16string units; std::string utf8; };
    // A surrogate without its partner is replaced alone, and its neighbour is kept.
    const Row rows[] = {
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone high at the end", {u'a', 0xD83D}, "a" + R},
        {"lone low", {0xDE00, u'b'}, R + "b"},
        {"reversed pair", {0xDE00, 0xD83D}, R + R},
        {"high before a non-surrogate", {0xD83D, u'c'}, R + "c"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(utf16ToUtf8(r.units), r.utf8) << r.name;
}

} // namespace
} // namespace voxmira
