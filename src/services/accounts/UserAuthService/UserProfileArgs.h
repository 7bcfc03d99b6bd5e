#pragma once

// Request bodies of the user-profile service ("/UserProfile/"). The signed-in account is named by the
// bearer token of the HTTP client, not by these records.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "services/accounts/UserAuthService/LoginType.h"
#include "services/accounts/UserAuthService/WireRules.h"

namespace Tandelle::Services::UserAuthService {

// "/UserProfile/GetUserProfile": the distribution's login kinds, in its order; a null list sends {}.
struct GetUserProfileWhereInput {
    std::optional<std::vector<CoreKit::Config::UniversalSdkType>> GrantTypes;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("grantTypes", &GetUserProfileWhereInput::GrantTypes, Reference, JsonEnumByName{})};
    }
};

// The new values of a password account; only those to change are set.
struct PasswordAuthUpdateInput {
    std::optional<std::string> Phone;
    std::optional<std::string> Email;
    std::optional<std::string> Password;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("phone", &PasswordAuthUpdateInput::Phone, Reference),
            JsonMember("email", &PasswordAuthUpdateInput::Email, Reference),
            JsonMember("password", &PasswordAuthUpdateInput::Password, Reference),
        };
    }
};

// The proof that the player may change the account: current password and a verification code.
struct DoubleCheckOption {
    std::optional<std::string> Password;
    UserAuthService::LoginType VerificationBy = UserAuthService::LoginType::Unknown;
    std::optional<std::string> VerificationCode;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("password", &DoubleCheckOption::Password, Reference),
            JsonMember("verificationBy", &DoubleCheckOption::VerificationBy, Value),
            JsonMember("verificationCode", &DoubleCheckOption::VerificationCode, Reference),
        };
    }
};

// "/UserProfile/UpdatePasswordAuthInfo".
struct EditUserProfileArgs {
    std::optional<PasswordAuthUpdateInput> UpdateInput;
    std::optional<DoubleCheckOption> DoubleCheck;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("updateInput", &EditUserProfileArgs::UpdateInput, Reference),
            JsonMember("doubleCheck", &EditUserProfileArgs::DoubleCheck, Reference),
        };
    }
};

// "/UserProfile/Inspect".
struct InspectArgs {
    CoreKit::Config::UniversalSdkType InspectType = CoreKit::Config::UniversalSdkType::Unknown;
    std::optional<std::string> Credential;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("inspectType", &InspectArgs::InspectType, Value, JsonEnumByName{}),
            JsonMember("credential", &InspectArgs::Credential, Reference),
        };
    }
};

// "/UserProfile/Bind".
struct BindArgs {
    CoreKit::Config::UniversalSdkType BindType = CoreKit::Config::UniversalSdkType::Unknown;
    std::optional<std::string> Credential;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("bindType", &BindArgs::BindType, Value, JsonEnumByName{}),
            JsonMember("credential", &BindArgs::Credential, Reference),
        };
    }
};

// The Apple sign-in's identity token: "/UserProfile/InspectWithAppleId", "/UserProfile/BindingWithAppleId".
struct AppleLogin {
    std::optional<std::string> IdentityToken;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("identityToken", &AppleLogin::IdentityToken, Reference)};
    }
};

}  // namespace Tandelle::Services::UserAuthService
