#include "app/linux/AutoRunEntryXdg.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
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

QString AutoRunEntryXdg::command() const
{
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'['))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5).trimmed();
    }
    return {};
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

void AutoRunEntryXdg::create(const QString& name, const QString& executablePath)
{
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
