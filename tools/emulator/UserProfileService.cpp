// The user-profile service: logout, the signed-in account's profile, password-account changes and the
// inspecting and binding of channel accounts. Every route needs the session's bearer token.
#include "emulator/Service.h"
#include "emulator/WireJson.h"

namespace emulator {
namespace {

namespace update {
// Error numbers have meaning only within their own route family: 1 is a missing code here but
// "user not found" in bind.
constexpr int MissingVerificationCode = 1, MissingPassword = 2, InvalidAccountType = 3, VerificationCodeNotValid = 4,
              PasswordNotCorrect = 5, AlreadySet = 7, AccountAlreadyTaken = 8;
}
namespace bind {
// AlreadyExists is 0, so a client must tell a refusal by the status and not by a non-zero error.
// Unauthenticated is not returned by a handler here; the binding routes hand it to Authorized.
constexpr int AlreadyExists = 0, NotFound = 1, Unauthenticated = 2, InvalidArgument = 3;
}
namespace inspect {
constexpr int InvalidArgument = 0;
}

// Reads the store afresh on each call, so a handler that calls it after a change gets the changed
// record. It needs a session on the call and an account behind the session's uid, as neither is
// tested here.
AccountInfo SignedIn(const Call& c) { return c.store.Get(c.session->uid).value(); }

Reply Logout(const Call& c) {
    c.store.RevokeSession(c.session->token);
    return Reply::Ok();
}

// The grant types are only validated; they don't alter the reply.
Reply GetUserProfile(const Call& c) {
    if (const Json* grants = Member(c.body, "grantTypes")) {
        if (!grants->is_array()) throw BadInput("\"grantTypes\" must be a list");
        for (const Json& g : *grants) {
            // An integer passes whatever its value, while a string must be a name from the login
            // type table. So 16 and "googleplay" pass, but "16" is refused, unlike in SdkType.
            if (!(g.is_number_integer() || (g.is_string() && ParseSdkType(g.get<std::string>())))) {
                throw BadInput("\"grantTypes\" holds an unknown login type");
            }
        }
    }
    const AccountInfo account = SignedIn(c);
    if (auto refused = RefuseUnusable(c.store, account)) return *refused;
    return Reply::Ok(LoginReplyJson(account, *c.session, false));
}

// Changes the phone or the email, the password, or one contact together with the password. The
// checks run from the request's shape to the current password to the verification code, and
// nothing is written until all that apply have passed.
Reply UpdatePasswordAuthInfo(const Call& c) {
    // Stands in for an absent "updateInput" or "doubleCheck", so their members read as "" and the
    // checks below give the route's own error numbers.
    static const Json empty = Json::object();
    const Json* input = Object(c.body, "updateInput");
    const Json* check = Object(c.body, "doubleCheck");
    const std::string phone = Text(input ? *input : empty, "phone");
    const std::string email = Text(input ? *input : empty, "email");
    const std::string newPassword = Text(input ? *input : empty, "password");
    const std::string password = Text(check ? *check : empty, "password");
    const std::string code = Text(check ? *check : empty, "verificationCode");

    const AccountInfo account = SignedIn(c);
    const bool changesContact = !phone.empty() || !email.empty();
    // Phone and email together are refused because one verification code can prove only one
    // target. An account without a password is refused too, since there is no current password to
    // check.
    if (!account.hasPassword || (!phone.empty() && !email.empty()) || (!changesContact && newPassword.empty()) ||
        (!email.empty() && !LooksLikeEmail(email))) {
        return Reply::Error(400, update::InvalidAccountType, "nothing this account can change");
    }
    if (password.empty()) return Reply::Error(400, update::MissingPassword, "current password is required");
    if (!c.store.CheckPassword(account.id, password)) {
        return Reply::Error(400, update::PasswordNotCorrect, "current password is not correct");
    }
    if (changesContact) {
        const std::string& target = phone.empty() ? email : phone;
        if (code.empty()) return Reply::Error(400, update::MissingVerificationCode, "verification code is required");
        // The code is only compared here and consumed after the store has accepted the change, so
        // an AlreadySet or Taken answer does not use it up.
        if (!c.store.CodeMatches(target, code)) {
            return Reply::Error(400, update::VerificationCodeNotValid, "verification code is not valid");
        }
        const UpdateOutcome outcome = phone.empty() ? c.store.SetEmail(account.id, email) : c.store.SetPhone(account.id, phone);
        if (outcome == UpdateOutcome::AlreadySet) return Reply::Error(400, update::AlreadySet, "already set");
        if (outcome == UpdateOutcome::Taken) {
            return Reply::Error(400, update::AccountAlreadyTaken, "taken by another account");
        }
        c.store.ConsumeCode(target, code);
    }
    // Comes after the contact change, so a request for both that fails on the contact leaves the
    // old password in place.
    if (!newPassword.empty()) c.store.SetPassword(account.id, newPassword);
    return Reply::Ok(LoginReplyJson(SignedIn(c), *c.session, false));
}

// An empty id stands for a missing or incomplete credential, so the callers need no check of their
// own.
Reply InspectChannel(const Call& c, int type, const std::string& channelId) {
    if (!IsChannelType(type) || channelId.empty()) {
        return Reply::Error(400, inspect::InvalidArgument, "a channel account is required");
    }
    return Reply::Ok(OrderedJson{{"ok", c.store.FindByChannel(ChannelName(type), channelId).has_value()}});
}

// Nothing on success, else the refusal.
std::optional<Reply> BindChannel(const Call& c, int type, const std::string& channelId) {
    if (!IsChannelType(type) || channelId.empty()) {
        return Reply::Error(400, bind::InvalidArgument, "a channel account is required");
    }
    switch (c.store.BindChannel(c.session->uid, ChannelName(type), channelId)) {
        case BindOutcome::Ok: return std::nullopt;
        case BindOutcome::NoAccount: return Reply::Error(400, bind::NotFound, "user not found");
        case BindOutcome::TakenByOther: return Reply::Error(400, bind::AlreadyExists, "bound to another account");
        // Leaves the switch for the return below, which shares its error number with TakenByOther;
        // only the message tells the two apart.
        case BindOutcome::OtherIdBound: break;
    }
    return Reply::Error(400, bind::AlreadyExists, "another account of this channel is bound");
}

std::string CredentialId(const Call& c) {
    const std::string credential = Text(c.body, "credential");
    return credential.empty() ? "" : ChannelIdFromCredential(credential);
}

// The id is the request's "uid", but it counts as missing when no "token" came with it.
std::string GoogleId(const Call& c) { return Text(c.body, "token").empty() ? "" : Text(c.body, "uid"); }

std::string AppleId(const Call& c) {
    const std::string token = Text(c.body, "identityToken");
    return token.empty() ? "" : ChannelIdFromCredential(token);
}

// An absent "inspectType" reads as 0, the Unknown type, which InspectChannel refuses as an invalid
// argument.
Reply Inspect(const Call& c) { return InspectChannel(c, SdkType(c.body, "inspectType"), CredentialId(c)); }
Reply InspectWithGooglePlay(const Call& c) { return InspectChannel(c, sdk::GooglePlay, GoogleId(c)); }
Reply InspectWithAppleId(const Call& c) { return InspectChannel(c, sdk::Apple, AppleId(c)); }

Reply Bind(const Call& c) {
    if (auto refused = BindChannel(c, SdkType(c.body, "bindType"), CredentialId(c))) return *refused;
    // SignedIn is called after the binding, so the profile already shows the new channel.
    return Reply::Ok(UserProfileJson(SignedIn(c)));
}

Reply BindingWithGooglePlay(const Call& c) {
    const std::string id = GoogleId(c);
    if (auto refused = BindChannel(c, sdk::GooglePlay, id)) return *refused;
    return Reply::Ok(OrderedJson{{"openId", id}});
}

Reply BindingWithAppleId(const Call& c) {
    const std::string id = AppleId(c);
    if (auto refused = BindChannel(c, sdk::Apple, id)) return *refused;
    return Reply::Ok(OrderedJson{{"sub", id}});
}

// The last argument is the error number for a call without a valid session. The binding routes
// pass their own 3; the others keep 10001.
Route Authorized(std::string path, std::function<Reply(const Call&)> handle, int unauthenticated = 10001) {
    Route r{std::move(path), std::move(handle)};
    r.bearer = true;
    r.unauthenticatedError = unauthenticated;
    return r;
}

}  // namespace

Service UserProfileService() {
    Route logout = Authorized("/UserProfile/Logout", Logout);
    // Must be set before the route is copied into the list below.
    logout.bodyless = true;
    return Service{"UserProfile",
                   {
                       logout,
                       Authorized("/UserProfile/GetUserProfile", GetUserProfile),
                       Authorized("/UserProfile/UpdatePasswordAuthInfo", UpdatePasswordAuthInfo),
                       Authorized("/UserProfile/Inspect", Inspect),
                       Authorized("/UserProfile/Bind", Bind, bind::Unauthenticated),
                       Authorized("/UserProfile/InspectWithGooglePlay", InspectWithGooglePlay),
                       Authorized("/UserProfile/InspectWithAppleId", InspectWithAppleId),
                       Authorized("/UserProfile/BindingWithGooglePlay", BindingWithGooglePlay, bind::Unauthenticated),
                       Authorized("/UserProfile/BindingWithAppleId", BindingWithAppleId, bind::Unauthenticated),
                   }};
}

}  // namespace emulator
