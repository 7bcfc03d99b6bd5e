/*
 * Binds the two access-token calls to their verb and path and hands them to the RestClient base,
 * whose SendAsync template argument sets what the reply is read as.
 */
#include "services/core/Features/Questionnaire/AccessTokenClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Questionnaire::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation Refresh{"PUT", "/AccessToken/Refresh"};
constexpr RestOperation Get{"GET", "/AccessToken/Get"};

}  // namespace

// A default stop_token has no stop state, so this form can't be cancelled.
Task<void> AccessTokenClient::RefreshAsync() { return RefreshAsync(std::stop_token{}); }
Task<void> AccessTokenClient::RefreshAsync(std::stop_token cancellationToken) {
    return SendAsync<void>(Refresh, std::move(cancellationToken));
}

Task<std::string> AccessTokenClient::GetAsync() { return GetAsync(std::stop_token{}); }
Task<std::string> AccessTokenClient::GetAsync(std::stop_token cancellationToken) {
    return SendAsync<std::string>(Get, std::move(cancellationToken));
}

}  // namespace Tandelle::Questionnaire::V1
