#pragma once
#include "common/Backend.h"
// The maker's form posts over WinHTTP, the system's HTTP client: TLS with the system's
// certificate checks on the secure path, plain HTTP on the other, one client per call.
#include "web/PostForm.h"

namespace voxmira {

class FormPosterWinHttp : public FormPoster {
public:
    void prepare() override {}  // WinHTTP needs no set-up for the run
    // As FormPoster::PostForm says, with one difference: trusting certificates of one's own
    // (options.trustedCertificatesPem) is refused with an error, never done by switching the
    // system's checks off.
    std::string PostForm(const std::string& address, const std::vector<std::string>& fields, int timeoutMs,
                         const PostFormOptions& options) override;
    // A request still running when the program ends ends with the process.
    std::shared_ptr<void> workInFlight() override { return nullptr; }
};

} // namespace voxmira
