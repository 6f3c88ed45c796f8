// The reading loop of the main window: what the tick speaks as the text under the pointer
// changes, the speech switch and the speed slider, against a fake pointer and a fake engine.
#include "app/AppForm.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "fakes/FakeAutoRunEntry.h"
#include "fakes/FakePointerMotion.h"
#include "fakes/FakePointerTextSource.h"
#include "fakes/FakeSpeechVoice.h"
#include "support/AppFormTestBase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

using namespace voxmira;

using Steps = QList<std::optional<QString>>;  // nothing: no window under the pointer
// Lets QTest::addColumn and QFETCH carry the list in a QVariant; it has to stand at global scope,
// before the first use.
Q_DECLARE_METATYPE(Steps)

class ReadingTest : public AppFormTestBase {
    Q_OBJECT
private:
    // The form gets bare pointers to both fakes, so they must outlive it: forms are locals of the
    // test functions, and init() makes new fakes only once those are gone.
    std::unique_ptr<FakeSpeechVoice> m_speech;
    std::unique_ptr<FakePointerTextSource> m_pointer;

    std::unique_ptr<TAppForm> makeForm(PointerMotion* motion = nullptr)
    {
        AppFormEnvironment env = baseEnvironment();
        env.speech = m_speech.get();
        env.pointerText = m_pointer.get();
        if (motion)
            env.pointerMotion = motion;
        auto form = std::make_unique<TAppForm>(env);
        auto* voices = form->findChild<QTimer*>(QStringLiteral("TimerVoices"));
        // A timer fills the voice list after construction and stops when done, so the tests can
        // select a voice straight away. qFatal ends the run, as QVERIFY cannot be used in a
        // function that returns a value.
        if (!QTest::qWaitFor([&] { return !voices->isActive(); }, 5000))
            qFatal("the voice list was not filled");
        return form;
    }
    // Waits for two ticks, so that at least one whole tick has seen the current state.
    void tick()
    {
        // reads has to grow on ticks that look nothing up, too: tests call this with no pointer
        // position and with the pointer on the form's own label. hitTests is the separate count of
        // lookups.
        const int from = m_pointer->reads;
        if (!QTest::qWaitFor([&] { return m_pointer->reads >= from + 2; }, 5000))
            qFatal("the reading timer does not run");
    }
    // The texts handed to the engine, in order, with the markup they were wrapped in.
    QStringList spokenMarkup() const
    {
        QStringList out;
        // rfind with position 0 is a starts-with test. The prefix has 9 characters, so substr(9)
        // leaves the markup; other calls, such as Disconnect or Voice v0, are passed over.
        for (const std::string& c : m_speech->calls)
            if (c.rfind("Speak 11 ", 0) == 0)
                out << QString::fromStdString(c.substr(9));
        return out;
    }
    QStringList spoken() const
    {
        QStringList out;
        for (QString m : spokenMarkup()) {
            // The text stands in the innermost element, so cutting after the opening tag and
            // before the first closing one leaves it alone. The text cannot hold that closing tag
            // itself, as cleaning turns the less-than sign into words.
            const QString open = QStringLiteral("<PITCH MIDDLE=\"0\">");
            m = m.mid(m.indexOf(open) + open.size());
            out << m.left(m.indexOf(QStringLiteral("</PITCH>")));
        }
        return out;
    }
    static QList<QWidget*> speechControls(TAppForm& form)
    {
        // The group box and its controls are listed singly, so that a failure message can name the
        // one in the wrong state. A name that matches nothing would put a null pointer into the
        // list.
        QList<QWidget*> out;
        for (const char* name : {"gbTTS", "cbVoices", "TrackBar1", "Label1", "Label2", "Label3", "Label4"})
            out << form.findChild<QWidget*>(QString::fromLatin1(name));
        return out;
    }

private slots:
    void init()
    {
        // Runs before each test and each data row, so calls and counts start afresh. The two
        // voices take the positions 0 and 1, which the fake reports as v0 and v1.
        resetFolder();
        m_speech = std::make_unique<FakeSpeechVoice>(std::vector<std::string>{"Alpha", "Beta"});
        m_pointer = std::make_unique<FakePointerTextSource>();
    }

