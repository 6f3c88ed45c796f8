#include "web/TChecker.h"

#include "web/core/RequestLocale.h"
#include "web/core/ServiceAddress.h"
#include "web/core/ShortDate.h"
#include "web/linux/SystemDescriptionLinux.h"
#include "web/linux/UpdateStoreIni.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace voxmira {

UpdateCheckSetup defaultUpdateCheckSetup(const std::string& appTitle, const std::string& versionText,
                                         const std::string& site, const std::filesystem::path& storeFile)
{
    UpdateCheckSetup setup;
    UpdateCheckInputs& in = setup.inputs;
    in.appTitle = appTitle;
    in.versionText = versionText;
    in.site = site;
    in.timeoutMs = UpdateTimeoutMs;
    const std::string formats = userFormatsLocaleLinux();
    in.requestLocale = RequestLocale(formats);
    in.osDescription = osDescriptionLinux();
    in.today = [locale = dateLocaleOfPosix(formats)] {
        return formatShortDate(std::chrono::system_clock::now(), locale);
    };
    setup.store = std::make_shared<UpdateStoreIni>(storeFile);
    return setup;
}

std::shared_ptr<UpdateCheckShared> TChecker::start(UpdateCheckSetup setup)
{
    auto shared = std::make_shared<UpdateCheckShared>();
    shared->store = setup.store;
    try {
        // Ready before the thread exists, so that the program's end always finds it prepared.
        initPostForm();
        std::thread([shared, setup = std::move(setup)]() mutable { Execute(*shared, setup); }).detach();
    } catch (const std::exception& e) {
        shared->result.CheckFailed = true;
        shared->result.failure = e.what();
        shared->CheckDone.store(true, std::memory_order_release);
    }
    return shared;
}

void TChecker::Execute(UpdateCheckShared& shared, UpdateCheckSetup& setup)
{
    const HttpWorkInFlight inFlight;
    shared.CheckDone.store(false, std::memory_order_relaxed);
    UpdateCheckResult result;
    try {
        UpdateCheckInputs& in = setup.inputs;
        if (!in.postForm)
            in.postForm = [options = setup.transport](const std::string& address, const std::vector<std::string>& fields,
                                                      int timeoutMs) { return PostForm(address, fields, timeoutMs, options); };
        if (!setup.store)
            throw std::runtime_error("No update store");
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
