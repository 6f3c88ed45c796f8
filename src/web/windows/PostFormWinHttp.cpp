#include "web/windows/PostFormWinHttp.h"

#include "web/core/FormEncoding.h"
#include "web/core/ReplyCharset.h"
#include "web/core/ServiceAddress.h"
#include "windows/WideText.h"

#include <winhttp.h>

#include <algorithm>
#include <stdexcept>

namespace voxmira {

namespace {

struct Handle {
    HINTERNET h = nullptr;
    ~Handle()
    {
        if (h)
            WinHttpCloseHandle(h);
    }
};

// WinHTTP's errors have their texts in its own module.
[[noreturn]] void fail(const std::string& what)
{
    const DWORD code = GetLastError();
    std::string text;
    wchar_t* buffer = nullptr;
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST &&
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr)) {
        std::wstring w(buffer);
        LocalFree(buffer);
        while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' '))
            w.pop_back();
        text = utf8FromWide(w);
    }
    if (text.empty()) {
        text = code == ERROR_WINHTTP_TIMEOUT           ? "The operation timed out"
               : code == ERROR_WINHTTP_SECURE_FAILURE  ? "The server's certificate or the secure connection failed the checks"
               : code == ERROR_WINHTTP_CANNOT_CONNECT  ? "Could not connect to the server"
               : code == ERROR_WINHTTP_NAME_NOT_RESOLVED ? "The server's name could not be resolved"
               : code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST ? "WinHTTP error " + std::to_string(code)
                                                                          : systemErrorText(code);
    }
    throw std::runtime_error(what + ": " + text + " (" + std::to_string(code) + ")");
}

std::wstring queryHeader(HINTERNET request, DWORD info)
{
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0)
        return {};
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
        return {};
    value.resize(bytes / sizeof(wchar_t));
    return value;
}

// Ends a request that has lasted longer than its bound in all by closing its handle, which makes
// the call waiting on it fail. WinHTTP's own time-outs bound each wait only: a server that sends
// a byte now and then would hold the caller for ever.
class Deadline {
public:
    Deadline(Handle& request, DWORD ms) : m_request(request)
    {
        if (!CreateTimerQueueTimer(&m_timer, nullptr, expire, this, ms, 0, WT_EXECUTEONLYONCE))
            m_timer = nullptr;
    }
    // Before the request's handle is closed: waits for an expiry in progress, and the handle the
    // expiry closed is not closed again.
    ~Deadline()
    {
        if (m_timer)
            DeleteTimerQueueTimer(nullptr, m_timer, INVALID_HANDLE_VALUE);
        if (m_expired)
            m_request.h = nullptr;
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    bool armed() const { return m_timer != nullptr; }
    // Ends the watch; true when the request was ended by it.
    bool finish()
    {
        if (m_timer) {
            DeleteTimerQueueTimer(nullptr, m_timer, INVALID_HANDLE_VALUE);
            m_timer = nullptr;
        }
        return m_expired;
    }

private:
    static void CALLBACK expire(void* self, BOOLEAN)
    {
        auto* d = static_cast<Deadline*>(self);
        d->m_expired = true;
        WinHttpCloseHandle(d->m_request.h);
    }
    Handle& m_request;
    HANDLE m_timer = nullptr;
    volatile bool m_expired = false;  // written by the timer's thread before DeleteTimerQueueTimer returns
};

// Sends the request and takes the reply: the part of a post that waits on the server.
std::string exchange(HINTERNET request, bool secure, const std::vector<std::string>& fields)
{
    const std::wstring headers = secure ? L"Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
                                          L"Connection: close\r\n"
                                        : L"Content-Type: application/x-www-form-urlencoded\r\n";
    std::string body = EncodeFormFields(fields);
    if (!WinHttpSendRequest(request, headers.c_str(), DWORD(headers.size()), body.data(), DWORD(body.size()),
                            DWORD(body.size()), 0))
        fail("The request failed");
    if (!WinHttpReceiveResponse(request, nullptr))
        fail("No reply");

    DWORD status = 0, size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX))
        fail("The reply has no status");
    // The secure path returns the body of any status; the plain path only of a success.
    if (!secure && (status < 200 || status > 299)) {
        const std::string text = utf8FromWide(queryHeader(request, WINHTTP_QUERY_STATUS_TEXT));
        throw std::runtime_error("HTTP status " + std::to_string(status) + (text.empty() ? "" : " " + text));
    }

    std::string reply;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available))
            fail("The reply broke off");
        if (available == 0)
            break;
        if (available > MaxReplyBytes - reply.size())
            throw std::runtime_error("The reply is larger than " + std::to_string(MaxReplyBytes / 1024) + " KiB");
        const std::size_t at = reply.size();
        reply.resize(at + available);
        DWORD got = 0;
        if (!WinHttpReadData(request, reply.data() + at, available, &got))
            fail("The reply broke off");
        reply.resize(at + got);
    }
    const std::string contentType = utf8FromWide(queryHeader(request, WINHTTP_QUERY_CONTENT_TYPE));
    return decodeReplyBody(reply, charsetOfContentType(contentType));
}

} // namespace

