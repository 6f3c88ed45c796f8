/*
 * Checks how the main window starts, restores its stored state, stores its placement, reports
 * errors and exits. A test first prepares the program's folder, because the form reads the
 * settings file, the probe file and the auto-run entry while it is being constructed. makeForm()
 * leaves the window hidden, so constructor results can be checked first, and showAndSettle() then
 * shows it where window events matter. Results are read from the child widgets, from the
 * process-wide appValues() and from the raw bytes of the settings file, where line ends and key
 * order count.
 */
#include "app/AppForm.h"
#include "app/AppValues.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "fakes/FakeAutoRunEntry.h"
#include "support/AppFormTestBase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace voxmira;

class AppFormTest : public AppFormTestBase {
    Q_OBJECT
private:


    std::unique_ptr<TAppForm> makeForm()
    {
        AppFormEnvironment env = baseEnvironment();
        return std::make_unique<TAppForm>(env);
    }
    // QVERIFY in this helper returns only from the helper: the test is marked as failed, but its
    // caller goes on with the next line.
    static void showAndSettle(TAppForm& form)
    {
        form.show();
        // A minimized window may never be exposed, so being minimized is accepted as settled too.
        QVERIFY(QTest::qWaitForWindowExposed(&form) || form.isMinimized());
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        resetFolder();
    }

