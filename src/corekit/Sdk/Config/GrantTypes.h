/*
 * Models login and pay types as small class hierarchies behind shared pointers, so that one list
 * can mix classes. Each concrete class pairs its JSON keys with its fields in JsonMembers; the
 * converters settle on a class and pass the object on to the JSON library. GrantTypesExtension
 * searches a finished list by Type.
 */
#pragma once

// Login ("grant") and pay types of a distribution. In the configuration file each is an object
// with a "type" member; the converters pick the class from it: "Password" is a
// PasswordAuthGrantType, every other grant a NativeAuthGrantType, every pay type a
// NativePaymentType.

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "corekit/Sdk/Config/ConfigEnums.h"
#include "json/JsonContext.h"
#include "json/JsonFields.h"

namespace CoreKit::Config {

struct IGrantType {
    // Pure, so that the base cannot be created on its own; virtual, so that dynamic_cast can tell
    // the classes apart and a delete through the base runs the right destructor.
    virtual ~IGrantType() = 0;
    // A LoginType member name, or "Password".
    std::optional<std::string> Type;
};
// A pure destructor still needs a body, because the destructor of a derived class calls it; inline
// lets several .cpp files include the definition.
inline IGrantType::~IGrantType() = default;

struct AllowRegister {
    PasswordAuthAccountType AccountType = PasswordAuthAccountType::Email;
    bool Disabled = false;
    std::optional<std::string> DisabledWarning;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("accountType", &AllowRegister::AccountType),
                          JsonMember("disabled", &AllowRegister::Disabled),
                          JsonMember("disabledWarning", &AllowRegister::DisabledWarning)};
    }
};

struct PasswordAuthGrantType final : IGrantType {
    PasswordAuthAccountType AllowLogin = PasswordAuthAccountType::Email;
    bool ForceLogin = false;
    // The type is written with its namespace because the member has the same name and hides it
    // inside this class. No value is distinct from an AllowRegister that holds its defaults.
    std::optional<CoreKit::Config::AllowRegister> AllowRegister;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("type", &PasswordAuthGrantType::Type),
                          JsonMember("allowLogin", &PasswordAuthGrantType::AllowLogin),
                          JsonMember("forceLogin", &PasswordAuthGrantType::ForceLogin),
                          JsonMember("allowRegister", &PasswordAuthGrantType::AllowRegister)};
    }
};

struct NativeAuthGrantType final : IGrantType {
    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("type", &NativeAuthGrantType::Type)}; }
};

struct IPayType {
    // Pure and defined below, for the same reasons as in IGrantType.
    virtual ~IPayType() = 0;
    // A PayType member name.
    std::optional<std::string> Type;
};
inline IPayType::~IPayType() = default;

struct NativePaymentType final : IPayType {
    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("type", &NativePaymentType::Type)}; }
};

using GrantTypeList = std::vector<std::shared_ptr<IGrantType>>;
using PayTypeList = std::vector<std::shared_ptr<IPayType>>;

class GrantTypesExtension {
public:
    // The first grant whose Type is exactly "Password", or null.
    static std::shared_ptr<PasswordAuthGrantType> GetPasswordAuth(const GrantTypeList& grantTypes);
    // Looks at Type alone, not at the class, so true does not promise that a cast to
    // PasswordAuthGrantType succeeds.
    static bool IsPasswordAuth(const IGrantType& grantType);
};

struct GrantTypeConverter {
    // Matches the pointer to the base alone: std::shared_ptr<PasswordAuthGrantType> gives false.
    template <class V>
    static constexpr bool Converts = std::is_same_v<V, std::shared_ptr<IGrantType>>;
    static void Write(const std::shared_ptr<IGrantType>& value, platform::JsonValue& out, platform::JsonWriteContext& context);
    static void Read(const platform::JsonValue& in, std::shared_ptr<IGrantType>& value, platform::JsonReadContext& context);
};

struct PayTypeConverter {
    template <class V>
    static constexpr bool Converts = std::is_same_v<V, std::shared_ptr<IPayType>>;
    static void Write(const std::shared_ptr<IPayType>& value, platform::JsonValue& out, platform::JsonWriteContext& context);
    static void Read(const platform::JsonValue& in, std::shared_ptr<IPayType>& value, platform::JsonReadContext& context);
};

}  // namespace CoreKit::Config
