/*
 * Holds the data exchanged with the service and the tables that map it to JSON. A record's
 * JsonMembers() lists JSON name, field and presence rule, with a converter for integers and
 * enumerations; reading and writing both follow that table. The replies of the two identity forms
 * share the templates ValidateReply and IdentityReply, which take the identity type as a
 * parameter. The two identity types also have their own JsonAdapter, declared at the end, which
 * runs the table and then deals with the members it does not name.
 */
#pragma once

// Records and enumerations of the identity-verification service ("/Idcheck/"). The player is the one
// the HTTP client's bearer token names. Names, id-card and identity numbers, addresses, phone numbers,
// birthdays and IP addresses pass through these records: nothing here logs or stores them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "json/EnumNames.h"
#include "json/OrderedMap.h"
#include "services/accounts/Features/Identity/WireRules.h"

namespace Tandelle::Idcheck::V1 {

// The underlying type has to match the forward declaration in WireRules.h. The names are what
// normally travels; the number is written only for a value without a name.
enum class ValidateStatus : std::int32_t { UNKNOWN = 0, PASS = 1, REJECT = 2, PENDING = 3, PERMISSIVE = 4 };
// The unnamed argument only selects the overload by its type. ReadName compares incoming text with
// these names, so an enumerator missing from the list could not be read.
constexpr auto EnumMembers(ValidateStatus) {
    using enum ValidateStatus;
    return std::to_array<platform::EnumMember<ValidateStatus>>(
        {{UNKNOWN, "UNKNOWN"}, {PASS, "PASS"}, {REJECT, "REJECT"}, {PENDING, "PENDING"}, {PERMISSIVE, "PERMISSIVE"}});
}

// Its underlying type is likewise fixed by the forward declaration in WireRules.h.
enum class EventType : std::int32_t { UNKNOWN = 0, SessionBegin = 1, SessionEnd = 2 };
constexpr auto EnumMembers(EventType) {
    using enum EventType;
    // Letter case counts: "SessionBegin" reads, "sessionbegin" does not.
    return std::to_array<platform::EnumMember<EventType>>(
        {{UNKNOWN, "UNKNOWN"}, {SessionBegin, "SessionBegin"}, {SessionEnd, "SessionEnd"}});
}

// Members of a stored identity that no field declares, by name, each as its compact JSON text
// ("\"text\"", "12", "{...}"), in the order they were read; written back after the declared members.
using AdditionalPropertiesMap = platform::OrderedMap<std::string, std::string>;

// With nothing set, this request is written as {"waitms":0}.
struct ValidateRequest {
    std::optional<std::string> Idcard;
    std::optional<std::string> Name;
    std::int32_t Waitms = 0;

    // A field travels only if it has a row here, so a new field needs one too. The using directive
    // stays inside the function and keeps the short rule names out of the surrounding namespace.
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("idcard", &ValidateRequest::Idcard, MayBeAbsentText),
            JsonMember("name", &ValidateRequest::Name, MayBeAbsentText),
            JsonMember("waitms", &ValidateRequest::Waitms, MayBeAbsent, Number{}),
        };
    }
};

// The stored identity; every declared member is required in a reply.
struct UserIdentity {
    // Being optional does not make the texts optional in a reply: they are none in a fresh record,
    // but under Required a missing or null member fails the read.
    std::optional<std::string> Name;
    std::optional<std::string> Gender;
    std::int64_t Birthday = 0;
    std::optional<std::string> Province;
    std::optional<std::string> City;
    // A status name that ValidateStatus does not list fails the whole reply, not just this field.
    ValidateStatus Status = ValidateStatus::UNKNOWN;
    std::int32_t Changes = 0;
    // Has no row in the table; the JsonAdapter fills it after the declared members are read.
    // Giving a member a row below moves it out of this map, since the table decides what counts as
    // declared.
    AdditionalPropertiesMap AdditionalProperties;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("name", &UserIdentity::Name, Required),
            JsonMember("gender", &UserIdentity::Gender, Required),
            JsonMember("birthday", &UserIdentity::Birthday, Required, Number{}),
            JsonMember("province", &UserIdentity::Province, Required),
            JsonMember("city", &UserIdentity::City, Required),
            JsonMember("status", &UserIdentity::Status, Required, EnumText{}),
            JsonMember("changes", &UserIdentity::Changes, Required, Number{}),
        };
    }
};