    void layoutMenuAndTitle()
    {
        auto form = makeForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("MIRTANE - Voxmira"));
        QCOMPARE(appValues().AppTitle, QStringLiteral("MIRTANE - Voxmira"));
        QCOMPARE(appValues().VersionText, QStringLiteral("1.3"));
        QCOMPARE(appValues().DataFolder, exeDir() + u'/');
        for (const char* name : {"Panel1", "zoomImage", "pnlMain", "gbTTS", "Panel2", "Label1", "cbVoices", "Panel3",
                                 "Label2", "Label3", "TrackBar1", "Label4", "gbZoom", "Panel4", "Label5", "Label6",
                                 "tbZoomFactor", "Label7", "chkCrosshair", "StatusBar1"})
            QVERIFY2(form->findChild<QWidget*>(QString::fromLatin1(name)), name);
        // The form has not been shown, so isVisible() would be false for every child.
        // isVisibleTo() tells whether a child would appear once the form does.
        QVERIFY(form->findChild<QWidget*>(QStringLiteral("pnlMain"))->isVisibleTo(form.get()));
        QVERIFY(!form->findChild<QWidget*>(QStringLiteral("zoomImage"))->isVisibleTo(form.get()));
        QCOMPARE(form->findChild<QGroupBox*>(QStringLiteral("gbZoom"))->title(), QStringLiteral(" Zoom"));
        auto* speed = form->findChild<QSlider*>(QStringLiteral("TrackBar1"));
        QCOMPARE(speed->minimum(), -10);
        QCOMPARE(speed->maximum(), 10);
        auto* zoom = form->findChild<QSlider*>(QStringLiteral("tbZoomFactor"));
        QCOMPARE(zoom->minimum(), 1);
        QCOMPARE(zoom->maximum(), 4);
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("StatusBar1Panel0"))->text(), MakerSite());

        struct Item { const char* name; const char* caption; const char* shortcut; bool checkable, checked, enabled; };
        // These are the states without a settings file: speech, zoom and update notifications are
        // ticked, the last one also greyed out. The captions include the & that marks the shortcut
        // letter, as text() returns it.
        const Item items[] = {
            {"Exit1", "Exit", "Alt+F4", false, false, true},
            {"exttoSpeech1", "Text to Speech", "", true, true, true},
            {"Zoom1", "Zoom", "", true, true, true},
            {"AutoRunatStartup1", "Auto-Run at Startup", "", true, false, true},
            {"StartMinimized1", "Start Minimized", "", true, false, true},
            {"ResettoDefaults1", "Reset to Defaults", "", false, false, true},
            {"Help2", "Online Help", "F1", false, false, true},
            {"UpdateNotifications1", "Update Notifications", "", true, true, false},
            {"SendFeedback1", "Send &Feedback...", "", false, false, true},
            {"About1", "&About...", "", false, false, true},
        };
        for (const Item& i : items) {
            auto* a = form->findChild<QAction*>(QString::fromLatin1(i.name));
            QVERIFY2(a, i.name);
            QCOMPARE(a->text(), QString::fromLatin1(i.caption));
            QCOMPARE(a->shortcut().toString(), QString::fromLatin1(i.shortcut));
            QCOMPARE(a->isCheckable(), i.checkable);
            QCOMPARE(a->isChecked(), i.checked);
            QCOMPARE(a->isEnabled(), i.enabled);
        }
        QStringList menus;
        for (QAction* a : form->menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"File", "Options", "Help"}));

        struct Timer { const char* name; int interval; };
        // The test has not entered the event loop yet, so the timers are seen as the constructor
        // left them: already running, with intervals in milliseconds.
        for (const Timer& t : {Timer{"TimerChecker", 1000}, Timer{"TimerDetectText", 50}, Timer{"TimerVoices", 1},
                               Timer{"TimerZoom", 25}}) {
            auto* timer = form->findChild<QTimer*>(QString::fromLatin1(t.name));
            QVERIFY2(timer && timer->isActive(), t.name);
            QCOMPARE(timer->interval(), t.interval);
        }
    }

    void freshStartWritesNothingAndOpensCentredAtDesignSize()
    {
        auto form = makeForm();
        showAndSettle(*form);
        // Gives the short timers time to tick, such as TimerVoices at 1 ms and TimerZoom at 25 ms.
        // Neither they nor showing the window may create the settings file.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(settingsPath()));
        QCOMPARE(form->width(), 511);  // the design's client width; the frame comes on top
        const QSize frame = form->frameGeometry().size() - form->size();
        // The smallest size is meant with the frame, while minimumSize() is without it. With a
        // frame of 8 x 31, the client minimum would have to be 150 x 146.
        QCOMPARE(form->minimumSize() + frame, QSize(158, 177));
        auto* speed = form->findChild<QSlider*>(QStringLiteral("TrackBar1"));
        QCOMPARE(speed->value(), 0);
        QVERIFY(form->findChild<QCheckBox*>(QStringLiteral("chkCrosshair"))->isChecked());
    }

    void restoresPlacementAndStoredControls_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QRect>("outer");  // empty: not restored
        QTest::addColumn<int>("state");
        QTest::addRow("placement") << QByteArray("Left=30\r\nTop=40\r\nWidth=600\r\nHeight=300\r\n")
                                   << QRect(30, 40, 600, 300) << int(Qt::WindowNoState);
        // The stored word is matched with its capitals, so "maximized" is ignored and the window
        // opens normal.
        QTest::addRow("lower-case maximized") << QByteArray("WindowState=maximized\r\n") << QRect()
                                              << int(Qt::WindowNoState);
        QTest::addRow("maximized") << QByteArray("WindowState=Maximized\r\n") << QRect() << int(Qt::WindowMaximized);
        // With both settings present, StartMinimized decides the state.
        QTest::addRow("minimized wins") << QByteArray("WindowState=Maximized\r\nStartMinimized=ON\r\n") << QRect()
                                        << int(Qt::WindowMinimized);
    }
    void restoresPlacementAndStoredControls()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QRect, outer);
        QFETCH(int, state);
        writeSettings(settings);
        const QByteArray before = settingsContent();
        auto form = makeForm();
        if (!outer.isEmpty())
            QCOMPARE(form->frameGeometry(), outer);
        QCOMPARE(int(form->windowState()), state);
        // Only the row with StartMinimized=ON expects a minimized window, so the expected state
        // also tells whether the menu item is ticked.
        QCOMPARE(form->findChild<QAction*>(QStringLiteral("StartMinimized1"))->isChecked(),
                 state == int(Qt::WindowMinimized));
        showAndSettle(*form);
        // The maximized row is left out, since going to that state can bring a real resize, which
        // is stored.
        if (state != int(Qt::WindowMaximized))
            QCOMPARE(settingsContent(), before);  // showing the window is not a change of size
    }

    void startReadsSwitchesExactly()
    {
        writeSettings("Speech Speed=-4\r\nCrosshair=OFF\r\nTTS=OFF\r\nZoom=off\r\n");
        // The command names another path than this program's folder, and the item must still be
        // ticked. It is set before makeForm() because the mark is read at the start.
        m_autoRun.entryCommand = "\"/opt/voxmira\" /auto";
        auto form = makeForm();
        QCOMPARE(form->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value(), -4);
        QVERIFY(!form->findChild<QCheckBox*>(QStringLiteral("chkCrosshair"))->isChecked());
        QVERIFY(!form->findChild<QAction*>(QStringLiteral("exttoSpeech1"))->isChecked());
        QVERIFY(form->findChild<QAction*>(QStringLiteral("Zoom1"))->isChecked());  // "off" is not "OFF"
        QVERIFY(form->findChild<QAction*>(QStringLiteral("AutoRunatStartup1"))->isChecked());
    }

    void resizeWritesPlacementByState()
    {
        auto form = makeForm();
        showAndSettle(*form);
        form->resize(400, 260);
        QCoreApplication::processEvents();
        const OuterRect r = form->outerRect();
        // The expected text takes its numbers from outerRect(), so Width holds the 400 of the
        // client area plus the frame. Height comes before Width in the file.
        const QByteArray normal = QStringLiteral("[Settings]\r\nLeft=%1\r\nTop=%2\r\nHeight=%3\r\nWidth=%4\r\nWindowState=Normal\r\n")
                                      .arg(r.left).arg(r.top).arg(r.height).arg(r.width).toLatin1();
        QCOMPARE(QRect(r.left, r.top, r.width, r.height), form->frameGeometry());
        QCOMPARE(form->width(), 400);
        QCOMPARE(settingsContent(), normal);

        form->move(5, 5);  // moving alone writes nothing
        QCoreApplication::processEvents();
        QCOMPARE(settingsContent(), normal);

        form->showMaximized();
        QTRY_VERIFY(form->isMaximized());
        QTest::qWait(50);  // the platform's own resize for the new state comes after the state
        QByteArray maximized = normal;
        // Only the state may change. The four numbers stay those of the normal window, so its size
        // is still known after a start in the maximized state.
        maximized.replace("WindowState=Normal", "WindowState=Maximized");
        QCOMPARE(settingsContent(), maximized);

        // With the file gone, any write while minimizing would create it again and be noticed.
        QFile::remove(settingsPath());
        form->showMinimized();
        QCoreApplication::processEvents();
        QVERIFY2(!QFile::exists(settingsPath()), settingsContent().constData());
    }

    void refusedWriteIsReportedOnceAndTheProgramGoesOn()
    {
        QVERIFY(QDir().mkpath(settingsPath()));  // a folder where the file should be
        auto form = makeForm();
        showAndSettle(*form);
        form->resize(420, 250);  // the application object catches what the handler throws
        // A resize stores five values, yet the list must hold exactly one message: the first
        // refused write ends the attempt.
        QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to write to %1.").arg(settingsPath())});
    }

    void probeFileSendsSettingsToTheUserFolder()
    {
        // The mere presence of chk.tmp beside the program moves the data folder. Without it
        // DataFolder is the program's own folder, as layoutMenuAndTitle() checks. It must exist
        // before the form is made.
        QFile probe(exeDir() + QStringLiteral("/chk.tmp"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.close();
        auto form = makeForm();
        QCOMPARE(appValues().DataFolder, configDir() + QStringLiteral("/MIRTANE/Voxmira/"));
        // The form has to create the folder as well as name it, or the first write of a setting
        // would have nowhere to go.
        QVERIFY(QDir(configDir() + QStringLiteral("/MIRTANE/Voxmira")).exists());
    }

    void errorBoxIsNotStackedForTheSameError()
    {
        int shown = 0;
        // The presenter stands in for the message box and reports the same text while it is still
        // "open". That inner report has to be dropped, or the two would call each other without
        // end. So `shown` stays at 1.
        ErrorReporter::setPresenter([&](const QString&, const QString&) {
            ++shown;
            ErrorReporter::report(QStringLiteral("Disk full"));  // a timer raising again inside the box
        });
        ErrorReporter::report(QStringLiteral("Disk full"));
        QCOMPARE(shown, 1);
        // Once the box has closed the text is forgotten, so the same error can be shown again
        // later.
        QVERIFY(!ErrorReporter::isShowing(QStringLiteral("Disk full")));
        // A missing full stop is added at the end, and the dot inside "settings.ini" does not
        // count as one. "Done." already ends with a full stop and stays as it is.
        QCOMPARE(ErrorReporter::boxText(QStringLiteral("Unable to write to /x/settings.ini")),
                 QStringLiteral("Unable to write to /x/settings.ini."));
        QCOMPARE(ErrorReporter::boxText(QStringLiteral("Done.")), QStringLiteral("Done."));
    }

    void exitEndsTheEventLoop()
    {
        auto form = makeForm();
        showAndSettle(*form);
        // The exit is posted so that it runs inside exec(). A quit requested before the loop
        // starts has no effect, and the loop would then run until the watchdog ends it.
        QTimer::singleShot(0, form.get(), [&] { form->findChild<QAction*>(QStringLiteral("Exit1"))->trigger(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&] { timedOut = true; QCoreApplication::exit(1); });
        watchdog.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
        // Leaving the program without having changed anything must not create a settings file.
        QVERIFY(!QFile::exists(settingsPath()));
    }
};

int main(int argc, char** argv)
{
    // refusedWriteIsReportedOnceAndTheProgramGoesOn() needs this application type, because an
    // exception from an event handler is caught here and ends up in m_errors.
    VoxmiraApplication app(argc, argv);
    AppFormTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "AppFormTest.moc"