    void speaksEachNewText_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("expected");
        using S = std::optional<QString>;
        QTest::addRow("resting on one control") << Steps{S("A"), S("A"), S("A")} << QStringList{"A"};
        QTest::addRow("A, B, A") << Steps{S("A"), S("B"), S("A")} << QStringList{"A", "B", "A"};
        // The last text spoken outlives a gap: no text, blanks and no window neither speak nor
        // make the form forget it, so A coming back stays silent. S("") is an empty text, S() is
        // no value.
        QTest::addRow("A, no text, A") << Steps{S("A"), S(""), S("A")} << QStringList{"A"};
        QTest::addRow("A, blanks, A") << Steps{S("A"), S("   "), S("A")} << QStringList{"A"};
        QTest::addRow("A, no window, A") << Steps{S("A"), S(), S("A")} << QStringList{"A"};
        QTest::addRow("letter case is a change") << Steps{S("ok"), S("OK")} << QStringList{"ok", "OK"};
        QTest::addRow("a counter is read at each change") << Steps{S("1"), S("2"), S("3")} << QStringList{"1", "2", "3"};
        // Blanks at the ends go, a single & goes, && becomes the word "and", and a less-than sign
        // becomes words with no blanks put round them, hence "asmaller thanb".
        QTest::addRow("captions are cleaned")
            << Steps{S("  &Save && Exit "), S("&&"), S("&File"), S("a<b")}
            << QStringList{"Save and Exit", "and", "File", "asmaller thanb"};
        QTest::addRow("same text once cleaned") << Steps{S("&Open"), S("Open ")} << QStringList{"Open"};
    }
    void speaksEachNewText()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, expected);
        auto form = makeForm();
        for (const std::optional<QString>& s : steps) {
            // An empty optional is passed on as such, so that no window and an empty text stay
            // distinct for the form.
            m_pointer->text = s ? std::optional(s->toStdU16String()) : std::nullopt;
            tick();
        }
        QCOMPARE(spoken(), expected);
        // Every utterance releases the previous voice object and speaks with the selected voice.
        const std::vector<std::string> tail(m_speech->calls.end() - 4, m_speech->calls.end());
        QCOMPARE(tail[0], std::string("Disconnect"));
        QCOMPARE(tail[1], std::string("GetVoices"));
        QCOMPARE(tail[2], std::string("Voice v0"));
        QVERIFY(m_errors.isEmpty());
    }

    // The loop reads the pointer as soon as it comes to rest, without waiting for a tick (the
    // tick is stopped here), once for motions in a row, and by the tick's rules: a text already
    // spoken is not spoken again.
    void pointerComingToRestIsReadWithoutATick()
    {
        FakePointerMotion motion;
        auto form = makeForm(&motion);
        form->findChild<QTimer*>(QStringLiteral("TimerDetectText"))->stop();
        // Ticks may have run while makeForm waited, so lookups are counted from here.
        const int before = m_pointer->hitTests;
        m_pointer->text = u"A";
        // No event is handled between the five motions, so they reach the loop as one burst.
        for (int i = 0; i < 5; ++i)
            motion.move();
        QTRY_COMPARE_WITH_TIMEOUT(spoken(), QStringList{"A"}, 5000);
        QTest::qWait(100);
        QCOMPARE(m_pointer->hitTests - before, 1);

        motion.move();
        // Waits for the lookup itself, since the spoken list must not change and so could not tell
        // when the motion was handled.
        QTRY_COMPARE_WITH_TIMEOUT(m_pointer->hitTests - before, 2, 5000);
        QCOMPARE(spoken(), QStringList{"A"});

        m_pointer->text = u"B";
        motion.move();
        QTRY_COMPARE_WITH_TIMEOUT(spoken(), (QStringList{"A", "B"}), 5000);
        QVERIFY(m_errors.isEmpty());
    }

    // Between motions nothing but the tick looks under the pointer: with the tick stopped, a
    // pointer that does not move (or no longer moves) causes no lookup at all.
    void stillPointerCausesNoHitTest()
    {
        FakePointerMotion motion;
        auto form = makeForm(&motion);
        form->findChild<QTimer*>(QStringLiteral("TimerDetectText"))->stop();
        m_pointer->text = u"A";
        const int before = m_pointer->hitTests;
        QTest::qWait(300);
        QCOMPARE(m_pointer->hitTests, before);

        motion.move();
        QTRY_COMPARE_WITH_TIMEOUT(m_pointer->hitTests, before + 1, 5000);
        QTest::qWait(300);
        QCOMPARE(m_pointer->hitTests, before + 1);
        QCOMPARE(spoken(), QStringList{"A"});
    }

    void noPointerPositionReadsNothing()
    {
        auto form = makeForm();
        m_pointer->position.reset();
        m_pointer->text = u"A";
        tick();
        QVERIFY(spoken().isEmpty());
    }

    void speaksWithTheSelectedVoice()
    {
        auto form = makeForm();
        // Position 1 is Beta; it exists by now because makeForm waits for the list.
        form->findChild<QComboBox*>(QStringLiteral("cbVoices"))->setCurrentIndex(1);
        m_pointer->text = u"A";
        tick();
        QCOMPARE(m_speech->voice(), std::string("v1"));
    }

    void sliderSetsTheRateOfTheNextUtterance_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("rate");
        QTest::addRow("0") << 0 << "0";
        QTest::addRow("10") << 10 << "+10";
        QTest::addRow("-10") << -10 << "-10";
        QTest::addRow("3") << 3 << "+3";
    }
    void sliderSetsTheRateOfTheNextUtterance()
    {
        QFETCH(int, position);
        QFETCH(QString, rate);
        auto form = makeForm();
        m_pointer->text = u"A";
        tick();
        auto* slider = form->findChild<QSlider*>(QStringLiteral("TrackBar1"));
        slider->setValue(position);
        tick();
        QCOMPARE(spoken(), QStringList{"A"});  // moving the slider speaks nothing again
        // The slider already stands at 0 with nothing stored, so setting 0 changes nothing and the
        // file need not hold the key. The line end in the search keeps 1 from matching 10.
        QVERIFY(settingsContent().contains("Speech Speed=" + QByteArray::number(position) + "\r\n") || position == 0);
        m_pointer->text = u"OK";
        tick();
        QCOMPARE(spokenMarkup().last(),
                 "<VOLUME LEVEL=\"50\"><RATE SPEED=\"" + rate + "\"><PITCH MIDDLE=\"0\">OK</PITCH></RATE></VOLUME>");
    }

    void storedSpeedOutsideTheRangeIsClampedAndWrittenBack()
    {
        writeSettings("Speech Speed=25\r\n");
        auto form = makeForm();
        QCOMPARE(form->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value(), 10);
        QVERIFY(settingsContent().contains("Speech Speed=10\r\n"));
    }

    void speechSwitch()
    {
        auto form = makeForm();
        auto* tts = form->findChild<QAction*>(QStringLiteral("exttoSpeech1"));
        QVERIFY(tts->isChecked());
        m_pointer->text = u"Long text being spoken";
        tick();
        QVERIFY(m_speech->held());

        tts->trigger();  // off: silent at once, controls disabled, stored
        QVERIFY(!tts->isChecked());
        // No event has run since the click, so speech is cut off in the handler and not at the
        // next tick.
        QVERIFY(!m_speech->held());
        QCOMPARE(m_speech->calls.back(), std::string("Disconnect"));
        for (QWidget* w : speechControls(*form))
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(settingsContent().contains("TTS=OFF\r\n"));

        m_pointer->text = u"A";  // followed while off, not spoken
        // This wait makes A the last text seen; otherwise it would be new once speech is back on,
        // and be spoken.
        tick();
        tts->trigger();  // on: nothing spoken for the text already under the pointer
        QVERIFY(tts->isChecked());
        for (QWidget* w : speechControls(*form))
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(settingsContent().contains("TTS=ON\r\n"));
        tick();
        QCOMPARE(spoken(), QStringList{"Long text being spoken"});
        m_pointer->text = u"B";
        tick();
        QCOMPARE(spoken(), (QStringList{"Long text being spoken", "B"}));
    }

    void refusedSpeechWriteKeepsSpeechAsItWas()
    {
        auto form = makeForm();
        auto* tts = form->findChild<QAction*>(QStringLiteral("exttoSpeech1"));
        m_pointer->text = u"Long text being spoken";
        tick();
        QVERIFY(m_speech->held());
        QVERIFY(QDir().mkpath(settingsPath()));  // a folder where the file should be
        // From the event loop, as a menu click comes: the application object reports what the
        // handler throws.
        QTimer::singleShot(0, tts, &QAction::trigger);
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY(tts->isChecked());
        // A handler that released the voice before writing would fail here, as the text being
        // spoken would be lost.
        QVERIFY(m_speech->held());
        for (QWidget* w : speechControls(*form))
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        m_pointer->text = u"B";
        tick();
        QCOMPARE(spoken(), (QStringList{"Long text being spoken", "B"}));
    }

    // Page Up and Page Down move the speed by two positions, and each move is stored.
    void speedPagesByTwo()
    {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* slider = form->findChild<QSlider*>(QStringLiteral("TrackBar1"));
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(slider->value(), 2);
        QVERIFY(settingsContent().contains("Speech Speed=2\r\n"));
        QTest::keyClick(slider, Qt::Key_PageDown);
        QTest::keyClick(slider, Qt::Key_PageDown);
        QCOMPARE(slider->value(), -2);
        QVERIFY(settingsContent().contains("Speech Speed=-2\r\n"));
    }

    void startsSilentWhenStoredOff()
    {
        writeSettings("TTS=OFF\r\n");
        auto form = makeForm();
        QVERIFY(!form->findChild<QAction*>(QStringLiteral("exttoSpeech1"))->isChecked());
        for (QWidget* w : speechControls(*form))
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(settingsContent().contains("TTS=OFF\r\n"));
        m_pointer->text = u"A";
        tick();
        QVERIFY(spoken().isEmpty());
    }

    void engineFailureIsReportedOncePerText()
    {
        m_speech->setVoices({});  // an empty voice list: no position to take
        auto form = makeForm();
        m_pointer->text = u"A";
        tick();
        // More ticks with the same text: a failed text counts as dealt with, so the error does not
        // come back with each tick. A new text is tried again, and fails again.
        tick();
        QCOMPARE(m_errors.size(), 1);
        m_pointer->text = u"B";
        tick();
        QCOMPARE(m_errors.size(), 2);
        QVERIFY(form->findChild<QTimer*>(QStringLiteral("TimerDetectText"))->isActive());
    }

    void ownWidgetsAreReadFromTheirCaptions()
    {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* label = form->findChild<QLabel*>(QStringLiteral("Label2"));
        // Would be spoken if the form asked the text source about its own window.
        m_pointer->text = u"not asked";
        const QPoint onLabel = label->mapToGlobal(label->rect().center());
        m_pointer->position = ScreenPoint{onLabel.x(), onLabel.y()};
        tick();
        QCOMPARE(spoken(), QStringList{"Speech Speed:"});
    }
};

int main(int argc, char** argv)
{
    // Built before the test and its widgets; the error counts in the tests depend on this class
    // reporting what handlers throw. The number of failures from qExec becomes the exit code.
    VoxmiraApplication app(argc, argv);
    ReadingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ReadingTest.moc"
