#pragma once
// The update check's decisions, run once per program start on the checker thread: whether to ask
// the maker's update service at all (the switch and the day limit), what to send, whether the
// reply is valid, what to keep of it, and whether to offer the new version.
#include "web/core/UpdateStore.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// Sends a form post and returns the reply text, or throws with a message (PostForm's shape).
using PostFormFunction =
    std::function<std::string(const std::string& address, const std::vector<std::string>& fields, int timeoutMs)>;

struct UpdateCheckInputs {
    std::string appTitle;       // "appname="
    std::string versionText;    // the running version, "major.minor"
    std::string site;           // host of the maker's site, optionally with ":port"
    int timeoutMs = 10000;      // per phase of each request
    std::string requestLocale;  // "local=", e.g. "en-US", or "xx"
    std::string osDescription;  // "os="
    // Today's local date as text in the user's short date format; asked when needed, so a check
    // that runs over midnight sees the new day when it stores the date.
    std::function<std::string()> today;
    PostFormFunction postForm;
};

struct UpdateCheckResult {
    int ShowUpdate = 1;            // the stored switch as the check read it
    std::string NewVersion;        // the version the last valid reply named
    std::string DownloadURL;       // its download address (or the stored one)
    bool NewVersionFound = false;  // offer the new version
    bool CheckFailed = false;      // the reply, if any, was not used
    bool requestSent = false;      // the service was asked
    std::string failure;           // the last failure's message, for debugging only
};

// The request's fields, in the service's order.
std::vector<std::string> buildUpdateRequest(const UpdateCheckInputs& in, int howMany);

// True for an optional sign followed by one or more decimal digits within the signed 32-bit range.
bool isWholeNumber(std::string_view text);

// Runs the whole check against the store and returns what the main thread needs. Never throws:
// every failure ends in CheckFailed, and nothing is shown to anyone.
UpdateCheckResult runUpdateCheck(const UpdateCheckInputs& in, UpdateStore& store);

} // namespace voxmira
