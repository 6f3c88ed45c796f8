/*
 * Merges the voices of several engines into one growing list and routes speech to the engine
 * behind the chosen voice. refresh() appends what the engines have added, both when a listing is
 * asked for and when an engine reports new voices. Tokens handed out carry a prefixed id, which
 * m_byId maps to an entry holding the engine's number and its own token. m_entries and m_tokens
 * grow together, so an index means the same voice in both.
 */
#include "speech/SpeechVoiceComposite.h"

#include <algorithm>
#include <stdexcept>

namespace voxmira {

SpeechVoiceComposite::SpeechVoiceComposite(std::vector<SpeechVoice*> engines)
    : m_engines(std::move(engines)), m_taken(m_engines.size(), 0),
      m_tokens(std::make_shared<std::vector<SpeechObjectToken>>())
{
    for (SpeechVoice* e : m_engines)
        e->setVoicesAddedHandler([this] {
            refresh();  // at once, so that positions follow the order in which voices arrived
            if (m_voicesAdded)
                m_voicesAdded();
        });
}

SpeechVoiceComposite::~SpeechVoiceComposite()
{
    // The handlers capture this and the engines live longer, so a voice arriving later would
    // otherwise call into a destroyed object.
    for (SpeechVoice* e : m_engines)
        e->setVoicesAddedHandler({});
}

void SpeechVoiceComposite::refresh()
{
    std::shared_ptr<std::vector<SpeechObjectToken>> grown;
    for (std::size_t e = 0; e < m_engines.size(); ++e) {
        const SpeechObjectTokens voices = m_engines[e]->GetVoices();
        // Starts after the voices already merged, which relies on the engine keeping its order.
        // With 2 voices from engine 0 and 3 from engine 1, positions 0 to 4 are taken; a third
        // voice of engine 0 then gets position 5.
        for (int i = m_taken[e]; i < voices.Count(); ++i) {
            if (!grown)  // snapshots already handed out keep their size
                grown = std::make_shared<std::vector<SpeechObjectToken>>(*m_tokens);
            const SpeechObjectToken& own = voices.Item(i);
            const std::size_t position = m_entries.size();
            // Ids are made unique across engines by the engine's number.
            SpeechObjectToken token(std::to_string(e) + ':' + own.id(), own.GetDescription());
            // emplace leaves an existing id alone, so a repeated id keeps resolving to its first
            // position.
            m_byId.emplace(token.id(), position);
            m_entries.push_back({e, own});
            grown->push_back(std::move(token));
        }
        // Never lowered: a shorter listing would otherwise make voices already merged be appended
        // again when it grows back.
        m_taken[e] = std::max(m_taken[e], voices.Count());
    }
    if (grown)
        m_tokens = std::move(grown);
}

const SpeechVoiceComposite::Entry& SpeechVoiceComposite::entryOf(const SpeechObjectToken& token) const
{
    const auto it = m_byId.find(token.id());
    if (it == m_byId.end())
        throw std::invalid_argument("The voice \"" + token.GetDescription() + "\" is not one of the speech engine's voices");
    return m_entries[it->second];
}

void SpeechVoiceComposite::setEventInterests(int interests)
{
    for (SpeechVoice* e : m_engines)
        e->setEventInterests(interests);
}

SpeechObjectTokens SpeechVoiceComposite::GetVoices()
{
    refresh();
    return SpeechObjectTokens(m_tokens);
}

void SpeechVoiceComposite::setVoice(const SpeechObjectToken& token)
{
    const Entry& entry = entryOf(token);
    // The engine gets its own token, since it does not know the prefixed id. If it throws, the
    // earlier choice stays recorded.
    m_engines[entry.engine]->setVoice(entry.token);
    m_voice = m_byId.at(token.id());
    m_voiceChosen = true;
}

void SpeechVoiceComposite::Speak(const std::string& text, int flags)
{
    if (!m_voiceChosen) {
        refresh();
        if (m_entries.empty())
            throw std::runtime_error("The speech engine has no voices");
        m_voice = 0;
        // Tells the engine explicitly, so that it and m_voice agree on position 0.
        m_engines[m_entries[0].engine]->setVoice(m_entries[0].token);
        m_voiceChosen = true;
    }
    const std::size_t engine = m_entries[m_voice].engine;
    // One utterance at a time, whichever engine spoke the last one.
    if (flags & SVSFPurgeBeforeSpeak)
        for (std::size_t e = 0; e < m_engines.size(); ++e)
            if (e != engine)
                m_engines[e]->Disconnect();
    // The purge flag is passed on, so the speaking engine silences its own earlier speech; the
    // loop above handled the others.
    m_engines[engine]->Speak(text, flags);
}

void SpeechVoiceComposite::Disconnect()
{
    for (SpeechVoice* e : m_engines)
        e->Disconnect();
}

void SpeechVoiceComposite::setVoicesAddedHandler(std::function<void()> handler)
{
    m_voicesAdded = std::move(handler);
}

} // namespace voxmira
