#pragma once
#include <QString>

namespace voxmira {

// The entry that starts the program when the user logs in.
class AutoRunEntry {
public:
    virtual ~AutoRunEntry() = default;
    // The command the entry starts, or empty text when there is no entry.
    virtual QString command() const = 0;
    // Creates or replaces the entry, named name, so that it starts the executable with "/auto".
    // Throws on failure.
    virtual void create(const QString& name, const QString& executablePath) = 0;
    // Removes the entry; a missing entry is no error and failures are not reported.
    virtual void remove() = 0;
};

// Where the desktop offers no way to start programs at login: no entry, and creating one fails.
class AutoRunEntryNone : public AutoRunEntry {
public:
    QString command() const override { return {}; }
    void create(const QString&, const QString&) override;
    void remove() override {}
};

} // namespace voxmira
