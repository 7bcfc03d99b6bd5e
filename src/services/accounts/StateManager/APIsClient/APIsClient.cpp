/*
 * Makes the REST clients for user login and user profile over one HTTP client, so both send
 * through the same transport and base address. Construction either yields both clients or throws.
 */
#include "services/accounts/StateManager/APIsClient/APIsClient.h"

#include "rpc/RPCHttpRequestException.h"

namespace Tandelle::Services::Accounts {

APIsClient::APIsClient(std::shared_ptr<Core::TandelleSdkHttpClient> client) : client_(std::move(client)) {
    if (!client_ || !client_->Client) throw RPC::RPCNoTransportException();
    const std::shared_ptr<platform::HttpClient> http = client_->Client->AsHttpClient();
    std::optional<std::string> baseUrl;
    if (http->BaseAddress()) baseUrl = http->BaseAddress()->ToString();
    UserAuth = std::make_shared<UserAuthService::UserAuthClient>(baseUrl, http);
    UserProfile = std::make_shared<UserAuthService::UserProfileClient>(baseUrl, http);
}

// A null front is passed on as a null client, so it ends in the other constructor's
// RPCNoTransportException instead of a null dereference here.
APIsClient::APIsClient(std::shared_ptr<Core::TandelleServiceCore> core)
    : APIsClient(core ? core->Client : nullptr) {
    Core = std::move(core);
}

}  // namespace Tandelle::Services::Accounts
