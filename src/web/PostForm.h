#pragma once
// One HTTP form post to the maker's site, blocking the calling thread until the reply is in or
// a time-out or error ends the attempt. Each call uses a client of its own, so calls from
// different threads share nothing.
#include <cstddef>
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

// Prepares the HTTP library for the whole run. Call once at start-up, before any thread uses
// PostForm; PostForm calls it too. The library is never torn down, since a request may still
// be running on a thread when the program ends: should the program end while HTTP work is in
// flight, the process ends at once with its exit status, without running the exit handlers
// and library destructors that would free what that work still uses.
void initPostForm();

// Marks HTTP work in flight for as long as it lives (PostForm marks itself; a thread that nobody
// waits for marks its whole run).
class HttpWorkInFlight {
public:
    HttpWorkInFlight();
    ~HttpWorkInFlight();
    HttpWorkInFlight(const HttpWorkInFlight&) = delete;
    HttpWorkInFlight& operator=(const HttpWorkInFlight&) = delete;
};

// Posts fields (ordered "name=value" texts) form-encoded as UTF-8 to address and returns the
// reply body as UTF-8, decoded by the charset the reply names (UTF-8 when none).
// "https://" exactly: TLS with the server's certificate and host name verified, the header
// "Connection: close", and the body of any status is returned. Any other address is sent
// without TLS (only http), and a status outside 2xx raises. timeoutMs bounds the connection
// (name lookup and handshakes included) and, separately, every wait for the reply's next bytes;
// one attempt never lasts longer than three times timeoutMs in all. Raises std::runtime_error
// with a message on every failure; never retries and shows nothing.
std::string PostForm(const std::string& address, const std::vector<std::string>& fields, int timeoutMs,
                     const PostFormOptions& options = {});

} // namespace voxmira
