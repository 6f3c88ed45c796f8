/*
 * Walks the OneCore token list and writes its tokens under the same names in the speech list, all
 * through one RegistryHive. For a token, both source keys are opened and their value names listed
 * before a target key is created; then the token's values are copied, followed by its attributes.
 */
#include "speech/core/OneCoreVoices.h"

#include <string>

namespace voxmira {

namespace {

void copyValues(const RegistryKey& from, const std::vector<std::string>& names, RegistryKey& to)
{
    for (const std::string& name : names)
        if (const auto text = from.readText(name))
            to.writeString(name, *text);
}

} // namespace

void copyOneCoreVoices(RegistryHive& hive)
{
    const auto tokens = hive.openForReading(OneCoreVoiceTokensPath);
    if (!tokens)
        return;
    for (const std::string& name : tokens->subkeyNames()) {
        const std::string sourcePath = std::string(OneCoreVoiceTokensPath) + "\\" + name;
        const auto source = hive.openForReading(sourcePath);
        if (!source)
            continue;
        const std::vector<std::string> tokenValues = source->valueNames();
        const auto sourceAttributes = hive.openForReading(sourcePath + "\\Attributes");
        // Leaving before openOrCreate means that a token without attributes creates no key in the
        // speech list.
        if (!sourceAttributes)
            continue;
        const std::vector<std::string> attributeValues = sourceAttributes->valueNames();

        // The key name is kept, so a repeated run meets the same target and overwrites its values
        // instead of adding a second token.
        const std::string targetPath = std::string(SpeechVoiceTokensPath) + "\\" + name;
        const auto target = hive.openOrCreate(targetPath);
        if (!target)
            continue;
        copyValues(*source, tokenValues, *target);
        const auto targetAttributes = hive.openOrCreate(targetPath + "\\Attributes");
        if (!targetAttributes)
            continue;
        copyValues(*sourceAttributes, attributeValues, *targetAttributes);
    }
}

} // namespace voxmira
