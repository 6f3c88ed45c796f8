/*
 * Drives menu commands of the main window and checks what they leave behind: the settings file,
 * the auto-run entry, the programs started and the addresses opened. The form reads its settings
 * and language while it is being made, so a test prepares the folder, the locale and the fakes
 * before it calls makeForm(). Questions are answered by a function given to
 * setMessageDlgAnswerer(), which cleanup() removes. Commands that may throw or end the program are
 * posted to the event loop, so that the application object can report the error or the loop can
 * return.
 */
#include "language/linux/UiLanguageLinux.h"
#include "app/AppForm.h"
#include "app/AppValues.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "fakes/FakeAutoRunEntry.h"
#include "support/AppFormTestBase.h"
#include "language/TranslatedMessageDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

using namespace voxmira;

// Receives the addresses the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by its name at run time, so it must stay a slot called
    // "open" that takes a QUrl.
    void open(const QUrl& url) { urls << url; }
};

class AppFormOptionsTest : public AppFormTestBase {
    Q_OBJECT
public:
    // A blank in the program's folder: the auto-run command holds the path in quotes.
    AppFormOptionsTest() : AppFormTestBase(QStringLiteral("app dir")) {}

private:
    // Programs the form asked to start, recorded instead of run, and recorded also when the start
    // is made to fail.
    QStringList m_started;
    // Answer given to the form's next request to start a program. It is read at the time of the
    // request, so it may change after the form was made.
    bool m_startSucceeds = true;

    // The path expected in both places that name the program: plain in m_started, in quotes in the
    // auto-run command.
    QString exePath() const { return exeDir() + QStringLiteral("/voxmira"); }
    std::unique_ptr<TAppForm> makeForm()
    {
        AppFormEnvironment env = baseEnvironment();
        env.uiLanguageId = userDefaultUiLanguage();  // as main.cpp reads it, from the locale set here
        env.startDetached = [this](const QString& program) {
            m_started << program;
            return m_startSucceeds;
        };
        auto form = std::make_unique<TAppForm>(env);
        form->show();
        // Delivers the events that showing the window has queued, so they don't mix with those a
        // test causes.
        QCoreApplication::processEvents();
        return form;
    }
    static QAction* action(TAppForm& form, const char* name)
    {
        return form.findChild<QAction*>(QString::fromLatin1(name));
    }
    // A menu click that goes through the application object, as a real one does, so that an
    // error the handler throws is reported.
    static void clickFromEventLoop(QAction* a)
    {
        QTimer::singleShot(0, a, &QAction::trigger);
        // The event loop runs during this wait and fires the zero timer, so callers can check
        // m_errors right after the call.
        QTest::qWait(20);
    }
    // Runs the event loop until the program ends or timeoutMs passes; true when it ended.
    static bool runUntilQuit(int timeoutMs)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // An ordinary quit gives 0, so 99 marks the timeout. The watchdog is local and can't end a
        // later event loop.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(timeoutMs);
        return QCoreApplication::exec() == 0;
    }
    static void setLocale(const QByteArray& lang)
    {
        // These variables take precedence over LANG, so a value left from the developer's own
        // session would override the language a test asks for.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            qunsetenv(name);
        qputenv("LANG", lang);
    }

