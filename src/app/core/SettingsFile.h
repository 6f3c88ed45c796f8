/*
 * Binds the calls of IniFile to one fixed section, so callers pass only a key. The wrapper keeps
 * no values: a read loads and parses the file again, and a write has replaced the file by the time
 * it returns, so there is no separate save step. A failed write throws IniWriteError.
 */
#pragma once
// "settings.ini": an IniFile whose one section is "Settings".
#include "common/IniFile.h"

namespace voxmira {

// The keys of the settings file's section, each read and written in more than one place.
namespace SettingsKey {
inline constexpr std::string_view Left = "Left";
inline constexpr std::string_view Top = "Top";
inline constexpr std::string_view Width = "Width";
inline constexpr std::string_view Height = "Height";
inline constexpr std::string_view WindowState = "WindowState";
// The blank belongs to the key: parsing trims blanks only at the ends of a name.
inline constexpr std::string_view SpeechSpeed = "Speech Speed";
inline constexpr std::string_view SpeechEngine = "Speech Engine";
inline constexpr std::string_view Tts = "TTS";
inline constexpr std::string_view Zoom = "Zoom";
inline constexpr std::string_view Magnification = "Magnification";
inline constexpr std::string_view Crosshair = "Crosshair";
inline constexpr std::string_view StartMinimized = "StartMinimized";
} // namespace SettingsKey

class SettingsFile {
public:
    static constexpr std::string_view Section = "Settings";

    explicit SettingsFile(std::filesystem::path file) : m_ini(std::move(file)) {}
    const std::filesystem::path& fileName() const { return m_ini.fileName(); }

    std::string readString(std::string_view key, std::string_view def) const { return m_ini.readString(Section, key, def); }
    // Text that is no number gives def just as a missing key does; valueExists tells the two
    // apart.
    int readInteger(std::string_view key, int def) const { return m_ini.readInteger(Section, key, def); }
    bool valueExists(std::string_view key) const { return m_ini.valueExists(Section, key); }
    void writeString(std::string_view key, std::string_view value) { m_ini.writeString(Section, key, value); }
    void writeInteger(std::string_view key, int value) { m_ini.writeInteger(Section, key, value); }

private:
    IniFile m_ini;
};

} // namespace voxmira
