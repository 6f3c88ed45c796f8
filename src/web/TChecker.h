#pragma once
// The update checker: one background thread per run that asks the maker's update service and
// hands its results to the main thread through one atomic flag.
#include "web/PostForm.h"
#include "web/core/UpdateCheck.h"
#include "web/core/UpdateStore.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace voxmira {

struct UpdateCheckSetup {
    UpdateCheckInputs inputs;  // inputs.postForm empty: PostForm with transport
    PostFormOptions transport;
    std::shared_ptr<UpdateStore> store;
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
// the real clock with the user's short date format, the user's locale and the system's
// description, and the store file under userConfigDir.
UpdateCheckSetup defaultUpdateCheckSetup(const std::string& appTitle, const std::string& versionText,
                                         const std::string& site, const std::filesystem::path& storeFile);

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
