/*
 * Runs one update check from the stored state to a result. It counts the run, stops early if
 * checks are switched off or the day's limit is reached, then posts the request over https and, if
 * that throws, over plain http. Only a reply with a valid result field changes the stored date,
 * daily count, version and address. Failures are recorded in the result instead of being passed to
 * the caller, and the steps share that result through small local functions.
 */
#include "web/core/UpdateCheck.h"

#include "web/core/ReplyText.h"
#include "web/core/Scrambler.h"
#include "web/core/ServiceAddress.h"

#include <climits>
#include <exception>

namespace voxmira {

namespace {

// A count kept in the store may be anything a user typed; it must not overflow.
int plusOne(int value)
{
    return value == INT_MAX ? INT_MAX : value + 1;
}

// Lets a dotted version pass the number test: "2.10" becomes "210".
std::string withoutDots(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (c != '.')
            out += c;
    return out;
}

} // namespace

std::vector<std::string> buildUpdateRequest(const UpdateCheckInputs& in, int howMany)
{
    return {
        "cmd=check",
        "appname=" + in.appTitle,
        "version=" + in.versionText,
        "os=" + in.osDescription,
        "local=" + in.requestLocale,
        "howmany=" + std::to_string(howMany),
    };
}

bool isWholeNumber(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Tested after every digit, so value stays far below the long long limit however long the
        // text is.
        if (value > limit)
            return false;
    }
    return true;
}

UpdateCheckResult runUpdateCheck(const UpdateCheckInputs& in, UpdateStore& store)
{
    UpdateCheckResult r;
    const auto fail = [&r](std::string message) {
        r.CheckFailed = true;
        r.failure = std::move(message);
    };

    try {
        store.open();
    } catch (const std::exception& e) {
        fail(e.what());
    }
    // These values are read before anything is written, and the decisions below use them as they
    // were at the start of the run, even after the store has changed.
    const std::string lastCheck = store.readString("LastUpdateCheck", "");
    const int lastCount = store.readInteger("LastUpdateCheckCount", 0);
    const std::string installed = store.readString("InstalledVersion", "");

    // The count of checks since this version was installed.
    int howMany = installed == in.versionText ? store.readInteger("HowMany", 0) : 0;
    // The first run of a newly installed version therefore counts as 1.
    howMany = plusOne(howMany);
    try {
        store.writeInteger("HowMany", howMany);
        store.writeString("InstalledVersion", in.versionText);
    } catch (const std::exception& e) {
        // Only counting is lost; the check itself goes on.
        r.failure = e.what();
    }

    const std::string storedUrl = store.readString("CurrentURL", "");
    // The stored address is the result's address whenever the check ends before a valid reply
    // brings another.
    if (!storedUrl.empty())
        r.DownloadURL = UnscrambleText(storedUrl);
    r.ShowUpdate = store.readInteger("ShowUpdate", 1);
    // The run has already been counted at this point. A value other than 0 lets the request go
    // out, but only 1 leads to an offer.
    if (r.ShowUpdate == 0)
        return r;

    try {
        const std::string today = in.today();
        // The count grows only after a valid reply, so failed attempts do not use up the day's
        // five.
        if (lastCheck == today && lastCount >= 5)
            return r;

        const std::vector<std::string> fields = buildUpdateRequest(in, howMany);
        const std::string endpoint = UpdateEndpoint(in.site);
        // Sends once; on failure records the message and leaves reply empty.
        std::string reply;
        const auto attempt = [&](const std::string& address) {
            try {
                reply = in.postForm(address, fields, in.timeoutMs);
                return true;
            } catch (const std::exception& e) {
                fail(e.what());
            } catch (...) {
                fail("The request failed");
            }
            // Clears the text so that the checks below see an empty reply when both attempts fail.
            reply.clear();
            return false;
        };
        // Set before the first attempt, so it stays true even if neither address answers.
        r.requestSent = true;
        // A reply from the plain address forgets every failure recorded before it.
        if (!attempt("https://" + endpoint) && attempt("http://" + endpoint))
            r.CheckFailed = false;

        const std::vector<std::string> lines = SplitReplyLines(reply);
        if (reply.starts_with("ERROR"))
            fail("The update service answered with an error");
        if (!r.CheckFailed) {
            // Requiring a fourth line also guarantees that lines[0] and lines[1] exist when they
            // are read further down.
            const std::string result = lines.size() > 3 ? ReplyTagValue(lines[3], "result") : std::string();
            if (result != "0" && result != "1")
                fail("The update service's reply is not valid");
        }
        if (r.CheckFailed)
            return r;

        // A new day starts at 1. With 4 stored for today the count becomes 5: this reply is still
        // kept, but the offer below needs a count under 5.
        const int count = lastCheck != today ? 1 : plusOne(lastCount);
        // Store errors are swallowed here and in the two blocks below, so a value that can't be
        // written does not cost the user the offer. If the date fails, the count is not written
        // either.
        try {
            store.writeString("LastUpdateCheck", in.today());
            store.writeInteger("LastUpdateCheckCount", count);
        } catch (const std::exception&) {
        }
        r.NewVersion = ReplyTagValue(lines[0], "version");
        try {
            store.writeString("CurrentVersion", r.NewVersion);
        } catch (const std::exception&) {
        }
        r.DownloadURL = ReplyTagValue(lines[1], "url");
        try {
            store.writeString("CurrentURL", ScrambleText(r.DownloadURL));
        } catch (const std::exception&) {
        }

        // Any other version is offered, a lower one too; a text that is no number is not.
        if (r.NewVersion != in.versionText && isWholeNumber(withoutDots(r.NewVersion)))
            r.NewVersionFound = r.ShowUpdate == 1 && (lastCheck != today || count < 5);
    } catch (const std::exception& e) {
        // Reached by errors outside the sending itself, such as one thrown by today(); attempt
        // catches those of postForm.
        fail(e.what());
    } catch (...) {
        fail("The update check failed");
    }
    return r;
}

} // namespace voxmira
