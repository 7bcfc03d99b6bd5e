#pragma once

// The two REST clients of the account services, made over the shared HTTP client of the front's
// SDK HTTP client, with its base address.

#include <memory>

#include "services/accounts/UserAuthService/UserAuthClient.h"
#include "services/accounts/UserAuthService/UserProfileClient.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "services/core/TandelleServiceCore.h"

namespace Tandelle::Services::Accounts {

class APIsClient {
public:
    // Throws RPC::RPCNoTransportException when the SDK HTTP client has no HTTP transport.
    explicit APIsClient(std::shared_ptr<Core::TandelleSdkHttpClient> client);
    // Over the front's SDK HTTP client.
    explicit APIsClient(std::shared_ptr<Core::TandelleServiceCore> core);

    // The front object; null when made from the SDK HTTP client alone.
    std::shared_ptr<Core::TandelleServiceCore> Core;

    std::shared_ptr<UserAuthService::UserAuthClient> UserAuth;
    std::shared_ptr<UserAuthService::UserProfileClient> UserProfile;

    // The front's SDK HTTP client.
    const std::shared_ptr<Core::TandelleSdkHttpClient>& Client() const { return client_; }

private:
    std::shared_ptr<Core::TandelleSdkHttpClient> client_;
};

}  // namespace Tandelle::Services::Accounts
