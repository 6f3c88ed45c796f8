// The text services' tables. The same rows run against the ICU implementation (Linux) and the
// Windows one (under Wine); where the two systems' data legitimately differ, a row names what
// each gives.
#include "common/TextServices.h"
#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

using text::Implementation;

// One expectation per implementation.
template <typename T>
struct Expected {
    T icu, win32;
    const T& here() const { return text::implementation() == Implementation::Icu ? icu : win32; }
};

TEST(TextServices, NamesEqualIgnoringCase)
{
    struct Row { const char* a; const char* b; Expected<bool> equal; };
    const Row rows[] = {
        {"Settings", "sETTINGS", {true, true}},
        {"Größe", "GRÖßE", {true, true}},
        {"ωμέγα", "ΩΜΈΓΑ", {true, true}},
        {"σ", "Σ", {true, true}},
        {"ς", "Σ", {true, false}},             // final sigma: Wine's upper-case table keeps it
        {"Straße", "STRASSE", {true, false}},  // full folding: ß is ss; Windows upper-cases unit by unit
        {"k", "\u212A", {true, false}},        // the Kelvin sign folds to k; its upper case is itself
        {"i", "\u0130", {false, false}},       // dotted capital I is no plain i anywhere
        {"a", "b", {false, false}},
        {"ab", "a", {false, false}},
        {"", "", {true, true}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(text::equalIgnoringCase(utf8ToUtf16(r.a), utf8ToUtf16(r.b)), r.equal.here()) << r.a << " " << r.b;
}

TEST(TextServices, RegionalLanguageIds)
{
    using Id = std::optional<std::uint16_t>;
    struct Row { const char* locale; Expected<Id> id; };
    const Row rows[] = {
        {"de", {1031, 1031}},                  // the likely region
        {"de_AT", {3079, 3079}},
        {"de_BE", {std::nullopt, std::nullopt}},  // a locale without an identifier of its own
        {"zh_Hans_CN", {2052, 2052}},
        {"zh_TW", {1028, 1028}},
        {"sr_Latn_RS", {9242, 9242}},
        {"sr_RS", {10266, 9242}},              // the likely script: Cyrillic for ICU, Latin for Windows
        {"ca_ES_VALENCIA", {2051, 2051}},
        {"en_XY", {std::nullopt, std::nullopt}},  // no such region; never another region's id
        {"xx", {std::nullopt, std::nullopt}},
        {"", {std::nullopt, std::nullopt}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(text::regionalLanguageId(r.locale), r.id.here()) << r.locale;
}

} // namespace
} // namespace voxmira
