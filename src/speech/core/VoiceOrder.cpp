/*
 * Picks the voice for a user's language and sorts the voice list around it. The locale name is
 * normalized first, then compared with the voices' lower-cased tags in passes from exact to loose,
 * and again for English if nothing fits. Sorting comes before the pick, because ties go to the
 * earlier position.
 */
#include "speech/core/VoiceOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace voxmira {

namespace {

std::string_view primaryOf(std::string_view tag)
{
    return tag.substr(0, tag.find('-'));
}

std::string lower(std::string_view s)
{
    std::string out(s);
    // Changes ASCII letters only, so the process's locale has no influence.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The best voice whose some language passes the test, or nullopt.
template <typename Fits>
std::optional<std::size_t> best(const std::vector<VoiceEntry>& voices, Fits fits)
{
    std::optional<std::size_t> found;
    int bestPriority = INT_MAX;
    // The strict comparison keeps the earlier voice when priorities are equal.
    for (std::size_t i = 0; i < voices.size(); ++i)
        for (const VoiceLanguage& l : voices[i].languages)
            if (fits(lower(l.tag)) && l.priority < bestPriority) {
                bestPriority = l.priority;
                found = i;
            }
    return found;
}

std::optional<std::size_t> match(const std::vector<VoiceEntry>& voices, const std::string& tag)
{
    const std::string_view primary = primaryOf(tag);
    if (auto i = best(voices, [&](const std::string& l) { return l == tag; }))
        return i;
    // For "de-at" this pass takes a plain "de" voice, the last one also "de-ch"; priority counts
    // only within a pass.
    if (auto i = best(voices, [&](const std::string& l) { return l == primary; }))
        return i;
    return best(voices, [&](const std::string& l) { return primaryOf(l) == primary; });
}

} // namespace

std::string normalizeLanguageTag(std::string_view localeName)
{
    localeName = localeName.substr(0, localeName.find_first_of(".@"));
    std::string tag = lower(localeName);
    std::replace(tag.begin(), tag.end(), '_', '-');
    // Checked after the cut above, so "C.UTF-8" also ends up as "en".
    if (tag.empty() || tag == "c" || tag == "posix")
        tag = "en";
    return tag;
}

std::optional<std::size_t> voiceForLanguage(const std::vector<VoiceEntry>& voices, std::string_view userLanguage)
{
    const std::string tag = normalizeLanguageTag(userLanguage);
    if (auto i = match(voices, tag))
        return i;
    // For an English tag the passes above have already tried every variety.
    if (primaryOf(tag) != "en")
        return match(voices, "en");
    return std::nullopt;
}

std::vector<VoiceEntry> orderVoices(std::vector<VoiceEntry> voices, std::string_view userLanguage)
{
    std::sort(voices.begin(), voices.end(), [](const VoiceEntry& a, const VoiceEntry& b) {
        return a.description != b.description ? a.description < b.description : a.id < b.id;
    });
    // Rotating keeps the others sorted: with index 2, A B C D becomes C A B D.
    if (const auto first = voiceForLanguage(voices, userLanguage))
        std::rotate(voices.begin(), voices.begin() + static_cast<std::ptrdiff_t>(*first),
                    voices.begin() + static_cast<std::ptrdiff_t>(*first) + 1);
    return voices;
}

bool isBaseVoiceVariant(const char* variant)
{
    // The null test must come first, since the later ones read the string.
    return variant == nullptr || variant[0] == '\0' || lower(variant) == "none";
}

std::string serviceVoiceDescription(std::string_view name, std::string_view module)
{
    return std::string(name) + " (" + std::string(module) + " via Speech Dispatcher)";
}

} // namespace voxmira
