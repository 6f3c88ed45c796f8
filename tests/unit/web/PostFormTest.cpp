// PostForm against servers on 127.0.0.1: plain HTTP and HTTPS with a certificate made here and
// trusted by these tests only. Time-outs are short, so nothing waits out the services' 10 s.
#include "support/LoopbackServers.h"
#include "web/linux/PostFormCurl.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace voxmira {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::SilentServer;
using test::TestCertificate;

constexpr int ShortTimeoutMs = 300;

const std::vector<std::string> AwkwardFields = {
    "cmd=check",
    "v1=a=b&c",
    "v2=line one\r\nline two",
    "v3=Zoë ß 日本 😀",
    "v4= blank at both ends ",
    "v5=100%+1",
};

// The HTTP library must not send the loopback requests to a proxy of the machine running the tests.
class PostFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(v);
    }
    static const TestCertificate& certificate()
    {
        static const TestCertificate c = test::makeTestCertificate();
        return c;
    }
    static PostFormOptions trusting() { return {certificate().certificatePem}; }

    template <typename F>
    static std::chrono::milliseconds timed(F&& f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
};

TEST_F(PostFormTest, FieldsArriveIntactOnBothPaths)
{
    for (const bool secure : {true, false}) {
        SCOPED_TRACE(secure ? "https" : "http");
        auto server = secure ? std::make_unique<LoopbackServer>(certificate()) : std::make_unique<LoopbackServer>();
        httplib::Request seen;
        server->post("/php/check2.php", [&](const httplib::Request& req, httplib::Response& res) {
            seen = req;
            res.set_content("<version>1.4</version>", "text/plain");
        });
        server->start();
        const std::string address = (secure ? "https://" : "http://") + server->site() + "/php/check2.php";
        EXPECT_EQ(PostForm(address, AwkwardFields, 2000, trusting()), "<version>1.4</version>");

        for (const std::string& field : AwkwardFields) {
            const std::size_t eq = field.find('=');
            EXPECT_EQ(test::formField(seen.body, field.substr(0, eq)), field.substr(eq + 1)) << field;
        }
        EXPECT_EQ(seen.body.substr(0, 10), "cmd=check&");
        if (secure) {
            EXPECT_EQ(seen.get_header_value("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
            EXPECT_EQ(seen.get_header_value("Connection"), "close");
        } else {
            EXPECT_EQ(seen.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_FALSE(seen.has_header("Connection"));
        }
    }
}

TEST_F(PostFormTest, ErrorStatusGivesTheBodyOnTheSecurePathAndRaisesOnThePlainOne)
{
    for (const int status : {404, 500}) {
        LoopbackServer tls(certificate());
        LoopbackServer plain;
        for (LoopbackServer* s : {&tls, &plain}) {
            s->post("/php/check2.php", [status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content("<html>error page</html>", "text/html");
            });
            s->start();
        }
        EXPECT_EQ(PostForm("https://" + tls.site() + "/php/check2.php", {"a=1"}, 2000, trusting()),
                  "<html>error page</html>");
        try {
            PostForm("http://" + plain.site() + "/php/check2.php", {"a=1"}, 2000);
            ADD_FAILURE() << "status " << status << " on the plain path did not raise";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(status)), std::string::npos) << e.what();
        }
    }
}

TEST_F(PostFormTest, TheSchemeMustBeLowerCaseHttpsForTls)
{
    LoopbackServer tls(certificate());
    LoopbackServer plain;
    for (LoopbackServer* s : {&tls, &plain}) {
        s->post("/p", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("missing", "text/plain");
        });
        s->start();
    }
    // Any capital letter sends the address down the plain path, which never speaks TLS ...
    EXPECT_THROW(PostForm("HTTPS://" + tls.site() + "/p", {}, 2000, trusting()), std::runtime_error);
    EXPECT_THROW(PostForm("Https://" + tls.site() + "/p", {}, 2000, trusting()), std::runtime_error);
    // ... and raises on an error status like any plain request.
    EXPECT_THROW(PostForm("HTTP://" + plain.site() + "/p", {}, 2000), std::runtime_error);
    EXPECT_EQ(PostForm("https://" + tls.site() + "/p", {}, 2000, trusting()), "missing");
    // Schemes other than the two are refused, not fetched.
    EXPECT_THROW(PostForm("file:///etc/hostname", {}, 2000), std::runtime_error);
}

