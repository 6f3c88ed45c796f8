// The main window on a settings file that cannot be written: read-only folders, an unreadable
// file, a full disk, a folder in the file's place. Each gives the write error box or the
// defaults, and the program goes on.
//
// The faults are real. File modes bind only an unprivileged user, so when started as root
// this program first becomes "nobody"; a full disk is the file-size limit (RLIMIT_FSIZE, its
// signal ignored), which makes the system refuse the write as a full disk does.
#include "app/AppValues.h"
#include "support/AppFormTestBase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace voxmira;

namespace {

enum class Fault {
    ReadOnlyFolders,        // neither the program's folder nor the user's may be written
    ReadOnlyDataFolder,     // the user's data folder and its settings file are read-only
    UnreadableFile,         // the settings file may be written but not read
    FullDisk,               // the disk refuses every byte
    FileIsAFolder,          // "settings.ini" is a folder
};

constexpr QFileDevice::Permissions ReadOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions WritableFolder = ReadOnlyFolder | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ReadOnlyFile = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

Q_DECLARE_METATYPE(Fault)

class SettingsFaultsTest : public AppFormTestBase {
    Q_OBJECT
private:
    rlimit m_fileSizeLimit{};

    QString userDataDir() const { return configDir() + QStringLiteral("/MIRTANE/Voxmira"); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        f.write(bytes);
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Everything in the data folder, with the settings file's content as the system shows it
    // to the owner (modes lifted for the look only).
    QStringList folderState(const QString& folder, const QString& settings) const
    {
        QStringList state = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QFileInfo info(settings);
        if (info.isFile()) {
            const auto mode = QFile::permissions(settings);
            QFile::setPermissions(settings, mode | QFileDevice::ReadOwner);
            state << QString::fromLatin1(fileBytes(settings));
            QFile::setPermissions(settings, mode);
        }
        return state;
    }
    std::unique_ptr<TAppForm> makeForm() { return std::make_unique<TAppForm>(baseEnvironment()); }
    // From the event loop, as the user's drag would: the application object reports what the
    // change handler throws.
    static void moveSpeedSlider(TAppForm& form, int value)
    {
        auto* slider = form.findChild<QSlider*>(QStringLiteral("TrackBar1"));
        QTimer::singleShot(0, slider, [slider, value] { slider->setValue(value); });
        QTest::qWait(20);
    }
    void limitFileSize(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_fileSizeLimit;
        limit.rlim_cur = bytes;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }

private slots:
    void initTestCase() { QCOMPARE(getrlimit(RLIMIT_FSIZE, &m_fileSizeLimit), 0); }

    void init()
    {
        resetFolder();
        QVERIFY(QDir().mkpath(configDir()));
    }

    void cleanup()
    {
        setrlimit(RLIMIT_FSIZE, &m_fileSizeLimit);
        // Give every folder back to its owner so that the temporary folder can go.
        for (const QString& d : {exeDir(), configDir(), userDataDir(), configDir() + QStringLiteral("/MIRTANE")})
            if (QFileInfo::exists(d))
                QFile::setPermissions(d, WritableFolder);
        m_dir.reset();
    }

    void faultGivesErrorBoxOrDefaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("stored");        // content of the settings file, if any
        QTest::addColumn<bool>("inUserFolder");        // the data folder is the user's, not the program's
        QTest::addColumn<int>("startSpeed");           // speed slider after start-up
        QTest::addColumn<bool>("startCrosshair");      // crosshair box after start-up
        QTest::addColumn<int>("startErrors");          // error boxes during start-up

        QTest::addRow("read-only folders: defaults") << Fault::ReadOnlyFolders << QByteArray() << true << 0 << true << 0;
        // Reads work; only placement, which start-up never writes back, is stored.
        QTest::addRow("read-only data folder: stored placement")
            << Fault::ReadOnlyDataFolder << QByteArray("[Settings]\r\nLeft=20\r\nTop=20\r\nWidth=600\r\nHeight=300\r\n")
            << true << 0 << true << 0;
        // Start-up writes a changed slider value back: that write fails, the box shows, and the
        // remaining start-up steps (here the crosshair) are skipped; the window still opens.
        QTest::addRow("read-only data folder: stored speed")
            << Fault::ReadOnlyDataFolder << QByteArray("[Settings]\r\nSpeech Speed=-4\r\nCrosshair=OFF\r\n")
            << true << -4 << true << 1;
        QTest::addRow("unreadable file: defaults")
            << Fault::UnreadableFile << QByteArray("[Settings]\r\nSpeech Speed=-4\r\nCrosshair=OFF\r\n")
            << false << 0 << true << 0;
        QTest::addRow("full disk: stored values")
            << Fault::FullDisk << QByteArray("[Settings]\r\nSpeech Speed=0\r\nCrosshair=OFF\r\n")
            << false << 0 << false << 0;
        QTest::addRow("settings file is a folder: defaults") << Fault::FileIsAFolder << QByteArray() << false << 0 << true << 0;
    }

