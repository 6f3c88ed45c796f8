#pragma once
#include "common/Backend.h"
// The XDG autostart entry "mirtane-voxmira.desktop" in the user's autostart folder.
#include "app/AutoRunEntry.h"

#include <QString>

namespace voxmira {

class AutoRunEntryXdg : public AutoRunEntry {
public:
    // autostartDir: normally $XDG_CONFIG_HOME/autostart.
    explicit AutoRunEntryXdg(QString autostartDir);
    static QString defaultAutostartDir();

    QString filePath() const;
    std::string command() const override;
    void create(const std::string& name, const std::filesystem::path& executablePath) override;
    void remove() override;

    // The Exec value for a path: the path in double quotes with the Desktop Entry escapes, then " /auto".
    static QString execLine(const QString& executablePath);

private:
    QString m_dir;
};

} // namespace voxmira
