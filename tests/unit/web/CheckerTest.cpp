// The checker thread with its INI store against loopback servers, and the end of a program
// while a check is still waiting on the network.
#include "support/TempFolder.h"
#include "support/LoopbackServers.h"
#include "web/TChecker.h"
#include "web/core/Scrambler.h"
#include "web/linux/PostFormCurl.h"
#include "web/linux/SystemDescriptionLinux.h"
#include "web/linux/UpdateStoreIni.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

namespace voxmira {
namespace {

// The program's own HTTP client and system description, with an INI store in file.
WebPlatform linuxPlatform(const std::filesystem::path& file)
{
    WebPlatform platform;
    platform.http = std::make_shared<FormPosterCurl>();
    platform.updateStore = std::make_shared<UpdateStoreIni>(file);
    platform.osDescription = osDescriptionLinux();
    platform.formatsLocale = userFormatsLocaleLinux();
    return platform;
}

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LoopbackServer;

const char* const ValidReply = "<version>1.4</version>\r\n<url>https://dl.example/Voxmira-1.4.exe</url>\r\n\r\n"
                               "<result>0</result>\r\n";

class CheckerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // libcurl reads these variables and would send the loopback requests to a proxy, where the
        // test servers never see them. http_proxy is listed only in lower case because libcurl
        // ignores the capitals for it.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(v);
    }

    fs::path storeFile() const { return UpdateStoreIni::defaultFile(m_dir / "config", "MIRTANE", "Voxmira"); }

