/*
 * A typed front for RestClient: each operation takes one argument record and returns a task,
 * either with a LoginReply or with no value. Operations come in pairs, and the form without a stop
 * token calls the other one. The protected overrides add the offline check and the log line to the
 * base class's request handling. Constructors are inherited and there are no data members, so the
 * client keeps nothing from one call to the next.
 */
#pragma once

// The REST client of the user-auth service ("/UserAuth/"). An operation started without a network fails
// with "Bad Request" (400) carrying error 10005 "Network unavailable"; every response writes one line
// "[UserAuthClient] received response: <status name>" to the engine's log.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/accounts/UserAuthService/LoginReply.h"
#include "services/accounts/UserAuthService/UserAuthArgs.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Services::UserAuthService {

// A derived class that overrides one overload of a pair hides the other by name, unless it repeats
// it or brings it in with a using declaration.
class UserAuthClient : public Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // To change an operation in a derived class, override the form with the stop token; this form
    // reaches it through a virtual call.
    virtual platform::Task<LoginReply> LoginAsync(const LoginArgs& body);
    virtual platform::Task<LoginReply> LoginAsync(const LoginArgs& body, std::stop_token cancellationToken);
    // Gives a session straight away, in contrast to the e-mail registration below.
    virtual platform::Task<LoginReply> RegisterByPhoneAsync(const RegisterByPhoneArgs& body);
    virtual platform::Task<LoginReply> RegisterByPhoneAsync(const RegisterByPhoneArgs& body,
                                                            std::stop_token cancellationToken);
    virtual platform::Task<void> RegisterByEmailAsync(const RegisterByEmailArgs& body);
    virtual platform::Task<void> RegisterByEmailAsync(const RegisterByEmailArgs& body, std::stop_token cancellationToken);
    // Set both the kind and the account first; the default kind is 0, which is neither e-mail nor
    // phone.
    virtual platform::Task<void> SendVerificationCodeAsync(const SendVerificationCodeArgs& body);
    virtual platform::Task<void> SendVerificationCodeAsync(const SendVerificationCodeArgs& body,
                                                           std::stop_token cancellationToken);
    // The client does not remember that a code was accepted. Phone registration and phone reset
    // therefore send the code again in their own bodies.
    virtual platform::Task<void> ValidateVerificationCodeAsync(const VerifyCodeArgs& body);
    virtual platform::Task<void> ValidateVerificationCodeAsync(const VerifyCodeArgs& body,
                                                               std::stop_token cancellationToken);
    virtual platform::Task<void> ResetPasswordByEmailAsync(const ResetPasswordByEmailArgs& body);
    virtual platform::Task<void> ResetPasswordByEmailAsync(const ResetPasswordByEmailArgs& body,
                                                           std::stop_token cancellationToken);
    virtual platform::Task<void> ResetPasswordByPhoneAsync(const ResetPasswordByPhoneArgs& body);
    virtual platform::Task<void> ResetPasswordByPhoneAsync(const ResetPasswordByPhoneArgs& body,
                                                           std::stop_token cancellationToken);
    // Takes the service's LoginType, whereas LoginAsync takes a UniversalSdkType; pick the enum by
    // the method, not by the number.
    virtual platform::Task<LoginReply> PasswordAsync(const PasswordLogin& body);
    virtual platform::Task<LoginReply> PasswordAsync(const PasswordLogin& body, std::stop_token cancellationToken);
    // Shares its argument and reply types with GooglePlayAsync, so a call to the wrong one of the
    // two still compiles.
    virtual platform::Task<LoginReply> GooglePlayLoginAsync(const GooglePlayLoginArgs& body);
    virtual platform::Task<LoginReply> GooglePlayLoginAsync(const GooglePlayLoginArgs& body,
                                                            std::stop_token cancellationToken);
    virtual platform::Task<LoginReply> GooglePlayAsync(const GooglePlayLoginArgs& body);
    virtual platform::Task<LoginReply> GooglePlayAsync(const GooglePlayLoginArgs& body, std::stop_token cancellationToken);
    // Needs the token from a login refused with 10018, so it follows a failed login and comes
    // before the next attempt.
    virtual platform::Task<void> CancelDeactivationRequestAsync(const CancelDeactivationRequestArgs& body);
    virtual platform::Task<void> CancelDeactivationRequestAsync(const CancelDeactivationRequestArgs& body,
                                                                std::stop_token cancellationToken);

protected:
    // An override further down has to call this one, or its requests lose the offline check and
    // error 10005.
    void PrepareRequest(platform::HttpClient& client, platform::HttpRequestMessage& request,
                        const std::string& url) override;
    // The same goes for this hook: an override that does not call it drops the log line.
    void ProcessResponse(platform::HttpClient& client, platform::HttpResponseMessage& response) override;
};

// The log line both user clients write for every response: "[UserAuthClient] received response: " + status name.
void LogReceivedResponse(const platform::HttpResponseMessage& response);

}  // namespace Tandelle::Services::UserAuthService
