// The stand-ins that AppFormEnvironment starts with: one object each, alive for the whole run.
#include "app/AppForm.h"

#include "magnifier/ScreenGrabber.h"
#include "speech/PointerMotion.h"
#include "speech/PointerTextSource.h"
#include "speech/SpeechVoice.h"
#include "speech/core/RegistryHiveMemory.h"

#include <stdexcept>

namespace voxmira {

void AutoRunEntryNone::create(const std::string&, const std::filesystem::path&)
{
    throw std::runtime_error("Starting programs at login is not available on this desktop");
}

AutoRunEntry& noAutoRunEntry()
{
    static AutoRunEntryNone none;
    return none;
}

SpeechVoice& noSpeechVoice()
{
    static SpeechVoiceNone none;
    return none;
}

// A hive that holds nothing: the copy of newer voices finds no source and ends, as on a system
// without them.
RegistryHive& noRegistryHive()
{
    static RegistryHiveMemory none;
    return none;
}

PointerTextSource& noPointerText()
{
    static PointerTextSourceNone none;
    return none;
}

PointerMotion& noPointerMotion()
{
    static PointerMotionNone none;
    return none;
}

ScreenGrabber& noScreenGrabber()
{
    static ScreenGrabberNone none;
    return none;
}

} // namespace voxmira
