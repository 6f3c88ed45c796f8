// The voice list of the main window: filled once from the engine's collection, the saved voice
// selected by exact match, the user's pick written at once, late voices appended once.
#include "app/AppForm.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "fakes/FakeAutoRunEntry.h"
#include "fakes/FakeSpeechVoice.h"
#include "support/AppFormTestBase.h"
#include "speech/core/RegistryHiveMemory.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

using namespace voxmira;

// Builds the real main window on a fake speech engine and checks which row of the voice list ends
// up selected and what reaches the settings file. A test sets the starting voices and any saved
// name before it calls makeForm, because the window fills its list by itself once events run;
// filledList waits for that moment. The fake belongs to the fixture, so it keeps its voices when a
// test opens a second window. The last test leaves the list alone and checks the copying of
// registry voices.
Q_DECLARE_METATYPE(std::optional<QString>)

class SpeechVoiceListTest : public AppFormTestBase {
    Q_OBJECT
private:
    // Replaced by init() before every test and data row. The window gets only a plain pointer to
    // it, so a form must be gone before the next init(); the tests keep their forms in local
    // variables for that.
    std::unique_ptr<FakeSpeechVoice> m_speech;

    std::unique_ptr<TAppForm> makeForm(RegistryHive* registry = nullptr, std::function<bool()> admin = {})
    {
        AppFormEnvironment env = baseEnvironment();
        env.speech = m_speech.get();
        if (registry)
            env.voiceRegistry = registry;
        if (admin)
            env.isAdministrator = std::move(admin);
        return std::make_unique<TAppForm>(env);
    }
    // Runs the event loop until the one-shot voice timer has fired.
    static QComboBox* filledList(TAppForm& form)
    {
        // A single-shot QTimer is already inactive while its handler runs, but the condition is
        // looked at only between rounds of event processing, when the handler has returned. After
        // five seconds the result is null, which the callers check first.
        auto* timer = form.findChild<QTimer*>(QStringLiteral("TimerVoices"));
        if (!QTest::qWaitFor([&] { return !timer->isActive(); }, 5000))
            return nullptr;
        return form.findChild<QComboBox*>(QStringLiteral("cbVoices"));
    }
    static QStringList items(const QComboBox* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    static std::vector<std::string> toStd(const QStringList& l)
    {
        std::vector<std::string> out;
        for (const QString& s : l)
            out.push_back(s.toStdString());
        return out;
    }

private slots:
    void init()
    {
        resetFolder();
        m_speech = std::make_unique<FakeSpeechVoice>();
    }

    void fillsTheListAndSelectsTheSavedVoice_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<std::optional<QString>>("saved");  // nullopt: no "Speech Engine" key
        QTest::addColumn<int>("selected");
        const QStringList abc{"Alpha", "Beta", "Gamma"};
        QTest::addRow("missing setting") << abc << std::optional<QString>() << 0;
        // Without the key the saved name counts as empty, which exactly matches the voice without
        // description, so row 1 wins over the fallback to row 0.
        QTest::addRow("missing setting, a voice without description")
            << QStringList{"Alpha", "", "Gamma"} << std::optional<QString>() << 1;
        QTest::addRow("exact match") << abc << std::optional<QString>("Gamma") << 2;
        QTest::addRow("case differs") << abc << std::optional<QString>("gamma") << 0;
        // The search stops at the first hit: Alpha, Beta, Beta gives row 1, not 2.
        QTest::addRow("duplicates: the first") << QStringList{"Alpha", "Beta", "Beta"} << std::optional<QString>("Beta") << 1;
        QTest::addRow("no longer installed") << abc << std::optional<QString>("Delta") << 0;
        QTest::addRow("no voices") << QStringList{} << std::optional<QString>("Alpha") << -1;
    }
    void fillsTheListAndSelectsTheSavedVoice()
    {
        QFETCH(QStringList, voices);
        QFETCH(std::optional<QString>, saved);
        QFETCH(int, selected);
        if (saved)
            writeSettings("Speech Engine=" + saved->toUtf8() + "\r\n");
        const QByteArray before = settingsContent();
        m_speech->setVoices(toStd(voices));
        auto form = makeForm();
        QComboBox* list = filledList(*form);
        QVERIFY(list);
        QCOMPARE(items(list), voices);
        QCOMPARE(list->currentIndex(), selected);
        QCOMPARE(settingsContent(), before);  // the program's own selection writes nothing
        QCOMPARE(m_speech->eventInterests(), 33790);
        // The interests must be set before the fake records any other call.
        QCOMPARE(m_speech->calls.front(), std::string("EventInterests 33790"));
        QVERIFY(m_errors.isEmpty());
    }

