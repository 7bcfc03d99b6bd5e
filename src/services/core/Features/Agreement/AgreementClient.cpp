#include "services/core/Features/Agreement/AgreementClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Agreement::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation AgreementsGet{"GET", "/Agreement/Agreements"};
constexpr RestOperation AgreementsPost{"POST", "/Agreement/Agreements"};

}  // namespace

AgreementClient::AgreementClient(std::optional<std::string> baseUrl, std::shared_ptr<platform::HttpClient> httpClient)
    : RestClient(std::move(baseUrl), std::move(httpClient)) {}

Task<AgreementInfo> AgreementClient::AgreementsGetAsync() { return AgreementsGetAsync(std::stop_token{}); }
Task<AgreementInfo> AgreementClient::AgreementsGetAsync(std::stop_token cancellationToken) {
    return SendAsync<AgreementInfo>(AgreementsGet, std::move(cancellationToken));
}

Task<AgreementInfo> AgreementClient::AgreementsPostAsync() { return AgreementsPostAsync(std::stop_token{}); }
Task<AgreementInfo> AgreementClient::AgreementsPostAsync(std::stop_token cancellationToken) {
    return SendAsync<AgreementInfo>(AgreementsPost, std::move(cancellationToken));
}

}  // namespace Tandelle::Agreement::V1
