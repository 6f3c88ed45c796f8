// PostForm over libcurl, driven through its multi interface so that the wait for the reply can
// be bounded per phase with millisecond precision (libcurl's own progress checks run only about
// once a second while a connection is idle).
#include "web/linux/PostFormCurl.h"

#include "web/core/FormEncoding.h"
#include "web/core/ReplyCharset.h"
#include "web/core/ServiceAddress.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace voxmira {

namespace {

using Clock = std::chrono::steady_clock;

std::once_flag g_initOnce;
CURLcode g_initResult = CURLE_FAILED_INIT;
std::atomic<int> g_workInFlight{0};

// Runs before the exit handlers that were registered earlier (libraries' own, OpenSSL's among
// them when another library initialised it first) and before shared libraries' destructors.
// While HTTP work still runs on a thread nobody waits for, tearing those down would pull the
// ground from under it: the process ends here instead, with the status it was given. Everything
// main() owned has already been destroyed by then.
void endWhileWorkInFlight(int status, void*)
{
    if (g_workInFlight.load(std::memory_order_acquire) > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
}

struct EasyCloser {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiCloser {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListCloser {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Transfer {
    std::string body;
    bool tooLarge = false;
    std::string statusLine;
    std::optional<Clock::time_point> requestStart;  // the connection is made, the request goes out
    Clock::time_point lastActivity;
    curl_off_t uploaded = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (length > MaxReplyBytes - t->body.size()) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body.append(data, length);
    t->lastActivity = Clock::now();
    return length;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        t->statusLine = std::string(line);
    }
    t->lastActivity = Clock::now();
    return length;
}

int onRequestStart(void* user, char*, char*, int, int)
{
    auto* t = static_cast<Transfer*>(user);
    t->requestStart = t->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* t = static_cast<Transfer*>(user);
    if (uploaded != t->uploaded) {
        t->uploaded = uploaded;
        t->lastActivity = Clock::now();
    }
    return 0;
}

void check(CURLcode code, const char* what)
{
    if (code != CURLE_OK)
        throw std::runtime_error(std::string(what) + ": " + curl_easy_strerror(code));
}

template <typename T>
void set(CURL* easy, CURLoption option, T value)
{
    check(curl_easy_setopt(easy, option, value), "Cannot prepare the request");
}

} // namespace

void initPostForm()
{
    std::call_once(g_initOnce, [] {
        // OpenSSL would otherwise free its global state from an exit handler, under a request
        // that may still be running on the update checker's thread while the program ends.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        g_initResult = curl_global_init(CURL_GLOBAL_DEFAULT);
        ::on_exit(endWhileWorkInFlight, nullptr);
    });
    if (g_initResult != CURLE_OK)
        throw std::runtime_error(std::string("Cannot start the HTTP library: ") + curl_easy_strerror(g_initResult));
}

HttpWorkInFlight::HttpWorkInFlight()
{
    g_workInFlight.fetch_add(1, std::memory_order_acq_rel);
}

HttpWorkInFlight::~HttpWorkInFlight()
{
    g_workInFlight.fetch_sub(1, std::memory_order_acq_rel);
}

std::string PostForm(const std::string& address, const std::vector<std::string>& fields, int timeoutMs,
                     const PostFormOptions& options)
{
    initPostForm();
    const HttpWorkInFlight inFlight;
    const bool secure = isSecureAddress(address);
    const long timeout = std::max(timeoutMs, 1);
    const std::string body = EncodeFormFields(fields);

    // Declared before the handles, which may still use them while they are freed.
    Transfer t;
    char errorText[CURL_ERROR_SIZE] = {};
    std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiCloser> multi(curl_multi_init());
    if (!easy || !multi)
        throw std::runtime_error("Cannot create an HTTP client");
    CURL* e = easy.get();

    std::unique_ptr<curl_slist, ListCloser> headers;
    const auto addHeader = [&headers](const char* header) {
        curl_slist* next = curl_slist_append(headers.get(), header);
        if (!next)
            throw std::runtime_error("Cannot prepare the request");
        headers.release();
        headers.reset(next);
    };
    addHeader(secure ? "Content-Type: application/x-www-form-urlencoded; charset=utf-8"
                     : "Content-Type: application/x-www-form-urlencoded");
    if (secure)
        addHeader("Connection: close");
    // No "Expect: 100-continue" round trip before a larger body.
    addHeader("Expect:");

    set(e, CURLOPT_ERRORBUFFER, errorText);
    set(e, CURLOPT_URL, address.c_str());
    // The scheme rule decides the protocol: an address that does not begin with "https://"
    // exactly never gets TLS, and a secure request never continues without it.
    set(e, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
    set(e, CURLOPT_FOLLOWLOCATION, 0L);
    set(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    set(e, CURLOPT_NOSIGNAL, 1L);
    set(e, CURLOPT_USERAGENT, "Voxmira");
    set(e, CURLOPT_HTTPHEADER, headers.get());
    set(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    set(e, CURLOPT_POSTFIELDS, body.c_str());
    set(e, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can unpack, gzip among them
    set(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxReplyBytes));
    set(e, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    set(e, CURLOPT_TIMEOUT_MS, long(std::min<long long>(3LL * timeout, LONG_MAX)));
    if (secure) {
        set(e, CURLOPT_SSL_VERIFYPEER, 1L);
        set(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.trustedCertificatesPem.empty()) {
            curl_blob blob{const_cast<char*>(options.trustedCertificatesPem.data()),
                           options.trustedCertificatesPem.size(), CURL_BLOB_COPY};
            set(e, CURLOPT_CAINFO_BLOB, &blob);
            set(e, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
    }
    set(e, CURLOPT_WRITEFUNCTION, onBody);
    set(e, CURLOPT_WRITEDATA, &t);
    set(e, CURLOPT_HEADERFUNCTION, onHeader);
    set(e, CURLOPT_HEADERDATA, &t);
    set(e, CURLOPT_PREREQFUNCTION, onRequestStart);
    set(e, CURLOPT_PREREQDATA, &t);
    set(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    set(e, CURLOPT_XFERINFODATA, &t);
    set(e, CURLOPT_NOPROGRESS, 0L);

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        throw std::runtime_error("Cannot start the request");
    // The easy handle must leave the multi handle before either is freed, on every path.
    struct Detach {
        CURLM* m;
        CURL* e;
        ~Detach() { curl_multi_remove_handle(m, e); }
    } detach{multi.get(), e};

    const auto responseTimeout = std::chrono::milliseconds(timeout);
    int running = 1;
    for (;;) {
        const CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK)
            throw std::runtime_error(std::string("The request failed: ") + curl_multi_strerror(mc));
        if (!running)
            break;
        auto wait = std::chrono::milliseconds(100);
        if (t.requestStart) {
            const auto idle = Clock::now() - t.lastActivity;
            if (idle >= responseTimeout)
                throw std::runtime_error("Timeout was reached: no reply within " + std::to_string(timeout) +
                                         " milliseconds");
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(responseTimeout - idle));
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, int(wait.count()), nullptr) != CURLM_OK)
            throw std::runtime_error("The request failed while waiting for the server");
    }

    CURLcode result = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
            result = msg->data.result;
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        throw std::runtime_error("The reply is larger than " + std::to_string(MaxReplyBytes / 1024) + " KiB");
    if (result != CURLE_OK)
        throw std::runtime_error(std::string(curl_easy_strerror(result)) + (errorText[0] ? ": " : "") + errorText);

    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (!secure && (status < 200 || status > 299))
        throw std::runtime_error(t.statusLine.empty() ? "HTTP status " + std::to_string(status) : t.statusLine);

    const char* contentType = nullptr;
    curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType);
    return decodeReplyBody(t.body, contentType ? charsetOfContentType(contentType) : std::string());
}

} // namespace voxmira
