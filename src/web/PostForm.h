#pragma once
// HTTP form posts to the maker's site, each blocking the calling thread until the reply is in or
// a time-out or error ends the attempt. Each call uses a client of its own, so calls from
// different threads share nothing.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace voxmira {

struct PostFormOptions {
    // PEM certificates trusted instead of the system's store; empty: the system's store. Tests
    // trust the certificate of their own loopback server this way.
    std::string trustedCertificatesPem;
};

// A reply larger than this is an error: the services answer a few short lines.
inline constexpr std::size_t MaxReplyBytes = 1024 * 1024;

// The platform's HTTP client for the maker's form posts (libcurl on Linux). One object serves
// every thread of the run; it is built in main.cpp and lives until the process ends.
class FormPoster {
public:
    virtual ~FormPoster() = default;
    // Prepares the HTTP library for the whole run; call before the first thread that posts is
    // started. Throws std::runtime_error when the library cannot be set up.
    virtual void prepare() = 0;
    // Posts fields (ordered "name=value" texts) form-encoded as UTF-8 to address and returns the
    // reply body as UTF-8, decoded by the charset the reply names (UTF-8 when none).
    // "https://" exactly: TLS with the server's certificate and host name verified, the header
    // "Connection: close", and the body of any status is returned. Any other address is sent
    // without TLS (only http), and a status outside 2xx raises. timeoutMs bounds the connection
    // (name lookup and handshakes included) and, separately, every wait for the reply's next
    // bytes; one attempt never lasts longer than three times timeoutMs in all. Raises
    // std::runtime_error with a message on every failure; never retries and shows nothing.
    virtual std::string PostForm(const std::string& address, const std::vector<std::string>& fields, int timeoutMs,
                                 const PostFormOptions& options) = 0;
    // Held by a thread that nobody waits for, for its whole run: should the program end while
    // such a thread still posts, the process ends at once instead of tearing the HTTP library
    // down under it.
    virtual std::shared_ptr<void> workInFlight() = 0;
};

// Runs work on a thread of its own that nobody waits for, holds or stops, marked as HTTP work in
// flight for its whole run. The HTTP library is prepared first, on the calling thread. Throws
// when that or the thread's start fails; work then never runs. Work must keep alive by itself
// whatever it uses, and hand its result over on its own.
void startPostThread(const std::shared_ptr<FormPoster>& http, std::function<void()> work);

// Where no HTTP client is available: every post fails with a message.
class FormPosterNone : public FormPoster {
public:
    void prepare() override;
    std::string PostForm(const std::string&, const std::vector<std::string>&, int, const PostFormOptions&) override;
    std::shared_ptr<void> workInFlight() override { return nullptr; }
};

} // namespace voxmira
