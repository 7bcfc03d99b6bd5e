/*
 * Declares a client in which each operation is a pair of virtual overloads, one with a stop token
 * and one without. Both return a platform::Task of the operation's reply type, and the short form
 * ends in the full one. The class adds no data members, so whatever state a request needs lives in
 * the RestClient base.
 */
#pragma once

// The REST client of the user-profile service ("/UserProfile/"): logout, the signed-in account's profile
// (also the renewal of a stored login), password-account changes, and inspecting and binding channel
// accounts. The account is named by the HTTP client's bearer token. Without a network an operation fails
// with "Network Unreachable" (-100) and sends nothing; every response is logged as by UserAuthClient.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/accounts/UserAuthService/InspectResult.h"
#include "services/accounts/UserAuthService/LoginReply.h"
#include "services/accounts/UserAuthService/UserAuthArgs.h"
#include "services/accounts/UserAuthService/UserProfileArgs.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Services::UserAuthService {

// Constructors are inherited, so a change to those of RestClient changes how this client is built.
// A subclass that overrides one overload of a name hides the other for calls made through the
// subclass type, unless it adds a using-declaration for that name.
class UserProfileClient : public Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // Equivalent to passing an empty token; to change how logout behaves in both forms, override
    // the overload below.
    virtual platform::Task<LogoutReply> LogoutAsync();
    virtual platform::Task<LogoutReply> LogoutAsync(std::stop_token cancellationToken);
    // The body passes by reference through both overloads, and neither of them copies it.
    virtual platform::Task<LoginReply> GetUserProfileAsync(const GetUserProfileWhereInput& body);
    virtual platform::Task<LoginReply> GetUserProfileAsync(const GetUserProfileWhereInput& body,
                                                           std::stop_token cancellationToken);
    virtual platform::Task<LoginReply> UpdatePasswordAuthInfoAsync(const EditUserProfileArgs& body);
    virtual platform::Task<LoginReply> UpdatePasswordAuthInfoAsync(const EditUserProfileArgs& body,
                                                                   std::stop_token cancellationToken);
    // The three inspect operations share InspectResult as their reply, so one handler can take the
    // outcome of each; what differs is the argument type and the path.
    virtual platform::Task<InspectResult> InspectAsync(const InspectArgs& body);
    virtual platform::Task<InspectResult> InspectAsync(const InspectArgs& body, std::stop_token cancellationToken);
    virtual platform::Task<UserProfile> BindAsync(const BindArgs& body);
    virtual platform::Task<UserProfile> BindAsync(const BindArgs& body, std::stop_token cancellationToken);
    virtual platform::Task<InspectResult> InspectWithGooglePlayAsync(const GooglePlayLoginArgs& body);
    virtual platform::Task<InspectResult> InspectWithGooglePlayAsync(const GooglePlayLoginArgs& body,
                                                                     std::stop_token cancellationToken);
    virtual platform::Task<InspectResult> InspectWithAppleIdAsync(const AppleLogin& body);
    virtual platform::Task<InspectResult> InspectWithAppleIdAsync(const AppleLogin& body,
                                                                  std::stop_token cancellationToken);
    // The channel bindings answer GooglePlayProfile and AppleProfile rather than the UserProfile
    // of BindAsync, so their results need separate handling.
    virtual platform::Task<GooglePlayProfile> BindingWithGooglePlayAsync(const GooglePlayLoginArgs& body);
    virtual platform::Task<GooglePlayProfile> BindingWithGooglePlayAsync(const GooglePlayLoginArgs& body,
                                                                         std::stop_token cancellationToken);
    virtual platform::Task<AppleProfile> BindingWithAppleIdAsync(const AppleLogin& body);
    virtual platform::Task<AppleProfile> BindingWithAppleIdAsync(const AppleLogin& body,
                                                                 std::stop_token cancellationToken);

protected:
    // Protected, since it is a hook of the base and not an operation for callers. The override
    // keyword makes the build fail if the signature in RestClient changes.
    void ProcessResponse(platform::HttpClient& client, platform::HttpResponseMessage& response) override;
};

}  // namespace Tandelle::Services::UserAuthService
