#pragma once
// Servers on 127.0.0.1 for tests of the web layer: plain HTTP and HTTPS (cpp-httplib) with a
// certificate made at test time, and a silent server that accepts connections and never answers.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace voxmira::test {

// A self-signed certificate and its key, both PEM.
struct TestCertificate {
    std::string certificatePem;
    std::string keyPem;
};

// subjectAltName is written as OpenSSL's configuration text, e.g. "IP:127.0.0.1,DNS:localhost".
TestCertificate makeTestCertificate(const std::string& subjectAltName = "IP:127.0.0.1,DNS:localhost");

// An HTTP or HTTPS server on a free loopback port, listening until destroyed.
class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Plain HTTP.
    LoopbackServer();
    // HTTPS with the given certificate.
    explicit LoopbackServer(const TestCertificate& certificate);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes must be added before start().
    void post(const std::string& path, Handler handler);
    void start();
    int port() const { return m_port; }
    std::string site() const { return "127.0.0.1:" + std::to_string(m_port); }
    int requests() const { return m_requests.load(); }
    httplib::Server& server() { return *m_server; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_requests{0};
};

// Accepts connections and keeps them open without reading or writing a byte.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return m_port; }
    std::string site() const { return "127.0.0.1:" + std::to_string(m_port); }
    int connections() const { return m_connections.load(); }

private:
    void run();
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// The fields of a form body after standard form decoding (cpp-httplib's), in order.
std::string formField(const std::string& body, const std::string& name);

// bytes gzip-compressed.
std::string gzipCompress(const std::string& bytes);

// A loopback port that nothing listens on (free a moment ago).
int unusedLoopbackPort();

// Waits until predicate holds, up to timeoutMs; returns its last value.
bool waitFor(const std::function<bool()>& predicate, int timeoutMs);

} // namespace voxmira::test
