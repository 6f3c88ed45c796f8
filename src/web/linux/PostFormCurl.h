#pragma once
// FormPoster over libcurl, and the functions it is made of.
#include "common/Backend.h"
#include "web/PostForm.h"

namespace voxmira {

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

// One post, as FormPoster::PostForm describes it.
std::string PostForm(const std::string& address, const std::vector<std::string>& fields, int timeoutMs,
                     const PostFormOptions& options = {});

class FormPosterCurl : public FormPoster {
public:
    void prepare() override { initPostForm(); }
    std::string PostForm(const std::string& address, const std::vector<std::string>& fields, int timeoutMs,
                         const PostFormOptions& options) override
    {
        return voxmira::PostForm(address, fields, timeoutMs, options);
    }
    std::shared_ptr<void> workInFlight() override { return std::make_shared<HttpWorkInFlight>(); }
};

} // namespace voxmira
