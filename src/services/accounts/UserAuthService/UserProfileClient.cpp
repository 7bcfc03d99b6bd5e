/*
 * Turns each typed call into a POST to a fixed path under "/UserProfile/". The short overload of
 * an operation adds an empty stop token and calls the full overload, which hands a RestOperation
 * constant, the body if there is one, and the token to SendAsync. The template argument of
 * SendAsync names the reply type that the returned task yields. Nothing is stored here between
 * calls, so this code imposes no order on the operations.
 */
#include "services/accounts/UserAuthService/UserProfileClient.h"

#include "services/accounts/UserAuthService/UserAuthClient.h"
#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Services::UserAuthService {

using Core::Rest::RestOperation;
using platform::Task;

namespace {

// Verb and path of each operation, passed to SendAsync by the full overloads. Inside the methods
// these plain names are looked up in the class and its bases first, so a member called Inspect or
// Bind, say, would hide the constant of that name.
constexpr RestOperation Logout{"POST", "/UserProfile/Logout"};
constexpr RestOperation GetUserProfile{"POST", "/UserProfile/GetUserProfile"};
constexpr RestOperation UpdatePasswordAuthInfo{"POST", "/UserProfile/UpdatePasswordAuthInfo"};
constexpr RestOperation Inspect{"POST", "/UserProfile/Inspect"};
constexpr RestOperation Bind{"POST", "/UserProfile/Bind"};
constexpr RestOperation InspectWithGooglePlay{"POST", "/UserProfile/InspectWithGooglePlay"};
constexpr RestOperation InspectWithAppleId{"POST", "/UserProfile/InspectWithAppleId"};
constexpr RestOperation BindingWithGooglePlay{"POST", "/UserProfile/BindingWithGooglePlay"};
constexpr RestOperation BindingWithAppleId{"POST", "/UserProfile/BindingWithAppleId"};

}  // namespace

// Only logs the response; the HTTP client parameter is unnamed because nothing here uses it.
void UserProfileClient::ProcessResponse(platform::HttpClient&, platform::HttpResponseMessage& response) {
    LogReceivedResponse(response);
}

// A default-constructed token has no stop state, so its stop_requested() stays false and the
// caller has no means to cancel this form.
Task<LogoutReply> UserProfileClient::LogoutAsync() { return LogoutAsync(std::stop_token{}); }
Task<LogoutReply> UserProfileClient::LogoutAsync(std::stop_token cancellationToken) {
    // Logout is the one operation without a body, so SendAsync gets just the constant and the
    // token.
    return SendAsync<LogoutReply>(Logout, std::move(cancellationToken));
}

Task<LoginReply> UserProfileClient::GetUserProfileAsync(const GetUserProfileWhereInput& body) {
    // This is a virtual call, so a subclass that overrides only the form with a token also
    // receives the calls made without one.
    return GetUserProfileAsync(body, {});
}
Task<LoginReply> UserProfileClient::GetUserProfileAsync(const GetUserProfileWhereInput& body,
                                                        std::stop_token cancellationToken) {
    // The token was taken by value, so moving it passes its stop state on without touching the
    // reference count.
    return SendAsync<LoginReply>(GetUserProfile, body, std::move(cancellationToken));
}

Task<LoginReply> UserProfileClient::UpdatePasswordAuthInfoAsync(const EditUserProfileArgs& body) {
    return UpdatePasswordAuthInfoAsync(body, {});
}
Task<LoginReply> UserProfileClient::UpdatePasswordAuthInfoAsync(const EditUserProfileArgs& body,
                                                                std::stop_token cancellationToken) {
    return SendAsync<LoginReply>(UpdatePasswordAuthInfo, body, std::move(cancellationToken));
}

Task<InspectResult> UserProfileClient::InspectAsync(const InspectArgs& body) { return InspectAsync(body, {}); }
Task<InspectResult> UserProfileClient::InspectAsync(const InspectArgs& body, std::stop_token cancellationToken) {
    return SendAsync<InspectResult>(Inspect, body, std::move(cancellationToken));
}

Task<UserProfile> UserProfileClient::BindAsync(const BindArgs& body) { return BindAsync(body, {}); }
Task<UserProfile> UserProfileClient::BindAsync(const BindArgs& body, std::stop_token cancellationToken) {
    // Answers a UserProfile, while the Google Play and Apple bindings below each answer a record
    // type of their own.
    return SendAsync<UserProfile>(Bind, body, std::move(cancellationToken));
}

Task<InspectResult> UserProfileClient::InspectWithGooglePlayAsync(const GooglePlayLoginArgs& body) {
    return InspectWithGooglePlayAsync(body, {});
}
Task<InspectResult> UserProfileClient::InspectWithGooglePlayAsync(const GooglePlayLoginArgs& body,
                                                                  std::stop_token cancellationToken) {
    return SendAsync<InspectResult>(InspectWithGooglePlay, body, std::move(cancellationToken));
}

Task<InspectResult> UserProfileClient::InspectWithAppleIdAsync(const AppleLogin& body) {
    return InspectWithAppleIdAsync(body, {});
}
Task<InspectResult> UserProfileClient::InspectWithAppleIdAsync(const AppleLogin& body,
                                                               std::stop_token cancellationToken) {
    return SendAsync<InspectResult>(InspectWithAppleId, body, std::move(cancellationToken));
}

Task<GooglePlayProfile> UserProfileClient::BindingWithGooglePlayAsync(const GooglePlayLoginArgs& body) {
    return BindingWithGooglePlayAsync(body, {});
}
Task<GooglePlayProfile> UserProfileClient::BindingWithGooglePlayAsync(const GooglePlayLoginArgs& body,
                                                                      std::stop_token cancellationToken) {
    // Takes the same argument type as InspectWithGooglePlayAsync, so one GooglePlayLoginArgs can
    // serve both calls; the path and the reply type differ.
    return SendAsync<GooglePlayProfile>(BindingWithGooglePlay, body, std::move(cancellationToken));
}

Task<AppleProfile> UserProfileClient::BindingWithAppleIdAsync(const AppleLogin& body) {
    return BindingWithAppleIdAsync(body, {});
}
Task<AppleProfile> UserProfileClient::BindingWithAppleIdAsync(const AppleLogin& body,
                                                              std::stop_token cancellationToken) {
    return SendAsync<AppleProfile>(BindingWithAppleId, body, std::move(cancellationToken));
}

}  // namespace Tandelle::Services::UserAuthService