    void userPickIsWrittenAtOnceAndTheFirstDuplicateComesBack()
    {
        m_speech->setVoices({"Alpha", "Beta", "Beta"});
        {
            auto form = makeForm();
            QComboBox* list = filledList(*form);
            QVERIFY(list);
            // A key press makes Qt emit activated(), which a selection made by the program does
            // not, so the write below can be told apart from the window's own choice.
            QTest::keyClick(list, Qt::Key_End);  // the user picks the second "Beta"
            QCOMPARE(list->currentIndex(), 2);
            QCOMPARE(settingsContent(), QByteArray("[Settings]\r\nSpeech Engine=Beta\r\n"));
        }
        // The first window is gone, so only the file carries the choice over. It holds just the
        // name, which fits both rows, so the pick of row 2 comes back as row 1.
        auto form = makeForm();
        QComboBox* list = filledList(*form);
        QVERIFY(list);
        QCOMPARE(list->currentIndex(), 1);
    }

    void lateVoicesAreAppendedOnce_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<bool>("userPicksFirst");
        QTest::addColumn<int>("selected");
        // At first Late B matches nothing and row 0 is selected; appended after Alpha and Beta, it
        // is found at row 3.
        QTest::addRow("saved voice among them") << QByteArray("Late B") << false << 3;
        // The key press moves the selection from row 0 to row 1, and the arrival of Late B must
        // not take it away.
        QTest::addRow("the user picked meanwhile") << QByteArray("Late B") << true << 1;
        QTest::addRow("saved voice was listed already") << QByteArray("Beta") << false << 1;
        QTest::addRow("saved voice nowhere") << QByteArray("Delta") << false << 0;
    }
    void lateVoicesAreAppendedOnce()
    {
        QFETCH(QByteArray, saved);
        QFETCH(bool, userPicksFirst);
        QFETCH(int, selected);
        writeSettings("Speech Engine=" + saved + "\r\n");
        m_speech->setVoices({"Alpha", "Beta"});
        auto form = makeForm();
        QComboBox* list = filledList(*form);
        QVERIFY(list);
        if (userPicksFirst) {
            QTest::keyClick(list, Qt::Key_Down);
        }
        m_speech->addVoicesLater({"Late A", "Late B"});
        m_speech->addVoicesLater({});  // told again with nothing new
        QCOMPARE(items(list), (QStringList{"Alpha", "Beta", "Late A", "Late B"}));
        QCOMPARE(list->currentIndex(), selected);
        QVERIFY(m_errors.isEmpty());
    }

    void voicesArrivingBeforeTheListIsFilledAreListedOnce()
    {
        writeSettings("Speech Engine=Late\r\n");
        m_speech->setVoices({"Alpha"});
        auto form = makeForm();
        // The fill now meets a voice that was also announced as new; if both paths added it, it
        // would be listed twice.
        m_speech->addVoicesLater({"Late"});  // before the timer's first tick
        QComboBox* list = filledList(*form);
        QVERIFY(list);
        QCOMPARE(items(list), (QStringList{"Alpha", "Late"}));
        QCOMPARE(list->currentIndex(), 1);
    }

    void engineFailureIsReportedOnceAndTheListStaysEmpty()
    {
        m_speech->setVoices({"Alpha"});
        m_speech->connectFailure = "No speech engine is installed";
        auto form = makeForm();
        QComboBox* list = filledList(*form);
        QVERIFY(list);
        // Gives a repeated report time to arrive, since exactly one is expected. The message gains
        // its full stop on the way to the box.
        QTest::qWait(20);
        QCOMPARE(m_errors, QStringList{QStringLiteral("No speech engine is installed.")});
        QCOMPARE(list->count(), 0);
        QCOMPARE(list->currentIndex(), -1);
        m_speech->connectFailure.clear();
        m_speech->addVoicesLater({"Late"});  // not filled again in this run
        QCOMPARE(list->count(), 0);
    }

    void oneCoreVoicesAreCopiedOnlyForAdministrators_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addRow("administrator") << true;
        QTest::addRow("user") << false;
    }
    void oneCoreVoicesAreCopiedOnlyForAdministrators()
    {
        QFETCH(bool, administrator);
        RegistryHiveMemory hive;
        // The token has a subkey, so a copy that stops at the token itself would fail the check on
        // Attributes.
        const std::string token = "\\SOFTWARE\\Microsoft\\Speech_OneCore\\Voices\\Tokens\\Eva";
        hive.setValue(token, "", RegistryHiveMemory::ValueType::String, "Microsoft Eva");
        hive.setValue(token + "\\Attributes", "Gender", RegistryHiveMemory::ValueType::String, "Female");
        auto form = makeForm(&hive, [=] { return administrator; });
        // The test has processed no events yet, so the copy must be complete when the window's
        // constructor returns.
        QCOMPARE(hive.keyExists("\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\Eva\\Attributes"), administrator);
    }
};

int main(int argc, char** argv)
{
    VoxmiraApplication app(argc, argv);
    SpeechVoiceListTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "SpeechVoiceListTest.moc"
