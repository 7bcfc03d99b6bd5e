#pragma once

// The REST client of the agreements document; for the game's own use.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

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
};

}  // namespace Tandelle::Agreement::V1
