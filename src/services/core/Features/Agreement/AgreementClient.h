#pragma once

// The REST client of the agreements document, and the privacy-consent operations, which forward to
// the privacy module (made when needed); for the game's own use.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/Color.h"
#include "services/core/Features/Privacy/PrivacyResult.h"

#include "services/core/Features/Agreement/AgreementInfo.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Agreement::V1 {

class AgreementClient : public Services::Core::Rest::RestClient {
public:
    AgreementClient(std::optional<std::string> baseUrl, std::shared_ptr<platform::HttpClient> httpClient);

    // GET "/Agreement/Agreements".
    virtual platform::Task<AgreementInfo> AgreementsGetAsync();
    virtual platform::Task<AgreementInfo> AgreementsGetAsync(std::stop_token cancellationToken);
    // POST "/Agreement/Agreements" without a body.
    virtual platform::Task<AgreementInfo> AgreementsPostAsync();
    virtual platform::Task<AgreementInfo> AgreementsPostAsync(std::stop_token cancellationToken);

    // The HTTP client the operations go through.
    const std::shared_ptr<platform::HttpClient>& HttpClient() const { return httpClient_; }

    // The consent set-up's result; a failure while setting up is logged and gives {false, its
    // text}. Called on the main thread, it resumes there.
    static platform::Task<Privacy::PrivacyResult> Setup();
    static void ShowPopWindow(int sortingOrder, std::function<void()> cb);
    static void ShowPrivacyPage(int sortingOrder, std::function<void()> cb);
    static void SetHyperLinkColor(engine::Color color);
    static void SetRetryTimes(int times, std::function<void()> cb);
    static std::shared_ptr<const nlohmann::ordered_json> GetPrivacyJson();
    static void IsNeedLoading(bool isNeedLoading);

private:
    std::shared_ptr<platform::HttpClient> httpClient_;
};

}  // namespace Tandelle::Agreement::V1