// The reply of a check, of either form: its status and the stored identity.
template <class Identity>
struct ValidateReply {
    // May be missing from the reply, so UNKNOWN can mean that the service sent "UNKNOWN" or that
    // it sent no status.
    ValidateStatus Status = ValidateStatus::UNKNOWN;
    // Only the object as a whole may be missing. {"status":"PENDING"} reads with User none, while
    // {"status":"PENDING","user":{}} fails because the identity's required members are not there.
    std::optional<Identity> User;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("status", &ValidateReply::Status, MayBeAbsent, EnumText{}),
            JsonMember("user", &ValidateReply::User, MayBeNull),
        };
    }
};

// The reply of an identity read, of either form.
template <class Identity>
struct IdentityReply {
    // This reply has no status beside the identity. UserIdentity carries one itself;
    // VNUserIdentity has none, so the VN status comes only with ValidateVNResponse.
    std::optional<Identity> User;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("user", &IdentityReply::User, MayBeNull)};
    }
};

// Each its own type, so that a failure to read one names it.
struct ValidateResponse : ValidateReply<UserIdentity> {};
// The empty types inherit JsonMembers(), whose pointers to base fields work on the derived object.
// A JsonMembers() declared in one of them would hide the inherited table, so it would have to
// repeat the inherited rows.
struct GetIdentityResponse : IdentityReply<UserIdentity> {};

struct NotifyUserSessionRequest {
    std::optional<std::string> Sessionid;
    // Written even when the caller does not set it, then as "UNKNOWN"; a begin or end notice needs
    // the value set explicitly.
    EventType Type = EventType::UNKNOWN;
    std::optional<std::string> Deviceid;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("sessionid", &NotifyUserSessionRequest::Sessionid, MayBeAbsentText),
            JsonMember("type", &NotifyUserSessionRequest::Type, MayBeAbsent, EnumText{}),
            JsonMember("deviceid", &NotifyUserSessionRequest::Deviceid, MayBeAbsentText),
        };
    }
};

// Both members are left out while none, so a request without values is the empty object {}.
struct SessionHeartBeatRequest {
    std::optional<std::string> Sessionid;
    std::optional<std::string> Deviceid;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("sessionid", &SessionHeartBeatRequest::Sessionid, MayBeAbsentText),
            JsonMember("deviceid", &SessionHeartBeatRequest::Deviceid, MayBeAbsentText),
        };
    }
};

struct GetPurchasedAmountResponse {
    // A float holds whole numbers exactly only up to 16,777,216; 16,777,217 is read as 16,777,216.
    // The table row names no converter because Number accepts only the two integer types.
    float Amount = 0;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("amount", &GetPurchasedAmountResponse::Amount, MayBeAbsent)};
    }
};

struct GameTimeReportRequest {
    // Always written, so a report with nothing set still states 0 seconds.
    std::int64_t Seconds = 0;
    std::optional<std::string> Country;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("seconds", &GameTimeReportRequest::Seconds, MayBeAbsent, Number{}),
            JsonMember("country", &GameTimeReportRequest::Country, MayBeAbsentText),
        };
    }
};

struct GetGameTimeRequest {
    // While none, "country" is left out of the request; it is not sent as null.
    std::optional<std::string> Country;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("country", &GetGameTimeRequest::Country, MayBeAbsentText)};
    }
};

struct GetGameTimeResponse {
    // A reply without "seconds" also gives 0, so the caller cannot tell it from a reported zero.
    std::int64_t Seconds = 0;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("seconds", &GetGameTimeResponse::Seconds, MayBeAbsent, Number{})};
    }
};