private slots:
    void init()
    {
        resetFolder();
        m_started.clear();
        m_startSucceeds = true;
        // English is the starting point because the tests compare message texts. A test for
        // another language sets it again before makeForm().
        setLocale("en_US.UTF-8");
    }
    // An answerer may hold references to locals of its test, so it must not outlast it. QtTest
    // runs this after a failed test too.
    void cleanup() { setMessageDlgAnswerer({}); }

    void startMinimizedWritesTheSettingAndLeavesTheWindow()
    {
        auto form = makeForm();
        QAction* item = action(*form, "StartMinimized1");
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(settingsContent().contains("StartMinimized=ON\r\n"));
        // The setting is for later starts and must not touch the window that is open now.
        QVERIFY(!form->isMinimized());
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(settingsContent().contains("StartMinimized=OFF\r\n"));
        // The old value has to be replaced: a second line added after StartMinimized=ON would pass
        // the check above.
        QVERIFY(!settingsContent().contains("StartMinimized=ON"));
    }

    void startMinimizedStoredOnIsTurnedOff()
    {
        writeSettings("StartMinimized=ON\r\n");
        auto form = makeForm();
        QAction* item = action(*form, "StartMinimized1");
        QVERIFY(item->isChecked());
        item->trigger();
        QVERIFY(!item->isChecked());
        // The whole file is compared, so turning the option off may neither drop the line nor add
        // another.
        QCOMPARE(settingsContent(), QByteArray("[Settings]\r\nStartMinimized=OFF\r\n"));
    }

    void refusedStartMinimizedWriteKeepsTheMark()
    {
        // Unlike a missing write permission, this makes the write fail even when the tests run as
        // root.
        QVERIFY(QDir().mkpath(settingsPath()));  // a folder where the file should be
        auto form = makeForm();
        QAction* item = action(*form, "StartMinimized1");
        clickFromEventLoop(item);
        QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to write to %1.").arg(settingsPath())});
        // The mark shows what is stored, so a refused write must leave it as it was.
        QVERIFY(!item->isChecked());
    }

    void autoRunOnThenOff()
    {
        auto form = makeForm();
        QAction* item = action(*form, "AutoRunatStartup1");
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        QCOMPARE(m_autoRun.entryName, std::string("MIRTANE - Voxmira"));
        // For a program at /x/app dir/voxmira this expects "/x/app dir/voxmira" /auto, with the
        // quotes around the path only.
        QCOMPARE(m_autoRun.entryCommand, '"' + exePath().toStdString() + "\" /auto");
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(m_autoRun.entryCommand.empty());
        QVERIFY(!QFile::exists(settingsPath()));  // the entry is no setting
    }

    void autoRunFailureIsReportedAndLeavesTheMarkOff()
    {
        m_autoRun.failCreate = true;
        auto form = makeForm();
        QAction* item = action(*form, "AutoRunatStartup1");
        clickFromEventLoop(item);
        QCOMPARE(m_errors, QStringList{QStringLiteral("Failed to set data for 'MIRTANE - Voxmira'")});
        QVERIFY(!item->isChecked());
    }

    void resetAsksInTheUsersLanguage_data()
    {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QStringList>("texts");  // title, message, Yes, No
        QTest::addRow("German") << QByteArray("de_DE.UTF-8")
                                << QStringList{"Bestätigung", "Anwendung neu starten?", "Ja", "Nein"};
        QTest::addRow("English") << QByteArray("en_US.UTF-8")
                                 << QStringList{"Confirmation", "Restart Application?", "Yes", "No"};
    }
    void resetAsksInTheUsersLanguage()
    {
        QFETCH(QByteArray, lang);
        QFETCH(QStringList, texts);
        QVERIFY(QDir(exeDir()).mkpath(QStringLiteral("Languages")));
        const QDir shipped(QStringLiteral(VOXMIRA_SOURCE_DIR "/languages"));
        // The form looks for translations below its own folder, so the shipped files are copied
        // there.
        for (const QString& name : shipped.entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), exeDir() + QStringLiteral("/Languages/") + name));
        setLocale(lang);
        writeSettings("Speech Speed=3\r\n");
        const QByteArray before = settingsContent();
        auto form = makeForm();

        QStringList seen;
        setMessageDlgAnswerer([&](QMessageBox& box) {
            // Title, message, Yes and No are gathered in the order of the "texts" column, so one
            // comparison covers all four.
            seen = QStringList{box.windowTitle(), box.text(), box.button(QMessageBox::Yes)->text(),
                               box.button(QMessageBox::No)->text()};
            return box.button(QMessageBox::No);
        });
        QTimer::singleShot(0, action(*form, "ResettoDefaults1"), &QAction::trigger);
        // The posted command runs inside this loop. False means the watchdog had to end it after
        // 300 ms, so answering No did not quit.
        QVERIFY(!runUntilQuit(300));  // No: the program goes on
        QCOMPARE(seen, texts);
        QCOMPARE(settingsContent(), before);
        QVERIFY(m_started.isEmpty());
        QVERIFY(form->placementSaveEnabled());
    }

    void resetAnsweredYesRestartsWithoutSettings()
    {
        writeSettings("Speech Speed=3\r\nLeft=10\r\nTop=10\r\n");
        auto form = makeForm();
        setMessageDlgAnswerer([](QMessageBox& box) { return box.button(QMessageBox::Yes); });
        QTimer::singleShot(0, action(*form, "ResettoDefaults1"), &QAction::trigger);
        // Ten seconds is only a limit: the loop returns as soon as the program quits.
        QVERIFY(runUntilQuit(10000));
        QVERIFY(!QFile::exists(settingsPath()));
        QCOMPARE(m_started, QStringList{exePath()});
        QVERIFY(!form->placementSaveEnabled());
        QVERIFY(m_errors.isEmpty());

        // Whatever happens to the window while this copy ends writes nothing back.
        form->resize(420, 260);
        // Delivers the resize now. A resize normally stores the placement, so without this the
        // check below could pass before the handler had run.
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(settingsPath()));
    }

    void resetWhoseRestartFailsKeepsThisCopyRunning()
    {
        writeSettings("Speech Speed=3\r\n");
        m_startSucceeds = false;
        auto form = makeForm();
        setMessageDlgAnswerer([](QMessageBox& box) { return box.button(QMessageBox::Yes); });
        QTimer::singleShot(0, action(*form, "ResettoDefaults1"), &QAction::trigger);
        QVERIFY(!runUntilQuit(300));
        QCOMPARE(m_errors, QStringList{QStringLiteral("Cannot start %1.").arg(exePath())});
        // This copy goes on after the failed start, so later changes to its window must be stored
        // again.
        QVERIFY(form->placementSaveEnabled());
    }

    void helpOpensTheProductsHelpPage_data()
    {
        QTest::addColumn<QString>("productName");
        QTest::addColumn<QString>("path");
        // An empty name means the product name is left as the program set it. In the next row "My
        // Vox Mira" becomes my-vox-mira: small letters, with a hyphen for each blank.
        QTest::addRow("this product") << QString() << QStringLiteral("/help/voxmira/");
        QTest::addRow("blanks and capitals") << QStringLiteral("My Vox Mira") << QStringLiteral("/help/my-vox-mira/");
    }
    void helpOpensTheProductsHelpPage()
    {
        QFETCH(QString, productName);
        QFETCH(QString, path);
        auto form = makeForm();
        // appValues() is shared by the whole process, so the name is saved here and put back for
        // the tests that follow.
        const QString saved = appValues().ProductName;
        if (!productName.isEmpty())
            appValues().ProductName = productName;
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
        action(*form, "Help2")->trigger();
        // Handler and name are restored before the first check, because a failing QCOMPARE returns
        // at once and would leave a pointer to the dead recorder behind.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        appValues().ProductName = saved;
        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(recorder.urls[0].toString(), QStringLiteral("http://") + MakerSite() + path);
        QVERIFY(m_errors.isEmpty());
    }
};

int main(int argc, char** argv)
{
    // The type matters: clickFromEventLoop() relies on this application object to catch and report
    // what a handler throws.
    VoxmiraApplication app(argc, argv);
    AppFormOptionsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "AppFormOptionsTest.moc"
