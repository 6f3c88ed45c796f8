// Form posts over WinHTTP to a loopback server inside this test program (Winsock), which
// records what arrives and answers as each case tells it.
#include "web/core/FormEncoding.h"
#include "web/windows/PostFormWinHttp.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

using namespace voxmira;

namespace {

struct Received {
    std::string requestLine;
    std::string headers;  // as sent, lines ending CR LF
    std::string body;
};

// Serves one connection after another on 127.0.0.1 with a port of its own, until it goes.
class LoopbackServer {
public:
    // answer: the whole reply for a request; empty: accept, read and never answer.
    explicit LoopbackServer(std::function<std::string(const Received&)> answer) : m_answer(std::move(answer))
    {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("no Winsock");
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(a);
        if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw std::runtime_error("the loopback server cannot listen");
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        SetEvent(m_stop);
        closesocket(m_listener);  // ends accept()
        m_thread.join();
        CloseHandle(m_stop);
        WSACleanup();
    }
    std::string address(const char* scheme = "http://") const
    {
        return scheme + std::string("127.0.0.1:") + std::to_string(m_port) + "/php/check2.php";
    }
    bool drip = false;  // answer slowly instead, set before the first request

    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        for (;;) {
            const SOCKET c = accept(m_listener, nullptr, nullptr);
            if (c == INVALID_SOCKET)
                return;
            // A client that sends no HTTP (a TLS handshake) is given up after a while.
            const DWORD patience = 2000;
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof(patience));
            Received r;
            std::string data;
            char chunk[4096];
            std::size_t end = std::string::npos, need = 0;
            for (;;) {
                if (end == std::string::npos && (end = data.find("\r\n\r\n")) != std::string::npos) {
                    const std::string head = data.substr(0, end + 2);
                    r.requestLine = head.substr(0, head.find("\r\n"));
                    r.headers = head.substr(r.requestLine.size() + 2);
                    std::string lower = r.headers;
                    for (char& ch : lower)
                        ch = char(std::tolower(static_cast<unsigned char>(ch)));
                    const std::size_t at = lower.find("content-length:");
                    need = end + 4 + (at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15)));
                }
                if (end != std::string::npos && data.size() >= need)
                    break;
                const int got = recv(c, chunk, sizeof(chunk), 0);
                if (got <= 0)
                    break;
                data.append(chunk, std::size_t(got));
            }
            if (end != std::string::npos)
                r.body = data.substr(end + 4);
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back(r);
            }
            const std::string reply = m_answer(r);
            if (drip) {
                // Headers at once, then the body a byte every 300 ms: 6 s for 20 bytes.
                const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 20\r\n\r\n";
                send(c, head.data(), int(head.size()), 0);
                for (int i = 0; i < 20 && WaitForSingleObject(m_stop, 300) == WAIT_TIMEOUT; ++i)
                    if (send(c, "x", 1, 0) != 1)
                        break;
            } else if (reply.empty()) {
                WaitForSingleObject(m_stop, 10000);  // holds the connection without a word until the end
            } else {
                send(c, reply.data(), int(reply.size()), 0);
                shutdown(c, SD_SEND);
            }
            closesocket(c);
        }
    }

    std::function<std::string(const Received&)> m_answer;
    HANDLE m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
    std::thread m_thread;
};

std::string reply(const std::string& status, const std::string& contentType, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Standard form decoding: "&" between pairs, "=" after the name, "%XX" and "+" for a blank.
std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body)
{
    const auto unescape = [](std::string_view s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+')
                out += ' ';
            else if (s[i] == '%' && i + 2 < s.size())
                out += char(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)), i += 2;
            else
                out += s[i];
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        std::size_t amp = body.find('&', start);
        if (amp == std::string::npos)
            amp = body.size();
        const std::string_view pair(body.data() + start, amp - start);
        const std::size_t eq = pair.find('=');
        fields.emplace_back(unescape(pair.substr(0, eq)), eq == std::string_view::npos ? "" : unescape(pair.substr(eq + 1)));
        start = amp + 1;
    }
    return fields;
}

