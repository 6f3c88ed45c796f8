#pragma once
// What the web windows and the update checker need of the platform, built in main.cpp. Every
// member starts as a stand-in that works without the platform: no HTTP client, a store that
// keeps nothing, no system description, no task bar hint.
#include "web/PostForm.h"
#include "web/core/UpdateStore.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace voxmira {

struct WebPlatform {
    std::shared_ptr<FormPoster> http = std::make_shared<FormPosterNone>();
    std::shared_ptr<UpdateStore> updateStore = std::make_shared<UpdateStoreNone>();
    std::string osDescription;  // the update request's "os="
    std::string formatsLocale;  // POSIX name of the user's regional formats; empty: none set
    // Keeps the update notice out of the task bar and the pager; called before it is first shown.
    std::function<void(QWidget* window)> keepOffTaskbar = [](QWidget*) {};
};

} // namespace voxmira