    void faultGivesErrorBoxOrDefaults()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, stored);
        QFETCH(bool, inUserFolder);
        QFETCH(int, startSpeed);
        QFETCH(bool, startCrosshair);
        QFETCH(int, startErrors);

        const QString dataDir = inUserFolder ? userDataDir() : exeDir();
        const QString settings = dataDir + QStringLiteral("/settings.ini");
        if (inUserFolder && fault != Fault::ReadOnlyFolders)
            QVERIFY(QDir().mkpath(userDataDir()));
        if (!stored.isEmpty())
            writeFile(settings, stored);
        switch (fault) {
        case Fault::ReadOnlyFolders:
            // The user's data folder cannot be created either.
            QVERIFY(QFile::setPermissions(configDir(), ReadOnlyFolder));
            break;
        case Fault::ReadOnlyDataFolder:
            QVERIFY(QFile::setPermissions(settings, ReadOnlyFile));
            QVERIFY(QFile::setPermissions(userDataDir(), ReadOnlyFolder));
            break;
        case Fault::UnreadableFile:
            QVERIFY(QFile::setPermissions(settings, QFileDevice::WriteOwner));
            break;
        case Fault::FullDisk:
            break;
        case Fault::FileIsAFolder:
            QVERIFY(QDir().mkpath(settings));
            writeFile(settings + QStringLiteral("/inside"), "x");
            break;
        }
        if (inUserFolder)
            QVERIFY(QFile::setPermissions(exeDir(), ReadOnlyFolder));

        // The folder modes must bind this process, or the case proves nothing.
        if (fault == Fault::ReadOnlyFolders || fault == Fault::ReadOnlyDataFolder) {
            QFile probe(QString(inUserFolder && fault == Fault::ReadOnlyFolders ? configDir() : dataDir)
                        + QStringLiteral("/probe"));
            QVERIFY2(!probe.open(QIODevice::WriteOnly), "folder modes do not bind this user");
        }

        const QStringList before = folderState(dataDir, settings);
        auto form = makeForm();
        QCOMPARE(appValues().DataFolder, dataDir + u'/');
        QCOMPARE(form->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value(), startSpeed);
        QCOMPARE(form->findChild<QCheckBox*>(QStringLiteral("chkCrosshair"))->isChecked(), startCrosshair);
        const QString refused = QStringLiteral("Unable to write to %1.").arg(settings);
        QCOMPARE(m_errors, QStringList(startErrors, refused));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        if (fault == Fault::FullDisk)
            limitFileSize(0);
        // A change of a control and a change of size: each shows the box, and the program goes on.
        moveSpeedSlider(*form, 7);
        QCOMPARE(m_errors.size(), startErrors + 1);
        QCOMPARE(m_errors.last(), refused);
        QCOMPARE(form->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value(), 7);
        form->resize(430, 260);
        QCoreApplication::processEvents();
        QCOMPARE(m_errors.size(), startErrors + 2);
        QCOMPARE(m_errors.last(), refused);
        // Nothing in the data folder changed: no half-written file, no temporary file left.
        QCOMPARE(folderState(dataDir, settings), before);

        if (fault == Fault::FullDisk) {
            // Space again: the next change is written, over the old content.
            setrlimit(RLIMIT_FSIZE, &m_fileSizeLimit);
            moveSpeedSlider(*form, 5);
            QCOMPARE(m_errors.size(), startErrors + 2);
            QCOMPARE(fileBytes(settings), QByteArray("[Settings]\r\nSpeech Speed=5\r\nCrosshair=OFF\r\n"));
        }
    }
};

int main(int argc, char** argv)
{
    // Root ignores file modes: become an ordinary user before anything else happens.
    if (geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0
            || setresuid(nobody, nobody, nobody) != 0) {
            std::perror("cannot become the user nobody");
            return 1;
        }
        // Changing the user makes the process undumpable, which would keep the leak checker
        // of sanitizer builds from reading it.
        prctl(PR_SET_DUMPABLE, 1);
    }
    VoxmiraApplication app(argc, argv);
    SettingsFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsFaultsTest.moc"
