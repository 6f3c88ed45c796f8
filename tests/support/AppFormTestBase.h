#pragma once
// What the main window's widget tests share: a fresh temporary folder per test function holding
// the program's folder and the user's configuration folder, the settings file beside the
// program, the errors the central error box would have shown, and an environment that points
// the main window at all of this.
#include "app/AppForm.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "fakes/FakeAutoRunEntry.h"
#include "web/linux/PostFormCurl.h"
#include "web/linux/UpdateStoreIni.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace voxmira {

class AppFormTestBase : public QObject {
protected:
    explicit AppFormTestBase(QString appFolder = QStringLiteral("app")) : m_appFolder(std::move(appFolder)) {}

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeAutoRunEntry m_autoRun;
    QStringList m_errors;

    QString exeDir() const { return m_dir->filePath(m_appFolder); }
    QString configDir() const { return m_dir->filePath(QStringLiteral("config")); }
    QString settingsPath() const { return exeDir() + QStringLiteral("/settings.ini"); }

    // Called first by each test's init(): a new folder, a clean auto-run entry, no errors yet.
    void resetFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(exeDir()));
        m_autoRun = FakeAutoRunEntry();
        m_errors.clear();
        ErrorReporter::setPresenter([this](const QString&, const QString& text) { m_errors << text; });
    }
    // A settings file holding a [Settings] section with these lines (CR LF each).
    void writeSettings(const QByteArray& lines)
    {
        QFile f(settingsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\n" + lines);
    }
    QByteArray settingsContent() const
    {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The folders, the fake auto-run entry and a 1280 x 1024 screen; tests add their fakes.
    AppFormEnvironment baseEnvironment()
    {
        AppFormEnvironment env;
        env.executableDir = exeDir();
        env.executablePath = exeDir() + QStringLiteral("/voxmira");
        env.userConfigDir = configDir();
        env.autoRun = &m_autoRun;
        env.primaryScreenSize = QSize(1280, 1024);
        // The real HTTP client and update store, under the test's own configuration folder.
        env.web.http = std::make_shared<FormPosterCurl>();
        env.web.updateStore = std::make_shared<UpdateStoreIni>(
            UpdateStoreIni::defaultFile(configDir().toStdString(), "MIRTANE", "Voxmira"));
        return env;
    }

private:
    QString m_appFolder;
};

} // namespace voxmira
