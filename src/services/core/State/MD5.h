#pragma once

// MD5 digests as Base64 or hexadecimal text; the digest may be repeated (the second round digests
// the first round's 16 raw bytes).

#include <string>
#include <string_view>

#include "crypto/Bytes.h"

namespace Tandelle::Services::Core {

class MD5 {
public:
    // The bytes digested `hashTime` times (0 or less: as they are), in Base64, less the last
    // `padLeft` characters.
    static std::string GetBase64HashFromBytes(platform::ByteSpan bytes, int hashTime, int padLeft);
    static std::string GetBase64HashFromString(std::string_view data, int hashTime, int padLeft);
    // The bytes digested `hashTime` times, lower-case hexadecimal, left-padded with "0" to 32.
    static std::string GetHashFromBytes(platform::ByteSpan originBytes, int hashTime);
    static std::string GetHashFromString(std::string_view data, int hashTime);
    // "" when the file does not exist or cannot be read.
    static std::string GetHashFromFile(const std::string& filePath, int hashTime);

private:
    static platform::Bytes Digest(platform::ByteSpan bytes, int hashTime);
};

}  // namespace Tandelle::Services::Core
