/*
 * Checks how voices are matched to the user's locale and put in order. A locale name is first made
 * into a lower-case language tag; voiceForLanguage looks for that tag, then for its primary
 * language, then for English, and orderVoices puts the voice that fits best in front of a list
 * sorted by description. The cases use small hand-made lists, so no speech engine is needed. The
 * last test covers voices that come through a speech service.
 */
#include "speech/core/VoiceOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace voxmira {
namespace {

TEST(NormalizeLanguageTag, LocaleNamesBecomeTags)
{
    // The encoding after the dot and the modifier after the at-sign fall away, and the underscore
    // becomes a hyphen. C, POSIX and an empty name carry no language and count as English.
    const std::pair<const char*, const char*> rows[] = {
        {"de_AT.UTF-8@euro", "de-at"}, {"en-US", "en-us"}, {"pt_BR", "pt-br"}, {"fr", "fr"},
        {"C", "en"},                   {"C.UTF-8", "en"},  {"POSIX", "en"},    {"", "en"},
    };
    for (const auto& [locale, tag] : rows)
        EXPECT_EQ(normalizeLanguageTag(locale), tag) << locale;
}

// Voices shaped like espeak-ng's: several languages each, lower priority is a better fit.
std::vector<VoiceEntry> sampleVoices()
{
    return {
        {"gmw/en", "English (Great Britain)", {{"en-gb", 2}, {"en", 2}}},
        {"gmw/en-US", "English (America)", {{"en-us", 2}, {"en", 3}}},
        {"gmw/de", "German", {{"de", 5}}},
        {"roa/fr", "French (France)", {{"fr-fr", 5}, {"fr", 5}}},
        {"roa/fr-BE", "French (Belgium)", {{"fr-be", 5}}},
        {"roa/pt-BR", "Portuguese (Brazil)", {{"pt-br", 5}, {"pt", 6}}},
        {"roa/pt", "Portuguese (Portugal)", {{"pt", 5}}},
        {"sit/yue", "Chinese (Cantonese)", {{"yue", 5}, {"zh-yue", 5}, {"zh", 8}}},
    };
}

TEST(VoiceForLanguage, BestFitForTheUsersLanguage)
{
    const std::vector<VoiceEntry> voices = sampleVoices();
    // pt_PT has no exact tag in the sample, so the primary language pt decides: roa/pt offers it
    // with 5, roa/pt-BR with 6, and the lower number wins.
    const std::pair<const char*, const char*> rows[] = {
        {"en_US.UTF-8", "gmw/en-US"},
        {"en_GB", "gmw/en"},
        {"en", "gmw/en"},         // both speak "en"; the better priority wins
        {"C", "gmw/en"},
        {"de_AT", "gmw/de"},      // no Austrian voice: the primary language
        {"fr_CA", "roa/fr"},      // a voice for exactly "fr" before a variety of it
        {"fr_BE", "roa/fr-BE"},
        {"pt_PT", "roa/pt"},
        {"pt_BR", "roa/pt-BR"},
        {"zh_TW", "sit/yue"},
        {"sv_SE", "gmw/en"},      // nothing for Swedish: English
    };
    for (const auto& [locale, id] : rows) {
        const auto i = voiceForLanguage(voices, locale);
        // An empty result must stop the test here, as the next line dereferences it.
        ASSERT_TRUE(i) << locale;
        EXPECT_EQ(voices[*i].id, id) << locale;
    }
    // The result is empty when neither the language nor English is to be had.
    EXPECT_FALSE(voiceForLanguage({}, "en_US"));
    EXPECT_FALSE(voiceForLanguage({{"gmw/de", "German", {{"de", 5}}}}, "sv_SE"));
}

TEST(OrderVoices, UsersVoiceFirstThenByDescriptionWhateverTheEnginesOrder)
{
    std::vector<VoiceEntry> voices = sampleVoices();
    voices.push_back({"x/b", "German", {{"de", 6}}});  // same description: the id decides
    std::vector<std::string> expected = {"German",
                                         "Chinese (Cantonese)",
                                         "English (America)",
                                         "English (Great Britain)",
                                         "French (Belgium)",
                                         "French (France)",
                                         "German",
                                         "Portuguese (Brazil)",
                                         "Portuguese (Portugal)"};
    // A fixed seed makes the shuffles repeat, so a failure can be run again.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(voices.begin(), voices.end(), random);
        const std::vector<VoiceEntry> ordered = orderVoices(voices, "de_DE.UTF-8");
        std::vector<std::string> descriptions;
        for (const VoiceEntry& v : ordered)
            descriptions.push_back(v.description);
        EXPECT_EQ(descriptions, expected);
        // Both German voices speak de. gmw/de leads with priority 5 against 6, and x/b stays at
        // its sorted place, position 6.
        EXPECT_EQ(ordered[0].id, "gmw/de");
        EXPECT_EQ(ordered[6].id, "x/b");
    }
    EXPECT_TRUE(orderVoices({}, "en").empty());
}

TEST(ServiceVoices, BaseVoicesOnlyAndNamedAfterTheirSynthesizer)
{
    // A missing, empty or none variant, in capitals or not, marks a base voice.
    EXPECT_TRUE(isBaseVoiceVariant(nullptr));
    EXPECT_TRUE(isBaseVoiceVariant(""));
    EXPECT_TRUE(isBaseVoiceVariant("none"));
    EXPECT_TRUE(isBaseVoiceVariant("NONE"));
    EXPECT_FALSE(isBaseVoiceVariant("Adam"));
    EXPECT_EQ(serviceVoiceDescription("German", "espeak-ng"), "German (espeak-ng via Speech Dispatcher)");
}

} // namespace
} // namespace voxmira