    UpdateCheckSetup setupFor(const std::string& site, const std::string& trusted = {}) const
    {
        UpdateCheckSetup setup = defaultUpdateCheckSetup("MIRTANE - Voxmira", "1.3", site, linuxPlatform(storeFile()));
        // The limit holds for each attempt, not for the whole check.
        setup.inputs.timeoutMs = 2000;
        // A fixed day lets the tests compare the stored date exactly.
        setup.inputs.today = [] { return std::string("1.5.2024"); };
        setup.transport.trustedCertificatesPem = trusted;
        return setup;
    }
    static bool finished(const UpdateCheckShared& shared)
    {
        // The tests read shared.result without a lock once this is true; the acquire load keeps
        // those reads behind it. 15 seconds cover two attempts of 2 seconds each with room to
        // spare.
        return test::waitFor([&] { return shared.CheckDone.load(std::memory_order_acquire); }, 15000);
    }
    std::string storeText() const
    {
        std::ifstream in(storeFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::TempFolder m_folder{"voxmira-web"};
    // Initialised from m_folder, which must therefore stay declared first.
    fs::path m_dir = m_folder.path();
};

TEST_F(CheckerTest, PlainAddressAnswersWhenTheSecureOneCannot)
{
    LoopbackServer plain;  // speaks no TLS, so the secure attempt fails
    std::string body;
    plain.post("/php/check2.php", [&](const httplib::Request& req, httplib::Response& res) {
        body = req.body;
        res.set_content(ValidReply, "text/plain");
    });
    plain.start();

    const auto shared = TChecker::start(setupFor(plain.site()));
    // Stops the test if the check is still running, as its thread may then still be writing the
    // result.
    ASSERT_TRUE(finished(*shared));
    const UpdateCheckResult& r = shared->result;
    EXPECT_FALSE(r.CheckFailed) << r.failure;
    EXPECT_TRUE(r.NewVersionFound);
    EXPECT_EQ(r.NewVersion, "1.4");
    EXPECT_EQ(r.DownloadURL, "https://dl.example/Voxmira-1.4.exe");
    // The failed secure attempt ends in the handshake and does not count as a request.
    EXPECT_EQ(plain.requests(), 1);
    EXPECT_EQ(test::formField(body, "cmd"), "check");
    EXPECT_EQ(test::formField(body, "appname"), "MIRTANE - Voxmira");
    EXPECT_EQ(test::formField(body, "version"), "1.3");
    EXPECT_EQ(test::formField(body, "howmany"), "1");
    EXPECT_NE(test::formField(body, "os").find("-bit Edition)"), std::string::npos);
    EXPECT_NE(test::formField(body, "local"), "(missing)");

    // A second store on the same file shows that the values reached the disk and not just the
    // checker's own object.
    UpdateStoreIni store(storeFile());
    EXPECT_EQ(store.readString("CurrentURL", ""), ScrambleText("https://dl.example/Voxmira-1.4.exe"));
    EXPECT_EQ(store.readString("CurrentVersion", ""), "1.4");
    EXPECT_EQ(store.readString("LastUpdateCheck", ""), "1.5.2024");
    EXPECT_EQ(store.readInteger("LastUpdateCheckCount", 0), 1);
    EXPECT_EQ(store.readString("InstalledVersion", ""), "1.3");
    EXPECT_EQ(storeText().find("https://"), std::string::npos) << "the address is stored in the clear";
    EXPECT_EQ(storeText().substr(0, 10), "[Settings]");
    // The menu item writes through the same store after the hand-off.
    shared->store->writeInteger("ShowUpdate", 0);
    // The second store has already read the file, yet it must see a write made through the other
    // object.
    EXPECT_EQ(store.readInteger("ShowUpdate", 1), 0);
}

TEST_F(CheckerTest, TheSecureAddressIsUsedWhenItAnswers)
{
    const test::TestCertificate cert = test::makeTestCertificate();
    LoopbackServer tls(cert);
    tls.post("/php/check2.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ValidReply, "text/plain");
    });
    tls.start();
    // The test's own certificate is passed as trusted so that the client can accept a server no
    // public authority vouches for.
    const auto shared = TChecker::start(setupFor(tls.site(), cert.certificatePem));
    ASSERT_TRUE(finished(*shared));
    EXPECT_TRUE(shared->result.NewVersionFound) << shared->result.failure;
    EXPECT_EQ(tls.requests(), 1);
}

TEST_F(CheckerTest, NothingAnsweringEndsInAFailedCheckAfterTheTimeOuts)
{
    test::SilentServer silent;
    UpdateCheckSetup setup = setupFor(silent.site());
    setup.inputs.timeoutMs = 200;
    const auto start = std::chrono::steady_clock::now();
    const auto shared = TChecker::start(std::move(setup));
    ASSERT_TRUE(finished(*shared));
    EXPECT_TRUE(shared->result.CheckFailed);
    EXPECT_FALSE(shared->result.NewVersionFound);
    EXPECT_EQ(silent.connections(), 2);  // the secure attempt, then the plain one
    // Two attempts that each wait out 200 ms take at least 400 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
    // A failed check leaves no date behind.
    EXPECT_EQ(UpdateStoreIni(storeFile()).readString("LastUpdateCheck", "none"), "none");
}

TEST_F(CheckerTest, AStoreThatCannotBeCreatedGivesDefaultsAndRaisesOnWrites)
{
    fs::create_directories(m_dir);
    // A file in the folder's place makes creating it fail for every user, root included, which
    // taking away permissions would not.
    std::ofstream(m_dir / "config") << "a file where the folder should be";
    UpdateStoreIni store(storeFile());
    EXPECT_THROW(store.open(), std::runtime_error);
    EXPECT_THROW(store.writeString("x", "y"), std::exception);
    EXPECT_EQ(store.readInteger("ShowUpdate", 1), 1);

    // No configuration folder: nothing is read from or written to the working folder.
    UpdateStoreIni nowhere(UpdateStoreIni::defaultFile("", "MIRTANE", "Voxmira"));
    EXPECT_THROW(nowhere.open(), std::runtime_error);
    EXPECT_THROW(nowhere.writeInteger("HowMany", 1), std::runtime_error);
    EXPECT_EQ(nowhere.readString("InstalledVersion", "none"), "none");
    UpdateStoreIni relative("MIRTANE/Voxmira/update-store.ini");
    EXPECT_THROW(relative.writeInteger("HowMany", 1), std::runtime_error);
    EXPECT_FALSE(fs::exists("MIRTANE"));
}

// The program may end while the checker thread still waits on the network or is in the middle
// of reading a reply: the process must end at once with its status, never crash or hang. The
// exit handlers registered before the HTTP library was prepared (libraries' clean-ups, OpenSSL's
// among them) must then not run under the thread; this one stands for them and would change the
// status.
void teardownRan()
{
    // _Exit ends the process at once with 42 and skips the handlers still waiting, so this status
    // proves that the clean-ups got to run.
    std::_Exit(42);
}

// Silent takes the connection and sends nothing, Trickle sends a long reply in small pieces, and
// Answering lets the check finish.
enum class Server { Silent, Trickle, Answering };

void endProgramDuringCheck(Server kind, int status)
{
    // This runs outside the CheckerTest fixture, so its suite set-up does not clear the variables
    // here.
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::unsetenv(v);
    // Exit handlers run in the reverse order of registration. Registered before initPostForm, this
    // one comes after whatever that call registers, which can thus end the process first.
    std::atexit(teardownRan);
    initPostForm();
    const test::TestCertificate cert = test::makeTestCertificate();
    test::SilentServer silent;
    auto tls = std::make_unique<LoopbackServer>(cert);
    std::atomic<bool> streaming{false};
    tls->server().Post("/php/check2.php", [&streaming, kind](const httplib::Request&, httplib::Response& res) {
        if (kind == Server::Answering) {
            res.set_content(ValidReply, "text/plain");
            return;
        }
        res.set_chunked_content_provider("application/x-voxmira", [&streaming](size_t offset, httplib::DataSink& sink) {
            streaming = true;
            // The offsets grow by 512, so the pauses go 0, 2, 1 ms and over again. Up to 900 KiB
            // that is 1800 pieces and about 1.8 seconds, long enough for the exit to fall into the
            // middle of the reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(offset % 3));
            const std::string piece(512, 'x');
            return sink.write(piece.data(), piece.size()) && offset < 900 * 1024;
        });
    });
    tls->start();
    // The process id in the store's path keeps parallel runs apart.
    UpdateCheckSetup setup = defaultUpdateCheckSetup(
        "MIRTANE - Voxmira", "1.3", kind == Server::Silent ? silent.site() : tls->site(),
        linuxPlatform(fs::temp_directory_path() / "voxmira-exit-test" / std::to_string(::getpid()) / "update-store.ini"));
    setup.transport.trustedCertificatesPem = cert.certificatePem;
    setup.inputs.today = [] { return std::string("today"); };
    const auto shared = TChecker::start(std::move(setup));
    // Waits until the checker thread is at the stage under test, since ending earlier would test
    // only its start.
    switch (kind) {
    case Server::Silent:
        test::waitFor([&] { return silent.connections() > 0; }, 10000);
        break;
    case Server::Trickle:
        test::waitFor([&] { return streaming.load(); }, 10000);
        break;
    case Server::Answering:
        test::waitFor([&] { return shared->CheckDone.load(); }, 10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the thread has ended
        break;
    }
    // EXPECT_EXIT matches this text on stderr, so a check that is not at the expected stage fails
    // the test.
    std::fprintf(stderr, "ending with the check %s\n", shared->CheckDone ? "done" : "in flight");
    // With an error code, a removal that fails raises nothing and cannot change the exit status.
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / "voxmira-exit-test" / std::to_string(::getpid()), ec);
    fs::remove(fs::temp_directory_path() / "voxmira-exit-test", ec);  // when no other run uses it
    // std::exit does not destroy this function's locals, so the servers and the streaming flag
    // stay alive for the threads still using them.
    std::exit(status);
}

TEST(CheckerExitTest, EndingTheProgramDuringACheck)
{
    // The threadsafe style starts the test program afresh for each child instead of only forking,
    // as a fork copies just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < 4; ++i) {
        // A different status each round shows that the program's own status comes through, not a
        // fixed one.
        EXPECT_EXIT(endProgramDuringCheck(Server::Silent, i), ::testing::ExitedWithCode(i), "in flight");
        EXPECT_EXIT(endProgramDuringCheck(Server::Trickle, i), ::testing::ExitedWithCode(i), "in flight");
    }
    // With no check running, the program ends as usual, clean-ups and all.
    EXPECT_EXIT(endProgramDuringCheck(Server::Answering, 5), ::testing::ExitedWithCode(42), "done");
}

} // namespace
} // namespace voxmira