std::string FormPosterWinHttp::PostForm(const std::string& address, const std::vector<std::string>& fields,
                                        int timeoutMs, const PostFormOptions& options)
{
    const bool secure = isSecureAddress(address);
    if (secure && !options.trustedCertificatesPem.empty())
        throw std::runtime_error("Trusting certificates other than the system's is not available on Windows");
    const int timeout = std::max(timeoutMs, 1);

    const std::wstring url = wideFromUtf8(address);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts))
        fail("The address " + address + " cannot be used");
    // The scheme rule decides the protocol: the secure path never goes without TLS, and the
    // plain one never takes TLS ("HTTPS://" in capitals is no secure address).
    if (parts.nScheme != (secure ? INTERNET_SCHEME_HTTPS : INTERNET_SCHEME_HTTP))
        throw std::runtime_error("The address " + address + " is not an " + (secure ? "https" : "http") + " address");
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty())
        path = L"/";

    Handle session;
    session.h = WinHttpOpen(L"Voxmira", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session.h)
        fail("Cannot create an HTTP client");
    if (!WinHttpSetTimeouts(session.h, timeout, timeout, timeout, timeout))
        fail("Cannot set the time-outs");
    // gzip and deflate replies unpacked by the client where the system can (Windows 8.1 and later);
    // elsewhere none are asked for.
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(session.h, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof(decompression));
    Handle connection;
    connection.h = WinHttpConnect(session.h, host.c_str(), parts.nPort, 0);
    if (!connection.h)
        fail("Cannot connect to " + utf8FromWide(host));
    Handle request;
    request.h = WinHttpOpenRequest(connection.h, L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                   WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request.h)
        fail("Cannot prepare the request");
    DWORD noRedirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &noRedirects, sizeof(noRedirects));
    // The wait for the reply's headers has a time-out of its own (90 s unless set).
    DWORD replyWait = DWORD(timeout);
    if (!WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &replyWait, sizeof(replyWait)))
        fail("Cannot set the time-outs");

    // One attempt lasts three time-outs at most, as the other platforms' clients keep it.
    Deadline deadline(request, DWORD(std::min<long long>(3LL * timeout, MAXDWORD - 1)));
    if (!deadline.armed())
        fail("Cannot watch the request's time");
    const auto overTime = [&] {
        return std::runtime_error("Timeout was reached: the reply took longer than " + std::to_string(3LL * timeout) +
                                  " milliseconds in all");
    };
    std::string reply;
    try {
        reply = exchange(request.h, secure, fields);
    } catch (const std::exception&) {
        if (deadline.finish())
            throw overTime();
        throw;
    }
    if (deadline.finish())
        throw overTime();
    return reply;
}

} // namespace voxmira
