/*
 * Starts detached threads for HTTP work, and provides a poster whose every post throws.
 */
#include "web/PostForm.h"

#include <stdexcept>
#include <thread>

namespace voxmira {

void startPostThread(const std::shared_ptr<FormPoster>& http, std::function<void()> work)
{
    http->prepare();
    std::thread([http, work = std::move(work)] {
        // Held in a named variable, so that it lives until work has returned or thrown.
        const std::shared_ptr<void> inFlight = http->workInFlight();
        work();
    }).detach();
}

void FormPosterNone::prepare()
{
    throw std::runtime_error("No HTTP client is available");
}

std::string FormPosterNone::PostForm(const std::string&, const std::vector<std::string>&, int, const PostFormOptions&)
{
    prepare();
    return {};
}

} // namespace voxmira
