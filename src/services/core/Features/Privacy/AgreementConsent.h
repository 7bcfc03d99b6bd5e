#pragma once

// The consent operations the agreement client offers the game: each forwards to the privacy
// manager, creating the module when needed.

#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/Color.h"
#include "services/core/Features/Privacy/PrivacyResult.h"
#include "task/Task.h"

namespace Tandelle::Privacy {

struct AgreementConsent {
    // The set-up's result; a failure while setting up is logged and gives {false, its text}.
    // Called on the main thread, it resumes there.
    static platform::Task<PrivacyResult> Setup();
    static void ShowPopWindow(int sortingOrder, std::function<void()> cb);
    static void ShowPrivacyPage(int sortingOrder, std::function<void()> cb);
    static void SetHyperLinkColor(engine::Color color);
    static void SetRetryTimes(int times, std::function<void()> cb);
    static std::shared_ptr<const nlohmann::ordered_json> GetPrivacyJson();
    static void IsNeedLoading(bool isNeedLoading);
};

}  // namespace Tandelle::Privacy