struct ValidateVNRequest {
    std::optional<std::string> UserName;
    std::optional<std::string> FullName;
    std::optional<std::string> Address;
    std::optional<std::string> Email;
    std::optional<std::string> PhoneNumber;
    std::optional<std::string> IdentifyNumber;
    // Zero is sent like any other number, so the service sees no difference between a birthday
    // left unset and a birthday of 0. The same holds for AgreeTermTime.
    std::int64_t Birthday = 0;
    std::optional<std::string> DeviceRegister;
    std::int64_t AgreeTermTime = 0;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        // These names are camel case, unlike the all-lower-case names of ValidateRequest, and are
        // sent exactly as spelled.
        return std::tuple{
            JsonMember("userName", &ValidateVNRequest::UserName, MayBeAbsentText),
            JsonMember("fullName", &ValidateVNRequest::FullName, MayBeAbsentText),
            JsonMember("address", &ValidateVNRequest::Address, MayBeAbsentText),
            JsonMember("email", &ValidateVNRequest::Email, MayBeAbsentText),
            JsonMember("phoneNumber", &ValidateVNRequest::PhoneNumber, MayBeAbsentText),
            JsonMember("identifyNumber", &ValidateVNRequest::IdentifyNumber, MayBeAbsentText),
            JsonMember("birthday", &ValidateVNRequest::Birthday, MayBeAbsent, Number{}),
            JsonMember("deviceRegister", &ValidateVNRequest::DeviceRegister, MayBeAbsentText),
            JsonMember("agreeTermTime", &ValidateVNRequest::AgreeTermTime, MayBeAbsent, Number{}),
        };
    }
};

// The stored identity of the VN form: every declared member but AgreeTermTime is required in a reply.
struct VNUserIdentity {
    std::optional<std::string> UserName;
    std::optional<std::string> FullName;
    std::optional<std::string> Address;
    std::optional<std::string> Email;
    std::optional<std::string> PhoneNumber;
    std::optional<std::string> IdentifyNumber;
    std::int64_t Birthday = 0;
    std::optional<std::string> DeviceRegister;
    // Stays 0 when the reply leaves it out; a JSON null still fails the read.
    std::int64_t AgreeTermTime = 0;
    std::int64_t RegistrationTime = 0;
    std::optional<std::string> Ip;
    // Filled and written back by the adapter, as in UserIdentity.
    AdditionalPropertiesMap AdditionalProperties;

    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("userName", &VNUserIdentity::UserName, Required),
            JsonMember("fullName", &VNUserIdentity::FullName, Required),
            JsonMember("address", &VNUserIdentity::Address, Required),
            JsonMember("email", &VNUserIdentity::Email, Required),
            JsonMember("phoneNumber", &VNUserIdentity::PhoneNumber, Required),
            JsonMember("identifyNumber", &VNUserIdentity::IdentifyNumber, Required),
            JsonMember("birthday", &VNUserIdentity::Birthday, Required, Number{}),
            JsonMember("deviceRegister", &VNUserIdentity::DeviceRegister, Required),
            JsonMember("agreeTermTime", &VNUserIdentity::AgreeTermTime, MayBeAbsent, Number{}),
            JsonMember("registrationTime", &VNUserIdentity::RegistrationTime, Required, Number{}),
            JsonMember("ip", &VNUserIdentity::Ip, Required),
        };
    }
};

// The VN form reuses the same reply templates and differs only in the identity type, so a change
// to a template's table reaches both forms.
struct ValidateVNResponse : ValidateReply<VNUserIdentity> {};
struct GetIdentityVNResponse : IdentityReply<VNUserIdentity> {};

}  // namespace Tandelle::Idcheck::V1

// The two stored identities keep the members they do not declare (AdditionalProperties).
template <>
struct platform::JsonAdapter<Tandelle::Idcheck::V1::UserIdentity> {
    // The specialization has to be declared before code that would instantiate the general adapter
    // for this type; keeping it beside the record ensures that for whoever includes this header.
    static void Write(const Tandelle::Idcheck::V1::UserIdentity& value, JsonValue& out, JsonWriteContext& context);
    static void Read(const JsonValue& in, Tandelle::Idcheck::V1::UserIdentity& value, JsonReadContext& context);
};
template <>
struct platform::JsonAdapter<Tandelle::Idcheck::V1::VNUserIdentity> {
    static void Write(const Tandelle::Idcheck::V1::VNUserIdentity& value, JsonValue& out, JsonWriteContext& context);
    static void Read(const JsonValue& in, Tandelle::Idcheck::V1::VNUserIdentity& value, JsonReadContext& context);
};
