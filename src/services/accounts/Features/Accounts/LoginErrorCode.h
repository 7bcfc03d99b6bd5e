/*
 * Defines two sets of error numbers and, for each, a table that pairs its values with their names.
 * The EnumMembers overloads are told apart by the enum type of their unnamed parameter, whose
 * value is not used. LoginErrorCodeExtension turns a login code into player text.
 */
#pragma once

// The login flows' error codes, the generic error numbers, and the player text of a login error.
// (AccountSdk names LoginErrorCode as its own member type.)

#include <array>
#include <cstdint>
#include <string>

#include "json/EnumNames.h"

namespace Tandelle::Services::Accounts {

// Zero is UserNotExists, not success, so a value-initialised code reads as an error; success is
// 200.
enum class LoginErrorCode : std::int32_t {
    UserNotExists = 0, Ok = 200, InvalidArgument = 10000, Unauthenticated = 10001, FunctionNotFound = 10002,
    UnExpectError = 10003, PlayerHasBeenBanned = 10004, NetworkUnavailable = 10005, Timeout = 10006,
    ServiceUnavailable = 10007, NativeClientError = 10008, LoginAttemptThrottled = 10009,
    PlayerBetaAccessNotAvailable = 10010, PlayerBetaAccessExpired = 10011, PlayerBetaAccessNotStarted = 10012,
    // Cancelled and InternalError have six digits, unlike their neighbours, so the members are not
    // in numeric order and a range test from 10000 to 10018 misses both.
    CloseServices = 10013, Cancelled = 100014, InternalError = 100015, DistroLoginNotAllowed = 10016,
    DistroNewPlayerNotAllowed = 10017, AccountDeactivating = 10018,
};

// A new enum member needs a row here too, as nothing ties the table to the enum at compile time.
constexpr auto EnumMembers(LoginErrorCode) {
    using enum LoginErrorCode;
    return std::to_array<platform::EnumMember<LoginErrorCode>>({
        {UserNotExists, "UserNotExists"}, {Ok, "Ok"}, {InvalidArgument, "InvalidArgument"},
        {Unauthenticated, "Unauthenticated"}, {FunctionNotFound, "FunctionNotFound"}, {UnExpectError, "UnExpectError"},
        {PlayerHasBeenBanned, "PlayerHasBeenBanned"}, {NetworkUnavailable, "NetworkUnavailable"}, {Timeout, "Timeout"},
        {ServiceUnavailable, "ServiceUnavailable"}, {NativeClientError, "NativeClientError"},
        {LoginAttemptThrottled, "LoginAttemptThrottled"}, {PlayerBetaAccessNotAvailable, "PlayerBetaAccessNotAvailable"},
        {PlayerBetaAccessExpired, "PlayerBetaAccessExpired"}, {PlayerBetaAccessNotStarted, "PlayerBetaAccessNotStarted"},
        {CloseServices, "CloseServices"}, {Cancelled, "Cancelled"}, {InternalError, "InternalError"},
        {DistroLoginNotAllowed, "DistroLoginNotAllowed"}, {DistroNewPlayerNotAllowed, "DistroNewPlayerNotAllowed"},
        {AccountDeactivating, "AccountDeactivating"},
    });
}

// Agrees with LoginErrorCode on 200 and on 10000 to 10008, but 10009 is ClientUnExpectError here
// and LoginAttemptThrottled there, so a number must not be cast from one enum to the other
// unchecked.
enum class GenericErrCode : std::int32_t {
    Ok = 200, InvalidArgument = 10000, Unauthenticated = 10001, FunctionNotFound = 10002, UnExpectError = 10003,
    PlayerHasBeenBanned = 10004, NetworkUnavailable = 10005, Timeout = 10006, ServiceUnavailable = 10007,
    NativeClientError = 10008, ClientUnExpectError = 10009,
};

constexpr auto EnumMembers(GenericErrCode) {
    using enum GenericErrCode;
    return std::to_array<platform::EnumMember<GenericErrCode>>({
        {Ok, "Ok"}, {InvalidArgument, "InvalidArgument"}, {Unauthenticated, "Unauthenticated"},
        {FunctionNotFound, "FunctionNotFound"}, {UnExpectError, "UnExpectError"},
        {PlayerHasBeenBanned, "PlayerHasBeenBanned"}, {NetworkUnavailable, "NetworkUnavailable"}, {Timeout, "Timeout"},
        {ServiceUnavailable, "ServiceUnavailable"}, {NativeClientError, "NativeClientError"},
        {ClientUnExpectError, "ClientUnExpectError"},
    });
}

class LoginErrorCodeExtension {
public:
    // Accepts a number outside the enum as well, which gets the unknown-error text.
    static std::string Localize(LoginErrorCode code);
};

}  // namespace Tandelle::Services::Accounts
