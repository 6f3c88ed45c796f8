// The update check as the main window runs it (against loopback servers, with short time-outs
// and a fixed day), the menu item, and the update notice's behaviour.
#include "support/SendMouse.h"
#include "app/AppValues.h"
#include "language/Language.h"
#include "support/AppFormTestBase.h"
#include "support/LoopbackServers.h"
#include "web/TChecker.h"
#include "web/TNewVer.h"
#include "web/core/Scrambler.h"
#include "web/linux/UpdateStoreIni.h"

#include <httplib.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace voxmira;

namespace {

// Runs the update check inside the real main window against loopback servers, then tests the
// notice window by itself. makeForm points the check at a test server and fixes its day; the check
// works beside the main thread, and the tests wait for the menu item to be enabled again, or for
// the notice to appear, before they look at the results. Tests of the notice alone build a TNewVer
// on the stack and drive it by calling its timer handler, clicking, or sending mouse events.
const char* const NewReply = "<version>1.4</version>\r\n<url>https://dl.example/Voxmira-1.4.exe</url>\r\n\r\n"
                             "<result>1</result>\r\n";

// Searches the application's top-level windows, whoever owns the notice. Hidden windows are in
// that list too, so a result that is not null does not yet mean that the notice can be seen.
TNewVer* findNotice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<TNewVer*>(w))
            return notice;
    return nullptr;
}

} // namespace

