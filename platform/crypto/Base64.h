#pragma once

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) and the Base64URL-to-Base64
// conversion the web pages' payloads need.

#include <optional>
#include <string>
#include <string_view>

#include "crypto/Bytes.h"
#include "crypto/CryptoError.h"

namespace platform {

class Base64 {
public:
    static std::string Encode(ByteSpan bytes);
    static std::string Encode(std::string_view text) { return Encode(AsByteSpan(text)); }

    // Spaces, tabs and line breaks are skipped; what is left must be whole groups of four with at
    // most two "=" at the very end. Throws Base64FormatError otherwise.
    static Bytes Decode(std::string_view base64);
    static std::optional<Bytes> TryDecode(std::string_view base64);

    // "-" -> "+", "_" -> "/", then "=" until the length is a multiple of 4 (a remainder of 1 gets
    // three, which no decoder accepts). Empty input stays empty.
    static std::string UrlToStandard(std::string_view base64Url);
};

}  // namespace platform
