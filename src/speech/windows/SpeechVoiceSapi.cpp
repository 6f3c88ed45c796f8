/*
 * Speaks text through a SAPI voice object that is made when first needed. Every operation but
 * Disconnect goes through voice(), which returns the held object or builds one and sets its
 * output; Disconnect silences and drops it, so that the next call builds a new one. Failed COM
 * calls become exceptions through check and fail, with the system's text and the code. COM is
 * joined in the constructor and left in the destructor, after the voice is released.
 */
#include "speech/windows/SpeechVoiceSapi.h"

#include "windows/WideText.h"

#include <sapi.h>
#include <sphelper.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace voxmira {

namespace {

// Releases a COM object when it goes.
template <typename T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
    // For out parameters of calls that create or return an object. An object already held is not
    // released first, so each ComPtr is filled once.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

[[noreturn]] void fail(const char* what, HRESULT hr)
{
    // Room for "0x", eight digits and the null, as in 0x80004005.
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(hr));
    throw std::runtime_error(std::string("The speech engine could not ") + what + ": " +
                             systemErrorText(static_cast<DWORD>(hr)) + " (" + code + ")");
}

void check(HRESULT hr, const char* what)
{
    // Only negative codes are failures; S_FALSE passes.
    if (FAILED(hr))
        fail(what, hr);
}

// Takes over a string that COM allocated and frees it; null gives an empty text.
std::string takeText(wchar_t* text)
{
    std::string out = text ? utf8FromWide(text) : std::string();
    CoTaskMemFree(text);
    return out;
}

} // namespace

SpeechVoiceSapi::SpeechVoiceSapi(std::filesystem::path waveFile) : m_waveFile(std::move(waveFile))
{
    // S_FALSE: joined already, to be left as often as joined. A thread in the other apartment
    // kind keeps it; SAPI works in either.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Only a successful join, S_FALSE included, may be matched by CoUninitialize in the
    // destructor.
    m_comJoined = SUCCEEDED(hr);
}

SpeechVoiceSapi::~SpeechVoiceSapi()
{
    Disconnect();
    if (m_comJoined)
        CoUninitialize();
}

ISpVoice& SpeechVoiceSapi::voice()
{
    if (m_voice)
        return *m_voice;
    ISpVoice* v = nullptr;
    check(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, reinterpret_cast<void**>(&v)),
          "make a voice object");
    if (!m_waveFile.empty()) {
        ComPtr<ISpStream> stream;
        HRESULT hr = CoCreateInstance(CLSID_SpStream, nullptr, CLSCTX_ALL, IID_ISpStream, reinterpret_cast<void**>(&stream));
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = 16000;
        format.wBitsPerSample = 16;
        // One channel of 16 bits is 2 bytes a sample, and 16000 samples a second make 32000 bytes.
        // PCM needs these fields to agree.
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = 32000;
        if (SUCCEEDED(hr))
            hr = stream->BindToFile(m_waveFile.c_str(), SPFM_CREATE_ALWAYS, &SPDFID_WaveFormatEx, &format, SPFEI_ALL_EVENTS);
        if (SUCCEEDED(hr))
            hr = v->SetOutput(stream.p, TRUE);
        if (FAILED(hr)) {
            // fail throws, so the voice has to be released before it. The stream goes by its
            // ComPtr.
            v->Release();
            fail("speak into the wave file", hr);
        }
    }
    // Stored only when the output is set: after a failure m_voice is still null and the next call
    // starts afresh.
    m_voice = v;
    return *m_voice;
}

void SpeechVoiceSapi::setEventInterests(int interests)
{
    // The automation interface's event bits are SAPI's event bits; SAPI wants its check bits set.
    const ULONGLONG events = static_cast<ULONGLONG>(static_cast<unsigned>(interests)) | SPFEI_FLAGCHECK;
    check(voice().SetInterest(events, events), "set the event interests");
}

SpeechObjectTokens SpeechVoiceSapi::GetVoices()
{
    // Connects even when the list is cached, so a missing engine is reported here too.
    voice();
    if (m_enumerated)
        return m_voices;
    ComPtr<IEnumSpObjectTokens> tokens;
    check(SpEnumTokens(SPCAT_VOICES, nullptr, nullptr, &tokens), "list its voices");
    ULONG count = 0;
    check(tokens->GetCount(&count), "count its voices");
    auto list = std::make_shared<std::vector<SpeechObjectToken>>();
    for (ULONG i = 0; i < count; ++i) {
        ComPtr<ISpObjectToken> token;
        check(tokens->Item(i, &token), "take a voice from its list");
        wchar_t* id = nullptr;
        check(token->GetId(&id), "read a voice's id");
        const std::string tokenId = takeText(id);
        // In the user's interface language where the voice has its name in it, else its default name.
        wchar_t* description = nullptr;
        const HRESULT hr = SpGetDescription(token.p, &description);
        if (FAILED(hr))
            fail(("read the name of the voice " + tokenId).c_str(), hr);
        list->emplace_back(tokenId, takeText(description));
    }
    m_voices = SpeechObjectTokens(std::move(list));
    // Set last, so a listing that failed halfway is tried again. A flag of its own lets an empty
    // list count as listed.
    m_enumerated = true;
    return m_voices;
}

void SpeechVoiceSapi::setVoice(const SpeechObjectToken& token)
{
    ISpVoice& v = voice();
    ComPtr<ISpObjectToken> sapiToken;
    check(CoCreateInstance(CLSID_SpObjectToken, nullptr, CLSCTX_ALL, IID_ISpObjectToken, reinterpret_cast<void**>(&sapiToken)),
          "make a voice token");
    // FALSE: an id that is not registered is an error and is not created.
    check(sapiToken->SetId(nullptr, wideFromUtf8(token.id()).c_str(), FALSE), ("find the voice " + token.id()).c_str());
    check(v.SetVoice(sapiToken.p), "choose the voice");
}

void SpeechVoiceSapi::Speak(const std::string& text, int flags)
{
    constexpr int known = SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsXML;
    if (flags & ~known)
        throw std::invalid_argument("The speech engine does not support the speak flags " + std::to_string(flags));
    if (!(flags & SVSFlagsAsync))
        throw std::invalid_argument("The speech engine only speaks asynchronously");
    // The automation flags are SAPI's SPF_ flags. Without SVSFIsXML the text is spoken as it
    // stands, tags and all.
    DWORD sapiFlags = SPF_ASYNC;
    if (flags & SVSFPurgeBeforeSpeak)
        sapiFlags |= SPF_PURGEBEFORESPEAK;
    // Naming one of the two keeps SAPI from judging by the text itself whether it is markup.
    sapiFlags |= (flags & SVSFIsXML) ? SPF_IS_XML : SPF_IS_NOT_XML;
    check(voice().Speak(wideFromUtf8(text).c_str(), sapiFlags, nullptr), "speak");
}

void SpeechVoiceSapi::Disconnect()
{
    if (!m_voice)
        return;
    // Silence first: the engine's threads may hold the object a moment longer than we do.
    m_voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
    m_voice->Release();
    // Makes a second call harmless, as the destructor calls this again. Voice and event interests
    // went with the object and must be set anew on the next one.
    m_voice = nullptr;
}

bool SpeechVoiceSapi::waitUntilDone(unsigned timeoutMs)
{
    // A time-out gives S_FALSE, which SUCCEEDED would take for success.
    return voice().WaitUntilDone(timeoutMs) == S_OK;
}

} // namespace voxmira
