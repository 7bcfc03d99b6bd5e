/*
 * Separate numberings for the error codes of each kind of operation, to be read together with the
 * operation that failed. The same number differs between families: 1 is UserAlreadyExists for a
 * registration but UserNotExists for a password reset.
 */
#pragma once

// The "error" codes of the account service's error bodies, one family per kind of operation. The
// clients hand them on unread; the account SDK compares the numbers.

#include <cstdint>

namespace Tandelle::Services::UserAuthService {

// Zero is a real error here and success is 200, so a zeroed value reads as UserNotExists. The
// client itself raises NetworkUnavailable when the device is offline.
enum class LoginErrorKind : std::int32_t {
    UserNotExists = 0, Ok = 200, InvalidArgument = 10000, Unauthenticated = 10001, FunctionNotFound = 10002,
    UnExpectError = 10003, PlayerHasBeenBanned = 10004, NetworkUnavailable = 10005, Timeout = 10006,
    AlreadyExists = 10007, NativeClientError = 10008, LoginAttemptThrottled = 10009, AccountDeactivating = 10018,
};

enum class RegisterErrorCode : std::int32_t { UserAlreadyExists = 1, InvalidArgument = 2, UnExpectError = 3 };

enum class ResetPasswordErrCode : std::int32_t { UserNotExists = 1, InvalidArgument = 2, Unauthenticated = 3, UnExpectError = 4 };

enum class SendVerificationCodeErrorCode : std::int32_t { SendNotificationFailed = 0, InvalidArgument = 1, UnExpectError = 2 };

// The same names and numbers as the enum above, yet a distinct type, so the compiler keeps the two
// apart.
enum class ValidateVerificationCodeErrorCode : std::int32_t {
    SendNotificationFailed = 0, InvalidArgument = 1, UnExpectError = 2,
};

// Here 0 means no error, unlike in the two families below.
enum class UpdatePasswordAuthInfoErrorKind : std::int32_t {
    None = 0, MissingVerificationCode = 1, MissingPassword = 2, InvalidAccountType = 3, VerificationCodeNotValid = 4,
    ValidateFailedPasswordNotCorrect = 5, ValidateFailedEmailAlreadyValidated = 6, ValidateFailedAlreadySet = 7,
    ValidateFailedAccountAlreadyTaken = 8, UnExpectError = 9,
};

// Zero is AlreadyExists, so do not test a bind error against 0 to detect success.
enum class BindErrorKind : std::int32_t { AlreadyExists = 0, NotFound = 1, Unauthenticated = 2, InvalidArgument = 3, UnExpected = 4 };

enum class InspectErrorKind : std::int32_t { InvalidArgument = 0, InternalError = 1, UnExpected = 2, NativeClientError = 3 };

}  // namespace Tandelle::Services::UserAuthService
