#pragma once
// A snapshot of an engine's voice collection. Copies are cheap and share the tokens; a voice
// added later never changes a snapshot already handed out.
#include "speech/SpeechObjectToken.h"

#include <memory>
#include <vector>

namespace voxmira {

class SpeechObjectTokens {
public:
    SpeechObjectTokens() = default;
    explicit SpeechObjectTokens(std::shared_ptr<const std::vector<SpeechObjectToken>> tokens) : m_tokens(std::move(tokens)) {}

    int Count() const { return m_tokens ? static_cast<int>(m_tokens->size()) : 0; }
    // The token at a zero-based position; a position outside the collection throws
    // std::out_of_range.
    const SpeechObjectToken& Item(int index) const;

private:
    std::shared_ptr<const std::vector<SpeechObjectToken>> m_tokens;
};

} // namespace voxmira
