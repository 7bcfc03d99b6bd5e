// The user-auth service: logins, password-account registration, verification codes, password resets and the
// cancelling of an account deactivation.
#include "emulator/Service.h"
#include "emulator/WireJson.h"

namespace emulator {
namespace {

// Error families of the service.
namespace login {
constexpr int InvalidArgument = 10000, Unauthenticated = 10001;
}
namespace registration {
// The numbers overlap between families: 1 is "already exists" here but "does not exist" in reset,
// so a handler must take its codes from its own family.
constexpr int UserAlreadyExists = 1, InvalidArgument = 2;
}
namespace reset {
constexpr int UserNotExists = 1, InvalidArgument = 2, Unauthenticated = 3;
}
namespace verify {
constexpr int InvalidArgument = 1;
}
constexpr int NotFound = 2;      // common: no such account or request
constexpr int InvalidInput = 1;  // common

// Last step of the password, guest and channel logins. The refusal check comes before
// CreateSession, so a refused account is left without a new session. isNewUser only passes through
// to the reply.
Reply Issue(AccountStore& store, const AccountInfo& account, std::string loginType, std::string nativeId,
            bool isNewUser) {
    if (auto refused = RefuseUnusable(store, account)) return *refused;
    const SessionInfo session = store.CreateSession(account.id, std::move(loginType), std::move(nativeId));
    return Reply::Ok(LoginReplyJson(account, session, isNewUser));
}

// Shared by Login and Password, which differ in how they read the type. An unknown account gives
// 400 with error 2, a wrong password 401 with error 10001.
Reply PasswordLogin(AccountStore& store, int type, const std::string& account, const std::string& password) {
    if (account.empty() || password.empty()) {
        return Reply::Error(400, login::InvalidArgument, "account and password are required");
    }
    std::optional<AccountInfo> found;
    // AccountName tries the e-mail address first and the phone number only when that finds
    // nothing. Email and Phone each look in one place, so a phone number sent with type Email is
    // not found.
    if (type == sdk::Email || type == sdk::AccountName) found = store.FindByEmail(account);
    if (!found && (type == sdk::Phone || type == sdk::AccountName)) found = store.FindByPhone(account);
    if (!found) return Reply::Error(400, NotFound, "user not found");
    if (!store.CheckPassword(found->id, password)) {
        return Reply::Error(401, login::Unauthenticated, "account or password is not correct");
    }
    return Issue(store, *found, SdkTypeName(type), "", false);
}

// The credential is itself a string holding JSON, so it is parsed a second time here, apart from
// the request body.
Reply GuestLogin(AccountStore& store, const std::string& credential) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object;
    // broken JSON and a valid "[]" therefore end in the same 400.
    const Json parsed = Json::parse(credential, nullptr, false);
    if (!parsed.is_object()) return Reply::Error(400, login::InvalidArgument, "guest credential is not a JSON object");
    const std::string uniqueId = Text(parsed, "UniqueId");
    const std::string guestId = Text(parsed, "guestId");
    // One of the two ids is enough; the store receives both, and one may be empty.
    if (uniqueId.empty() && guestId.empty()) {
        return Reply::Error(400, login::InvalidArgument, "guest credential names no device");
    }
    bool created = false;
    const AccountInfo account = store.GuestLogin(uniqueId, guestId, created);
    // The native id comes from the stored account rather than the request, which may have carried
    // only UniqueId.
    return Issue(store, account, SdkTypeName(sdk::Guest), account.guestId, created);
}

// The store sets `created`, and that becomes isNewUser in the reply. An empty id is refused here
// on behalf of both callers.
Reply ChannelLogin(AccountStore& store, int type, const std::string& channelId) {
    if (channelId.empty()) return Reply::Error(400, login::InvalidArgument, "credential is required");
    bool created = false;
    const std::string channel = ChannelName(type);
    const AccountInfo account = store.ChannelLogin(channel, channelId, created);
    return Issue(store, account, channel, channelId, created);
}

// Picks the login path by type. Guest and the three password types are handled first; whatever is
// left, apart from Unknown, is taken as a channel, so a new type that is not a channel needs its
// own branch above the last lines.
Reply Login(const Call& c) {
    const int type = SdkType(c.body, "loginType");
    if (type == sdk::Guest) return GuestLogin(c.store, Text(c.body, "credential"));
    if (type == sdk::Email || type == sdk::Phone || type == sdk::AccountName) {
        return PasswordLogin(c.store, type, Text(c.body, "account"), Text(c.body, "password"));
    }
    if (type == sdk::Unknown) return Reply::Error(400, login::InvalidArgument, "login type is required");
    const std::string credential = Text(c.body, "credential");
    // An empty credential skips the extraction and goes on as an empty id, which ChannelLogin
    // answers with 400.
    return ChannelLogin(c.store, type, credential.empty() ? "" : ChannelIdFromCredential(credential));
}

// The account kinds of the service's own numbering that can log in with a password.
Reply Password(const Call& c) {
    const int64_t kind = Integer(c.body, "loginType");
    // The comparison is done on the 64-bit value, so a huge number cannot wrap into a valid kind;
    // after it the narrowing cast below is exact.
    if (kind != sdk::AccountName && kind != sdk::Phone && kind != sdk::Email) {
        return Reply::Error(400, login::InvalidArgument, "login type does not take a password");
    }
    return PasswordLogin(c.store, static_cast<int>(kind), Text(c.body, "account"), Text(c.body, "password"));
}

Reply GooglePlayLogin(const Call& c) {
    if (Text(c.body, "token").empty()) return Reply::Error(400, login::InvalidArgument, "token is required");
    // The account is chosen by `uid`; when that is empty, ChannelLogin refuses the request.
    return ChannelLogin(c.store, sdk::GooglePlay, Text(c.body, "uid"));
}

Reply RegisterByEmail(const Call& c) {
    const std::string email = Text(c.body, "email");
    const std::string password = Text(c.body, "password");
    if (!LooksLikeEmail(email) || password.empty()) {
        return Reply::Error(400, registration::InvalidArgument, "e-mail address and password are required");
    }
    // No account comes back when the address is taken. The mail is sent only after creation
    // succeeded, so a refused registration sends none.
    if (!c.store.CreatePasswordAccount(email, "", password)) {
        return Reply::Error(400, registration::UserAlreadyExists, "user already exists");
    }
    c.store.SendRegistrationMail(email);
    // The reply is an empty object without a session, unlike RegisterByPhone, so the client has to
    // log in afterwards.
    return Reply::Ok();
}

Reply RegisterByPhone(const Call& c) {
    const std::string phone = Text(c.body, "phone");
    const std::string password = Text(c.body, "password");
    const std::string code = Text(c.body, "verification_code");
    if (phone.empty() || password.empty()) {
        return Reply::Error(400, registration::InvalidArgument, "phone number and password are required");
    }
    // The code is only compared at this point and consumed after the account exists. If the phone
    // number turns out to be registered already, the handler returns without having consumed the
    // code.
    if (!c.store.CodeMatches(phone, code)) {
        return Reply::Error(400, registration::InvalidArgument, "verification code is not valid");
    }
    const auto account = c.store.CreatePasswordAccount("", phone, password);
    if (!account) return Reply::Error(400, registration::UserAlreadyExists, "user already exists");
    c.store.ConsumeCode(phone, code);
    // The new account is logged in at once, with an empty native id and isNewUser true.
    const SessionInfo session = c.store.CreateSession(account->id, SdkTypeName(sdk::Phone), "");
    return Reply::Ok(LoginReplyJson(*account, session, true));
}

Reply SendVerificationCode(const Call& c) {
    const int64_t kind = Integer(c.body, "type");
    const std::string account = Text(c.body, "account");
    // Kind 1 sends by e-mail and 2 by SMS; other values, such as 0 or 3, are refused before
    // anything is sent.
    if ((kind != 1 && kind != 2) || account.empty()) {
        return Reply::Error(400, verify::InvalidArgument, "verification kind and account are required");
    }
    c.store.SendCode(account, kind == 1 ? SentMessage::Kind::Email : SentMessage::Kind::Sms);
    return Reply::Ok();
}

Reply ValidateVerificationCode(const Call& c) {
    const std::string account = Text(c.body, "account");
    const std::string given = Text(c.body, "code");
    if (account.empty() || given.empty()) return Reply::Error(400, verify::InvalidArgument, "account and code are required");
    // Checks without calling ConsumeCode, so a client can validate a code first and then send the
    // same one to RegisterByPhone or ResetPasswordByPhone.
    if (!c.store.CodeMatches(account, given)) {
        return Reply::Error(400, verify::InvalidArgument, "verification code is not valid");
    }
    return Reply::Ok();
}

Reply ResetPasswordByEmail(const Call& c) {
    const std::string email = Text(c.body, "email");
    const std::string password = Text(c.body, "password");
    if (email.empty() || password.empty()) {
        return Reply::Error(400, reset::InvalidArgument, "e-mail address and password are required");
    }
    const auto account = c.store.FindByEmail(email);
    if (!account) return Reply::Error(400, reset::UserNotExists, "user not found");
    c.store.SetPassword(account->id, password);
    return Reply::Ok();
}

Reply ResetPasswordByPhone(const Call& c) {
    const std::string phone = Text(c.body, "phone");
    const std::string password = Text(c.body, "password");
    const std::string given = Text(c.body, "code");
    if (phone.empty() || password.empty()) {
        return Reply::Error(400, reset::InvalidArgument, "phone number and password are required");
    }
    const auto account = c.store.FindByPhone(phone);
    if (!account) return Reply::Error(400, reset::UserNotExists, "user not found");
    // The code is consumed only once the account is found, so a request for an unknown number does
    // not use it up. A false result returns before SetPassword, leaving the old password in place.
    if (!c.store.ConsumeCode(phone, given)) {
        return Reply::Error(400, reset::Unauthenticated, "verification code is not valid");
    }
    c.store.SetPassword(account->id, password);
    return Reply::Ok();
}

Reply CancelDeactivationRequest(const Call& c) {
    const std::string token = Text(c.body, "deactivationToken");
    if (token.empty()) return Reply::Error(400, InvalidInput, "deactivation token is required");
    // A missing token answers error 1, a token the store does not accept error 2, both with status
    // 400.
    if (!c.store.CancelDeactivation(token)) return Reply::Error(400, NotFound, "no such deactivation request");
    return Reply::Ok();
}

}  // namespace

Service UserAuthService() {
    // Each entry gives only path and handler, so the Route defaults hold: POST only, a request
    // body expected, and no bearer token. Handlers added here must therefore not rely on
    // `session`. Two of the paths share GooglePlayLogin and behave the same.
    return Service{"UserAuth",
                   {
                       {"/UserAuth/Login", Login},
                       {"/UserAuth/RegisterByPhone", RegisterByPhone},
                       {"/UserAuth/RegisterByEmail", RegisterByEmail},
                       {"/UserAuth/SendVerificationCode", SendVerificationCode},
                       {"/UserAuth/ValidateVerificationCode", ValidateVerificationCode},
                       {"/UserAuth/ResetPasswordByEmail", ResetPasswordByEmail},
                       {"/UserAuth/ResetPasswordByPhone", ResetPasswordByPhone},
                       {"/UserAuth/Password", Password},
                       {"/UserAuth/GooglePlayLogin", GooglePlayLogin},
                       {"/UserAuth/GooglePlay", GooglePlayLogin},
                       {"/UserAuth/CancelDeactivationRequest", CancelDeactivationRequest},
                   }};
}

}  // namespace emulator