TEST_F(PostFormTest, CertificatesAreVerified)
{
    // Not trusted: the system's store does not know a certificate made a moment ago.
    {
        LoopbackServer tls(certificate());
        tls.post("/p", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
        tls.start();
        EXPECT_THROW(PostForm("https://" + tls.site() + "/p", {"a=1"}, 2000), std::runtime_error);
        EXPECT_EQ(tls.requests(), 0);
    }
    // Trusted, but made out to another host name.
    {
        const TestCertificate other = test::makeTestCertificate("DNS:other.test");
        LoopbackServer tls(other);
        tls.post("/p", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
        tls.start();
        EXPECT_THROW(PostForm("https://" + tls.site() + "/p", {"a=1"}, 2000, {other.certificatePem}),
                     std::runtime_error);
        EXPECT_EQ(tls.requests(), 0);
    }
}

TEST_F(PostFormTest, ASilentServerEndsTheAttemptAfterTheTimeOut)
{
    for (const char* scheme : {"http://", "https://"}) {
        SilentServer silent;
        const auto took = timed([&] {
            EXPECT_THROW(PostForm(scheme + silent.site() + "/php/check2.php", {"a=1"}, ShortTimeoutMs, trusting()),
                         std::runtime_error);
        });
        EXPECT_EQ(silent.connections(), 1) << scheme;
        EXPECT_GE(took, std::chrono::milliseconds(ShortTimeoutMs - 20)) << scheme;
        EXPECT_LT(took, 5s) << scheme;  // catches a hang only
    }
}

TEST_F(PostFormTest, EachWaitForTheReplyHasItsOwnTimeOutButTheAttemptHasABound)
{
    LoopbackServer plain;
    // Headers at once, then a piece of body every 150 ms for far longer than the bound. The type
    // is one the server does not compress, which would hold the pieces back until the end.
    plain.server().Post("/slow", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/x-voxmira", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 0)
                std::this_thread::sleep_for(150ms);
            return sink.write("x", 1) && offset < 60;
        });
    });
    plain.server().Post("/late", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/x-voxmira", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 3) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(200ms);
            return sink.write("y", 1);
        });
    });
    plain.start();
    // Every gap (200 ms) is shorter than the time-out (300 ms) although the whole takes longer.
    EXPECT_EQ(PostForm("http://" + plain.site() + "/late", {}, ShortTimeoutMs), "yyy");
    // A trickle never ends by gaps; the attempt ends at three times the time-out.
    const auto took = timed([&] {
        EXPECT_THROW(PostForm("http://" + plain.site() + "/slow", {}, ShortTimeoutMs), std::runtime_error);
    });
    EXPECT_GE(took, std::chrono::milliseconds(3 * ShortTimeoutMs - 20));
    EXPECT_LT(took, 5s);
}

TEST_F(PostFormTest, RepliesAreCappedUnpackedAndDecoded)
{
    LoopbackServer tls(certificate());
    const std::string bomb = test::gzipCompress(std::string(MaxReplyBytes + 1, 'z'));
    tls.post("/exact", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(MaxReplyBytes, 'a'), "text/plain");
    });
    tls.post("/over", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(MaxReplyBytes + 1, 'a'), "text/plain");
    });
    tls.post("/gzip", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        // A type the server does not compress by itself, so the body is sent exactly as made here.
        res.set_content(test::gzipCompress("<version>1.4</version>\r\nZoë"), "application/x-voxmira; charset=utf-8");
    });
    tls.post("/bomb", [&bomb](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/x-voxmira");
    });
    tls.post("/latin1", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<url>http://x/caf\xE9</url> \xBD", "text/plain; charset=ISO-8859-1");
    });
    tls.post("/nocharset", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("Zo\xC3\xAB \xFF", "text/plain");
    });
    tls.start();
    const auto post = [&](const std::string& path) {
        return PostForm("https://" + tls.site() + path, {"a=1"}, 2000, trusting());
    };
    EXPECT_EQ(post("/exact").size(), MaxReplyBytes);
    EXPECT_THROW(post("/over"), std::runtime_error);
    EXPECT_EQ(post("/gzip"), "<version>1.4</version>\r\nZoë");
    EXPECT_LT(bomb.size(), 4096u);
    EXPECT_THROW(post("/bomb"), std::runtime_error);
    EXPECT_EQ(post("/latin1"), "<url>http://x/café</url> ½");
    EXPECT_EQ(post("/nocharset"), "Zoë \xEF\xBF\xBD");
}

TEST_F(PostFormTest, FailuresCarryAMessage)
{
    const int unusedPort = test::unusedLoopbackPort();
    try {
        PostForm("http://127.0.0.1:" + std::to_string(unusedPort) + "/x", {}, 1000);
        ADD_FAILURE() << "no error for a refused connection";
    } catch (const std::runtime_error& e) {
        EXPECT_GT(std::string(e.what()).size(), 10u);
    }
    EXPECT_THROW(PostForm("http://no-such-host.invalid/x", {}, 1000), std::runtime_error);
    EXPECT_THROW(PostForm("", {}, 1000), std::runtime_error);
}

} // namespace
} // namespace voxmira
