/*
 * Looks up one voice of a snapshot by position, after a bounds check.
 */
#include "speech/SpeechObjectTokens.h"

#include <stdexcept>
#include <string>

namespace voxmira {

const SpeechObjectToken& SpeechObjectTokens::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("There is no voice at position " + std::to_string(index) + " (the speech engine lists " +
                                std::to_string(Count()) + (Count() == 1 ? " voice)" : " voices)"));
    // Count() is 0 without a vector, so the check above also keeps a null m_tokens from being
    // dereferenced.
    return (*m_tokens)[static_cast<std::size_t>(index)];
}

} // namespace voxmira
