#pragma once
#include <string>

namespace voxmira {

// One voice of a speech engine's collection.
class SpeechObjectToken {
public:
    SpeechObjectToken(std::string id, std::string description) : m_id(std::move(id)), m_description(std::move(description)) {}

    // The voice's display name. Descriptions come in one language only, so the locale (0 for
    // the user's default) changes nothing.
    std::string GetDescription(int locale = 0) const
    {
        (void)locale;
        return m_description;
    }
    // What the engine that listed the token selects the voice by.
    const std::string& id() const { return m_id; }

private:
    std::string m_id;
    std::string m_description;
};

} // namespace voxmira
