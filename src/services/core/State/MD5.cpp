/*
 * Produces MD5 text in two forms, both built on the private Digest, which does the repeated
 * hashing. The string variants view their text as bytes and call the byte variants, and the file
 * variant loads the whole file into memory before it joins the same path.
 */
#include "services/core/State/MD5.h"

#include <fstream>
#include <iterator>

#include "crypto/Base64.h"
#include "crypto/Digest.h"

namespace Tandelle::Services::Core {

platform::Bytes MD5::Digest(platform::ByteSpan bytes, int hashTime) {
    platform::Bytes out(bytes.begin(), bytes.end());
    for (int i = 0; i < hashTime; ++i) out = platform::Digest::Md5(out);
    return out;
}

std::string MD5::GetBase64HashFromBytes(platform::ByteSpan bytes, int hashTime, int padLeft) {
    std::string text = platform::Base64::Encode(Digest(bytes, hashTime));
    // A 16-byte digest encodes to 24 characters ending in "==", so padLeft 2 leaves 22 and 24 or
    // more leaves an empty text.
    if (padLeft > 0) text.resize(text.size() > static_cast<std::size_t>(padLeft) ? text.size() - padLeft : 0);
    return text;
}

std::string MD5::GetBase64HashFromString(std::string_view data, int hashTime, int padLeft) {
    return GetBase64HashFromBytes(platform::AsByteSpan(data), hashTime, padLeft);
}

std::string MD5::GetHashFromBytes(platform::ByteSpan originBytes, int hashTime) {
    std::string hex = platform::ToHex(Digest(originBytes, hashTime), false);
    // A real digest already has 32 digits; the zeros matter when hashTime is 0 or less and the
    // input is shorter than 16 bytes.
    if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
    return hex;
}

std::string MD5::GetHashFromString(std::string_view data, int hashTime) {
    return GetHashFromBytes(platform::AsByteSpan(data), hashTime);
}

std::string MD5::GetHashFromFile(const std::string& filePath, int hashTime) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return "";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return "";
    return GetHashFromString(bytes, hashTime);
}

}  // namespace Tandelle::Services::Core