TEST(PostFormWinHttp, PostsTheFieldsInOrderAndReturnsTheReply)
{
    LoopbackServer server([](const Received&) {
        return reply("200 OK", "text/plain; charset=utf-8", "<version>1.4</version>\r\n<url>http://x/</url>\r\n");
    });
    const std::vector<std::string> fields = {"cmd=check", "appname=MIRTANE - Voxmira", "text=a=b&c+d\r\nÜber 100%",
                                             "empty=", "local=de-DE"};
    FormPosterWinHttp http;
    http.prepare();
    EXPECT_EQ(http.PostForm(server.address(), fields, 3000, {}), "<version>1.4</version>\r\n<url>http://x/</url>\r\n");
    const std::vector<Received> got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].requestLine, "POST /php/check2.php HTTP/1.1");
    EXPECT_NE(got[0].headers.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << got[0].headers;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cmd", "check"}, {"appname", "MIRTANE - Voxmira"}, {"text", "a=b&c+d\r\nÜber 100%"}, {"empty", ""}, {"local", "de-DE"}};
    EXPECT_EQ(decodeForm(got[0].body), expected) << got[0].body;
}

TEST(PostFormWinHttp, DecodesTheReplyByItsCharset)
{
    LoopbackServer server([](const Received&) { return reply("200 OK", "text/plain; charset=ISO-8859-1", "caf\xe9"); });
    EXPECT_EQ(FormPosterWinHttp().PostForm(server.address(), {"a=1"}, 3000, {}), "café");
}

TEST(PostFormWinHttp, PlainPathRaisesOnAFailureStatus)
{
    LoopbackServer server([](const Received&) { return reply("404 Not Found", "text/html", "<h1>missing</h1>"); });
    try {
        FormPosterWinHttp().PostForm(server.address(), {"a=1"}, 3000, {});
        FAIL() << "a 404 reply was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("404"), std::string::npos) << e.what();
    }
}

TEST(PostFormWinHttp, ATooLargeReplyIsAnError)
{
    LoopbackServer server([](const Received&) { return reply("200 OK", "text/plain", std::string(MaxReplyBytes + 1, 'x')); });
    EXPECT_THROW(FormPosterWinHttp().PostForm(server.address(), {"a=1"}, 3000, {}), std::runtime_error);
}

// A server that takes the request and says nothing ends the attempt after the time-out.
TEST(PostFormWinHttp, ASilentServerEndsTheAttemptAfterTheTimeOut)
{
    LoopbackServer server([](const Received&) { return std::string(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(FormPosterWinHttp().PostForm(server.address(), {"a=1"}, 500, {}), std::runtime_error);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::seconds(5));  // generous: only a wait for the server's end fails this
}

// A server that sends a byte now and then never lets one wait run out: the attempt still ends
// after three time-outs in all.
TEST(PostFormWinHttp, ASlowDripEndsAfterThreeTimeOutsInAll)
{
    LoopbackServer server([](const Received&) { return std::string(); });
    server.drip = true;
    const auto start = std::chrono::steady_clock::now();
    try {
        FormPosterWinHttp().PostForm(server.address(), {"a=1"}, 500, {});
        FAIL() << "a reply that takes 6 s was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("in all"), std::string::npos) << e.what();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_LT(took, std::chrono::seconds(5));  // generous: only a wait for the whole reply fails this
}

TEST(PostFormWinHttp, TheSchemeChoosesThePath)
{
    LoopbackServer server([](const Received&) { return reply("200 OK", "text/plain", "plain"); });
    FormPosterWinHttp http;
    // "https://" exactly: TLS, which a plain server cannot give, so the post fails instead of
    // going out unencrypted.
    EXPECT_THROW(http.PostForm(server.address("https://"), {"a=1"}, 3000, {}), std::runtime_error);
    // Any other spelling is no secure address, and the plain path does not take TLS either.
    EXPECT_THROW(http.PostForm(server.address("HTTPS://"), {"a=1"}, 3000, {}), std::runtime_error);
    EXPECT_EQ(http.PostForm(server.address("http://"), {"a=1"}, 3000, {}), "plain");
    // Certificates of one's own are refused, not trusted by switching the checks off.
    EXPECT_THROW(http.PostForm(server.address("https://"), {"a=1"}, 3000, {"-----BEGIN CERTIFICATE-----"}),
                 std::runtime_error);
}

TEST(PostFormWinHttp, NoServerIsAnError)
{
    std::string closed;
    {
        LoopbackServer server([](const Received&) { return std::string(); });
        closed = server.address();
    }
    EXPECT_THROW(FormPosterWinHttp().PostForm(closed, {"a=1"}, 3000, {}), std::runtime_error);
}

} // namespace
