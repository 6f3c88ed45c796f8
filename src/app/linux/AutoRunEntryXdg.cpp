#include "app/linux/AutoRunEntryXdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <optional>
#include <stdexcept>

namespace voxmira {

AutoRunEntryXdg::AutoRunEntryXdg(QString autostartDir) : m_dir(std::move(autostartDir))
{
}

QString AutoRunEntryXdg::defaultAutostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString AutoRunEntryXdg::filePath() const
{
    return m_dir + QStringLiteral("/mirtane-voxmira.desktop");
}

std::string AutoRunEntryXdg::command() const
{
    // Only a regular file is read: opening a pipe in its place would block the start.
    QFile f(filePath());
    if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    // An entry marked Hidden=true is one the user deleted (it may hide a system-wide entry of
    // the same name): desktops do not start it, so it counts as no entry.
    bool inEntry = false;
    std::optional<QString> exec;
    std::optional<bool> hidden;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inEntry || line.startsWith(u'#') || eq < 0)
            continue;
        // Blanks round the "=" are allowed; the first line of a key counts.
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Exec") && !exec)
            exec = value;
        else if (key == QStringLiteral("Hidden") && !hidden)
            hidden = value == QStringLiteral("true");
    }
    return hidden.value_or(false) ? std::string() : exec.value_or(QString()).toStdString();
}

QString AutoRunEntryXdg::execLine(const QString& executablePath)
{
    // Inside a quoted argument ", `, $ and \ take a backslash; the value as a whole is a
    // string value, whose own escape doubles every backslash; % stands for field codes.
    QString quoted;
    for (QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + QStringLiteral("\" /auto");
}

void AutoRunEntryXdg::create(const std::string& utf8Name, const std::filesystem::path& path)
{
    const QString name = QString::fromStdString(utf8Name);
    const QString executablePath = QString::fromStdU16String(path.u16string());
    if (!QDir().mkpath(m_dir))
        throw std::runtime_error(QStringLiteral("Failed to create key %1").arg(m_dir).toStdString());
    QSaveFile f(filePath());
    QString entryName = name;
    entryName.replace(u'\n', u' ');
    const QByteArray content = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                              "X-GNOME-Autostart-enabled=true\n")
                                   .arg(entryName, execLine(executablePath))
                                   .toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
}

void AutoRunEntryXdg::remove()
{
    QFile::remove(filePath());
}

} // namespace voxmira
