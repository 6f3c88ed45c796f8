#pragma once
// No toolkit types here: the Windows backend implements this without Qt.
#include <filesystem>
#include <string>

namespace voxmira {

// The entry that starts the program when the user logs in. Texts are UTF-8.
class AutoRunEntry {
public:
    virtual ~AutoRunEntry() = default;
    // The command the entry starts, or empty text when there is no entry.
    virtual std::string command() const = 0;
    // Creates or replaces the entry, named name, so that it starts the executable with "/auto".
    // Throws on failure.
    virtual void create(const std::string& name, const std::filesystem::path& executablePath) = 0;
    // Removes the entry; a missing entry is no error and failures are not reported.
    virtual void remove() = 0;
};

// Where the desktop offers no way to start programs at login: no entry, and creating one fails.
class AutoRunEntryNone : public AutoRunEntry {
public:
    std::string command() const override { return {}; }
    void create(const std::string&, const std::filesystem::path&) override;
    void remove() override {}
};

} // namespace voxmira
