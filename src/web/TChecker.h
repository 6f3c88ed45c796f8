#pragma once
// The update checker: one background thread per run that asks the maker's update service and
// hands its results to the main thread through one atomic flag.
#include "web/PostForm.h"
#include "web/WebPlatform.h"
#include "web/core/UpdateCheck.h"
#include "web/core/UpdateStore.h"

#include <atomic>
#include <memory>
#include <string>

namespace voxmira {

struct UpdateCheckSetup {
    UpdateCheckInputs inputs;  // inputs.postForm empty: http's PostForm with transport
    PostFormOptions transport;
    std::shared_ptr<FormPoster> http = std::make_shared<FormPosterNone>();
    std::shared_ptr<UpdateStore> store = std::make_shared<UpdateStoreNone>();
};

// What the checker thread and the main thread share. The thread fills result and opens store,
// and only then sets CheckDone (release); the main thread reads them only after it has seen
// CheckDone true (acquire). No locks.
struct UpdateCheckShared {
    std::atomic<bool> CheckDone{false};
    UpdateCheckResult result;
    std::shared_ptr<UpdateStore> store;  // the menu item writes through it after the hand-off
};

// The program's own check: the maker's site, the system's certificates, 10-second time-outs,
// the real clock with the user's short date format, and the platform's HTTP client, store, locale
// and system description.
UpdateCheckSetup defaultUpdateCheckSetup(const std::string& appTitle, const std::string& versionText,
                                         const std::string& site, const WebPlatform& platform);

class TChecker {
public:
    // Starts the check on a thread of its own that nobody waits for, holds or stops: it keeps
    // everything it uses alive by itself, so it may outlive the window and even main(). A thread
    // that cannot be started gives a check that is done and failed at once.
    static std::shared_ptr<UpdateCheckShared> start(UpdateCheckSetup setup);

private:
    static void Execute(UpdateCheckShared& shared, UpdateCheckSetup& setup);
};

} // namespace voxmira
