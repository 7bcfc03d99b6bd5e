#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A cipher, digest or Base64 step failed: wrong key size, bad padding (which is how a wrong key
// shows), malformed input, or a library fault. The message says which.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input that is not well-formed Base64.
class Base64FormatError : public CryptoError {
public:
    using CryptoError::CryptoError;
};

}  // namespace platform
