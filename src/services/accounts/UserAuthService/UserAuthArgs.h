/*
 * Each record is the body of one or more calls: the caller fills it, a client method hands it to
 * SendAsync, and its JsonMembers table supplies the keys. Texts start as null and the records
 * check nothing, so filling the right fields for an operation is up to the caller. Login kinds
 * take two forms here: LoginArgs sends a UniversalSdkType by name, while PasswordLogin sends the
 * service's LoginType by number.
 */
#pragma once

// Request bodies of the user-auth service ("/UserAuth/"). They carry passwords, codes and tokens:
// nothing writes them to a log.

#include <optional>
#include <string>
#include <tuple>

#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "services/accounts/UserAuthService/LoginType.h"
#include "services/accounts/UserAuthService/WireRules.h"

namespace Tandelle::Services::UserAuthService {

// "/UserAuth/Login": a channel login (LoginType, Credential) or a password login (LoginType, Account, Password).
struct LoginArgs {
    // The member hides the LoginType enum of this namespace inside the struct, but its type is the
    // SDK's own enum. Values of the two must not be cast into each other.
    CoreKit::Config::UniversalSdkType LoginType = CoreKit::Config::UniversalSdkType::Unknown;
    std::optional<std::string> Account;
    std::optional<std::string> Password;
    std::optional<std::string> Credential;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // Sending the kind by name keeps the SDK's numbers off the wire, so their disagreement
        // with LoginType above 17 cannot reach the service through this call.
        return std::tuple{
            JsonMember("loginType", &LoginArgs::LoginType, Value, JsonEnumByName{}),
            JsonMember("account", &LoginArgs::Account, Reference),
            JsonMember("password", &LoginArgs::Password, Reference),
            JsonMember("credential", &LoginArgs::Credential, Reference),
        };
    }
};

// "/UserAuth/Password".
struct PasswordLogin {
    // Written with its namespace because the member takes the enum's name; unqualified, the name
    // would change meaning within the struct.
    UserAuthService::LoginType LoginType = UserAuthService::LoginType::Unknown;
    std::optional<std::string> Account;
    std::optional<std::string> Password;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // There is no JsonEnumByName here, so the number itself is sent: a phone login goes out as
        // 2 and an e-mail login as 3.
        return std::tuple{
            JsonMember("loginType", &PasswordLogin::LoginType, Value),
            JsonMember("account", &PasswordLogin::Account, Reference),
            JsonMember("password", &PasswordLogin::Password, Reference),
        };
    }
};

// "/UserAuth/RegisterByPhone".
struct RegisterByPhoneArgs {
    std::optional<std::string> Phone;
    std::optional<std::string> Password;
    // The underscore is part of the wire key "verification_code", and ignoring case does not
    // remove it. The phone password reset sends its code under "code" instead.
    std::optional<std::string> Verification_code;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("phone", &RegisterByPhoneArgs::Phone, Reference),
            JsonMember("password", &RegisterByPhoneArgs::Password, Reference),
            JsonMember("verification_code", &RegisterByPhoneArgs::Verification_code, Reference),
        };
    }
};

// "/UserAuth/RegisterByEmail".
struct RegisterByEmailArgs {
    // Unlike the phone registration, this body has no field for a verification code.
    std::optional<std::string> Email;
    std::optional<std::string> Password;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("email", &RegisterByEmailArgs::Email, Reference),
            JsonMember("password", &RegisterByEmailArgs::Password, Reference),
        };
    }
};

// "/UserAuth/SendVerificationCode": Type 1 sends an e-mail code, 2 an SMS code; never set it is 0.
struct SendVerificationCodeArgs {
    // The empty braces give 0, which is a valid value of the underlying type but matches neither
    // Email nor Phone. Set the kind before sending; nothing in the record or in the client method
    // checks it.
    VerificationKind Type{};
    std::optional<std::string> Account;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // The kind goes out by number and has its own numbering: e-mail is 1 here but 3 in
        // LoginType, while phone is 2 in both. Do not cast one to the other.
        return std::tuple{
            JsonMember("type", &SendVerificationCodeArgs::Type, Value),
            JsonMember("account", &SendVerificationCodeArgs::Account, Reference),
        };
    }
};

// "/UserAuth/ValidateVerificationCode".
struct VerifyCodeArgs {
    // The kind of code is not sent, just the account text and the code, so Account should be the
    // same text that was given to SendVerificationCodeArgs.
    std::optional<std::string> Account;
    std::optional<std::string> Code;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("account", &VerifyCodeArgs::Account, Reference),
            JsonMember("code", &VerifyCodeArgs::Code, Reference),
        };
    }
};

// "/UserAuth/ResetPasswordByEmail".
struct ResetPasswordByEmailArgs {
    // The body names the account and the new password; it has no code field, whereas the phone
    // variant below does.
    std::optional<std::string> Email;
    std::optional<std::string> Password;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("email", &ResetPasswordByEmailArgs::Email, Reference),
            JsonMember("password", &ResetPasswordByEmailArgs::Password, Reference),
        };
    }
};

// "/UserAuth/ResetPasswordByPhone".
struct ResetPasswordByPhoneArgs {
    std::optional<std::string> Phone;
    std::optional<std::string> Password;
    // Sent along with the new password in the same request, so the phone reset carries its own
    // proof and does not lean on an earlier validation call.
    std::optional<std::string> Code;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("phone", &ResetPasswordByPhoneArgs::Phone, Reference),
            JsonMember("password", &ResetPasswordByPhoneArgs::Password, Reference),
            JsonMember("code", &ResetPasswordByPhoneArgs::Code, Reference),
        };
    }
};

// The Google native login's answer, passed on as it came: "/UserAuth/GooglePlayLogin", "/UserAuth/GooglePlay",
// "/UserProfile/InspectWithGooglePlay", "/UserProfile/BindingWithGooglePlay".
struct GooglePlayLoginArgs {
    // One record serves several operations of both services, so a changed key or rule here alters
    // all of them at once.
    std::optional<std::string> Token;
    std::optional<std::string> Uid;
    std::optional<std::string> Email;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("token", &GooglePlayLoginArgs::Token, Reference),
            JsonMember("uid", &GooglePlayLoginArgs::Uid, Reference),
            JsonMember("email", &GooglePlayLoginArgs::Email, Reference),
        };
    }
};

// "/UserAuth/CancelDeactivationRequest": the "cancelDeactivationToken" of a login refused with 10018.
struct CancelDeactivationRequestArgs {
    // The text keeps its value but changes its key: it arrives as "cancelDeactivationToken" in the
    // refused login and leaves as "deactivationToken".
    std::optional<std::string> DeactivationToken;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("deactivationToken", &CancelDeactivationRequestArgs::DeactivationToken, Reference)};
    }
};

}  // namespace Tandelle::Services::UserAuthService
