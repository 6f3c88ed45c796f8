/*
 * Runs the update check on a detached thread and publishes its outcome through CheckDone. start
 * prepares the shared state and hands the setup to the thread, where Execute runs the check,
 * stores the result and sets the flag last. Failures on either thread end as a finished check
 * marked failed.
 */
#include "web/TChecker.h"

#include "web/core/RequestLocale.h"
#include "web/core/ServiceAddress.h"
#include "web/core/ShortDate.h"

#include <chrono>
#include <system_error>

namespace voxmira {

UpdateCheckSetup defaultUpdateCheckSetup(const std::string& appTitle, const std::string& versionText,
                                         const std::string& site, const WebPlatform& platform)
{
    UpdateCheckSetup setup;
    UpdateCheckInputs& in = setup.inputs;
    in.appTitle = appTitle;
    in.versionText = versionText;
    in.site = site;
    in.timeoutMs = UpdateTimeoutMs;
    in.requestLocale = RequestLocale(platform.formatsLocale);
    in.osDescription = platform.osDescription;
    // Runs later, on the checker's thread, so the locale is captured by value and not through
    // platform.
    in.today = [locale = dateLocaleOfPosix(platform.formatsLocale)] {
        return formatShortDate(std::chrono::system_clock::now(), locale);
    };
    setup.http = platform.http;
    setup.store = platform.updateStore;
    return setup;
}

std::shared_ptr<UpdateCheckShared> TChecker::start(UpdateCheckSetup setup)
{
    auto shared = std::make_shared<UpdateCheckShared>();
    shared->store = setup.store;
    try {
        // Copied out first: the call below moves setup into the lambda, and the order in which its
        // arguments are evaluated is not fixed.
        const std::shared_ptr<FormPoster> http = setup.http;
        startPostThread(http, [shared, setup = std::move(setup)]() mutable { Execute(*shared, setup); });
    } catch (const std::exception& e) {
        shared->result.CheckFailed = true;
        shared->result.failure = e.what();
        shared->CheckDone.store(true, std::memory_order_release);
    }
    return shared;
}

void TChecker::Execute(UpdateCheckShared& shared, UpdateCheckSetup& setup)
{
    shared.CheckDone.store(false, std::memory_order_relaxed);
    UpdateCheckResult result;
    try {
        UpdateCheckInputs& in = setup.inputs;
        // A postForm already given in the inputs is kept, and http is then not used for the post.
        if (!in.postForm)
            in.postForm = [http = setup.http, options = setup.transport](
                              const std::string& address, const std::vector<std::string>& fields, int timeoutMs) {
                return http->PostForm(address, fields, timeoutMs, options);
            };
        result = runUpdateCheck(in, *setup.store);
    } catch (const std::exception& e) {
        result.CheckFailed = true;
        result.failure = e.what();
    } catch (...) {
        result.CheckFailed = true;
    }
    shared.result = std::move(result);
    shared.CheckDone.store(true, std::memory_order_release);
}

} // namespace voxmira