// The offscreen platform cannot shape or raise windows; the notice's animation asks for both.
static QtMessageHandler g_previousHandler = nullptr;
// Drops messages by their opening words and passes the others on, so that real warnings still
// reach the test log. Without an earlier handler they go to stderr.
static void dropPlatformLimits(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class WebTest : public AppFormTestBase {
    Q_OBJECT
private:
    // Filled by the openUrl function that makeForm() installs, so that no browser starts.
    QList<QUrl> m_opened;

    // The store lies below the user's configuration folder even when the settings sit beside the
    // program.
    std::string storeFile() const
    {
        return UpdateStoreIni::defaultFile(configDir().toStdString(), "MIRTANE", "Voxmira").string();
    }

    std::unique_ptr<TAppForm> makeForm(const std::string& site, int timeoutMs = 2000)
    {
        AppFormEnvironment env = baseEnvironment();
        // Captures copies, because the window may call this after makeForm() has returned and its
        // arguments are gone.
        env.adjustUpdateCheck = [site, timeoutMs](UpdateCheckSetup& setup) {
            setup.inputs.site = site;
            setup.inputs.timeoutMs = timeoutMs;
            setup.inputs.today = [] { return std::string("01.05.24"); };
        };
        env.openUrl = [this](const QUrl& url) { m_opened << url; };
        return std::make_unique<TAppForm>(env);
    }
    static QAction* action(TAppForm& form, const char* name)
    {
        return form.findChild<QAction*>(QString::fromLatin1(name));
    }
    static QTimer* timer(QObject& owner, const char* name) { return owner.findChild<QTimer*>(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        // After QTest's own handler, which it installs when the run starts.
        g_previousHandler = qInstallMessageHandler(dropPlatformLimits);
        // A proxy named in the environment could draw the requests away from the loopback servers,
        // so the variables go before the first window is built.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(v);
    }

    void init()
    {
        resetFolder();
        m_opened.clear();
    }

    void cleanup()
    {
        // A leftover notice would be found by the next test. Deleting null does nothing, and
        // notices on a test's stack are already destroyed when cleanup() runs, so none is deleted
        // twice.
        delete findNotice();
        // Loaded texts outlive the test that loaded them; the German ones from
        // textsAreTranslated() must not reach later tests.
        LoadLanguage(QStringLiteral("none"), exeDir());
    }

    void checkShowsTheNoticeAtTheTopRight()
    {
        test::LoopbackServer plain;  // no TLS: the secure attempt fails and the plain one answers
        plain.post("/php/check2.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(NewReply, "text/plain");
        });
        plain.start();
        auto form = makeForm(plain.site());
        form->show();
        QAction* item = action(*form, "UpdateNotifications1");
        // Disabled while the check runs, and checked because a missing ShowUpdate counts as on.
        QVERIFY(!item->isEnabled());
        QVERIFY(item->isChecked());

        QTRY_VERIFY_WITH_TIMEOUT(findNotice() && findNotice()->isVisible(), 15000);
        TNewVer* notice = findNotice();
        QVERIFY(item->isEnabled());
        QVERIFY(item->isChecked());
        QVERIFY(!timer(*form, "TimerChecker")->isActive());
        // The secure attempt fails before it becomes a request, so only the plain one is counted.
        QCOMPARE(plain.requests(), 1);
        QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("UPDATE AVAILABLE"));
        QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Click to download Voxmira 1.4"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // QRect::right() is one less than the true edge, hence the + 1. On a screen 800 wide
        // starting at 0, x is 799 + 1 - 5 - 320 = 475, so the notice ends at 795, 5 pixels from
        // the edge.
        QCOMPARE(notice->geometry(), QRect(screen.right() + 1 - 5 - 320, screen.top() + 5, 320, 68));
        QVERIFY(notice->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                Qt::WindowDoesNotAcceptFocus));
        QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));
        // The offscreen platform activates every window it shows; the desktop test checks the focus.

        UpdateStoreIni store(storeFile());
        // The address is stored scrambled, so the expected text goes through the same function.
        QCOMPARE(store.readString("CurrentURL", ""), ScrambleText("https://dl.example/Voxmira-1.4.exe"));
        QCOMPARE(store.readString("LastUpdateCheck", ""), std::string("01.05.24"));
        QCOMPARE(appValues().DataFolder, exeDir() + u'/');
        QVERIFY(!QFile::exists(exeDir() + QStringLiteral("/update-store.ini")));

        // The link opens the download address and closes the notice.
        notice->Label2Click();
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://dl.example/Voxmira-1.4.exe"))});
        QVERIFY(!notice->isVisible());
        QVERIFY(m_errors.isEmpty());
        // Closing the main window deletes the notice with it.
        QPointer<TNewVer> guard(notice);
        // The QPointer turns null when its object is deleted, so the check below never touches a
        // dangling pointer.
        form.reset();
        QVERIFY(guard.isNull());
    }

    void switchedOffAsksNothingAndTheMenuItemSwitches()
    {
        UpdateStoreIni store(storeFile());
        store.open();
        store.writeInteger("ShowUpdate", 0);
        test::LoopbackServer plain;
        // The server offers a new version, so a request made in spite of the setting would bring
        // up a notice as well as raise the count.
        plain.post("/php/check2.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(NewReply, "text/plain");
        });
        plain.start();
        auto form = makeForm(plain.site());
        QAction* item = action(*form, "UpdateNotifications1");
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 15000);
        QVERIFY(!item->isChecked());
        QCOMPARE(plain.requests(), 0);
        QVERIFY(!findNotice());
        // HowMany reaches 1 although nothing was sent. This store was opened before the window
        // existed, so the read must pick up what the window wrote later.
        QCOMPARE(store.readInteger("HowMany", 0), 1);

        item->trigger();
        QVERIFY(item->isChecked());
        // The default of -1 is neither state, so a missing key cannot pass for a written value.
        QCOMPARE(store.readInteger("ShowUpdate", -1), 1);
        item->trigger();
        QVERIFY(!item->isChecked());
        QCOMPARE(store.readInteger("ShowUpdate", -1), 0);
        QVERIFY(m_errors.isEmpty());
    }

    void otherShowUpdateValueKeepsTheItemCheckedAndShowsNothing()
    {
        UpdateStoreIni store(storeFile());
        store.open();
        // A value of 2 does not switch the check off as 0 does: the server is still asked, but its
        // new version is not announced.
        store.writeString("ShowUpdate", "2");
        test::LoopbackServer plain;
        plain.post("/php/check2.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(NewReply, "text/plain");
        });
        plain.start();
        auto form = makeForm(plain.site());
        QAction* item = action(*form, "UpdateNotifications1");
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 15000);
        QVERIFY(item->isChecked());
        QCOMPARE(plain.requests(), 1);
        // The item could be enabled shortly before a notice appears, so a wrong one gets time to
        // show.
        QTest::qWait(50);
        QVERIFY(!findNotice());
    }

    void theWindowNeverWaitsForTheNetwork()
    {
        test::SilentServer silent;
        // With 1500 ms the first attempt is still pending during the 500 ms measured below, while
        // two attempts end after about 3 seconds, well inside the limit of 15.
        auto form = makeForm(silent.site(), 1500);
        QAction* item = action(*form, "UpdateNotifications1");
        QTRY_VERIFY_WITH_TIMEOUT(silent.connections() == 1, 5000);
        // While the checker waits on the silent server, the main thread's events flow.
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&ticks] { ++ticks; });
        beat.start(20);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(500);
        // A free event loop gives up to 500 / 20 = 25 ticks. Asking for 10 allows for a busy
        // machine, yet a blocked main thread would fall short.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(!item->isEnabled());
        // Both attempts fail; the item is enabled as usual and nothing is shown.
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 15000);
        // One connection belongs to the secure attempt and one to the plain attempt.
        QCOMPARE(silent.connections(), 2);
        QVERIFY(item->isChecked());
        QVERIFY(!findNotice());
        QVERIFY(m_errors.isEmpty());
    }

    void noticeCountsDownAndShrinksAway()
    {
        TNewVer notice(QStringLiteral("1.4"), QString(), QStringLiteral("Voxmira"), QStringLiteral("maker.test"));
        QTRY_VERIFY(notice.isVisible());
        QTRY_VERIFY(!notice.isAnimating());
        QTimer* close = timer(notice, "TimerClose");
        QCOMPARE(close->interval(), 1000);
        QCOMPARE(timer(notice, "TimerLink")->interval(), 100);
        // Calling the handler saves ten seconds of waiting. No events are processed between the
        // calls, so the real timer cannot add a tick: ten calls leave the notice up, and the
        // eleventh brings the countdown to 0 and starts the shrinking.
        for (int i = 0; i < 10; ++i)
            notice.TimerCloseTimer();
        QVERIFY(notice.isVisible());
        QVERIFY(!notice.isAnimating());
        notice.TimerCloseTimer();
        QCOMPARE(notice.closeCountdown(), 0);
        QVERIFY(!close->isActive());
        QVERIFY(notice.isAnimating());
        QTRY_VERIFY(!notice.isVisible());
    }

    void closeButtonHidesAtOnce()
    {
        TNewVer notice(QStringLiteral("1.4"), QString(), QStringLiteral("Voxmira"), QStringLiteral("maker.test"));
        QTRY_VERIFY(notice.isVisible() && !notice.isAnimating());
        // Unlike the countdown, the button hides the notice without animation; it must also stop
        // TimerLink, which would otherwise run on behind a hidden window.
        notice.findChild<QToolButton*>(QStringLiteral("Button1"))->click();
        QVERIFY(!notice.isVisible());
        QVERIFY(!notice.isAnimating());
        QVERIFY(!timer(notice, "TimerLink")->isActive());
    }

    void linkOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("opened");
        QTest::newRow("download address") << "https://dl.example/a?b=1" << "https://dl.example/a?b=1";
        QTest::newRow("empty: home page") << "" << "http://maker.test";
        QTest::newRow("script") << "javascript:alert(1)" << "http://maker.test";
        QTest::newRow("local file") << "file:///etc/passwd" << "http://maker.test";
        QTest::newRow("program") << "/usr/bin/xterm -e sh" << "http://maker.test";
    }
    void linkOpensOnlyWebAddresses()
    {
        QFETCH(QString, download);
        QFETCH(QString, opened);
        QList<QUrl> urls;
        TNewVer notice(QStringLiteral("1.4"), download, QStringLiteral("Voxmira"), QStringLiteral("maker.test"),
                       [&urls](const QUrl& url) { urls << url; });
        QTRY_VERIFY(notice.isVisible());
        // A left click on the link, as the user makes it.
        auto* label = notice.findChild<QLabel*>(QStringLiteral("Label2"));
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        // Comparing the whole list also proves that one click opens one address only.
        QCOMPARE(urls, QList<QUrl>{QUrl(opened)});
        QVERIFY(!notice.isVisible());
    }

    void linkShowsTheHoverColour()
    {
        TNewVer notice(QStringLiteral("1.4"), QString(), QStringLiteral("Voxmira"), QStringLiteral("maker.test"));
        QTRY_VERIFY(notice.isVisible() && !notice.isAnimating());
        auto* label = notice.findChild<QLabel*>(QStringLiteral("Label2"));
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        // With equal colours the comparisons below would pass without any change.
        QVERIFY(highlight != text);
        QCursor::setPos(label->mapToGlobal(label->rect().center()));
        // TimerLink has an interval of 100 ms, so 500 ms leaves room for several ticks.
        QTRY_COMPARE_WITH_TIMEOUT(label->palette().color(QPalette::WindowText), highlight, 500);
        QCursor::setPos(notice.mapToGlobal(QPoint(-50, -50)));
        QTRY_COMPARE_WITH_TIMEOUT(label->palette().color(QPalette::WindowText), text, 500);
    }

    void draggingMovesWithAnyButtonButTheRightOne()
    {
        TNewVer notice(QStringLiteral("1.4"), QString(), QStringLiteral("Voxmira"), QStringLiteral("maker.test"));
        QTRY_VERIFY(notice.isVisible() && !notice.isAnimating());
        auto* image = notice.findChild<QLabel*>(QStringLiteral("Image1"));
        auto* label1 = notice.findChild<QLabel*>(QStringLiteral("Label1"));
        auto* link = notice.findChild<QLabel*>(QStringLiteral("Label2"));
        struct Case { QWidget* part; Qt::MouseButton button; bool moves; };
        const Case cases[] = {{image, Qt::LeftButton, true},   {label1, Qt::MiddleButton, true},
                              {&notice, Qt::LeftButton, true}, {image, Qt::RightButton, false},
                              {link, Qt::LeftButton, false}};
        for (const Case& c : cases) {
            // Read afresh for each case, since every moving case leaves the notice 40 pixels
            // further left and 25 lower.
            const QPoint before = notice.pos();
            const QPoint start = c.part->mapToGlobal(QPoint(2, 2));
            sendMouse(c.part, QEvent::MouseButtonPress, c.button, start);
            sendMouse(c.part, QEvent::MouseMove, c.button, start + QPoint(-30, 20));
            // The offset counts from the press, not from the previous move: the notice must end at
            // (-40, 25), while adding up both moves would give (-70, 45). Global positions are
            // used because the pressed part travels with the window.
            sendMouse(c.part, QEvent::MouseMove, c.button, start + QPoint(-40, 25));
            sendMouse(c.part, QEvent::MouseButtonRelease, c.button, start + QPoint(-40, 25));
            QCOMPARE(notice.pos(), c.moves ? before + QPoint(-40, 25) : before);
            QCOMPARE(notice.size(), QSize(320, 68));
            // Released: moving no longer drags.
            sendMouse(c.part, QEvent::MouseMove, Qt::NoButton, start + QPoint(-100, 100));
            QCOMPARE(notice.pos(), c.moves ? before + QPoint(-40, 25) : before);
        }
        // The last case pressed the link at (2, 2) but released at (-38, 27) in its coordinates,
        // outside its left edge, and that must not close the notice as a click does.
        QVERIFY(notice.isVisible());
    }

    void textsAreTranslated()
    {
        QDir(exeDir()).mkpath(QStringLiteral("Languages"));
        QFile file(exeDir() + QStringLiteral("/Languages/Test.lang.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{UPDATE AVAILABLE}NEUE VERSION\r\n{Click to download}Herunterladen:\r\n");
        // Closing flushes QFile's buffer; until then LoadLanguage() might find the file empty.
        file.close();
        LoadLanguage(QStringLiteral("Test"), exeDir());
        // The language must be loaded first, because the labels are read right after construction,
        // with no events processed in between.
        TNewVer notice(QStringLiteral("2.0"), QString(), QStringLiteral("Voxmira"), QStringLiteral("maker.test"));
        QCOMPARE(notice.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("NEUE VERSION"));
        // Only the opening words come from the language file; the program name and version are
        // appended to the translation.
        QCOMPARE(notice.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Herunterladen: Voxmira 2.0"));
    }
};

int main(int argc, char** argv)
{
    // Qt needs the application object before the first widget is created.
    VoxmiraApplication app(argc, argv);
    WebTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WebTest.moc"
