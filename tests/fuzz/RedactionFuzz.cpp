// libFuzzer property target: a secret planted in one of the log shapes that carry one (a query,
// a JSON body, a header, a bearer credential, escaped or percent-encoded as logged bodies and URLs
// are), between any text before and after, never survives the redaction step.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "corekit/Utils/CommonUtils/LogRedaction.h"

namespace {

// Starts with the one letter taken out of the surrounding text, so the text cannot spell it.
constexpr std::string_view kSecret = "Q7xv2Secret";

// "@" stands for the secret.
constexpr std::array<std::string_view, 15> kShapes = {
    "token=@",
    "?accessToken=@&lang=en",
    "{\"token\":\"@\"}",
    "{\"refresh_token\": \"@\", \"expire\": 9}",
    "password: @",
    "'password'='@'",
    "\"Password2\" : \"@\"",
    "Authorization: Basic @",
    "Authorization: Bearer @",
    "bearer @",
    "session token = @;",
    "{\\\"token\\\":\\\"@\\\"}",
    "token%3D@",
    "password%22%3A%22@%22",
    "token\\u003d@",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::Split(data, size, kShapes.size());
    std::string around(input.bytes);
    std::replace(around.begin(), around.end(), kSecret[0], static_cast<char>(kSecret[0] + 1));
    const auto cut = std::min(around.find('\n'), around.size());
    const std::string_view shape = kShapes[input.pick];
    const auto at = shape.find('@');
    const std::string line = around.substr(0, cut) + " " + std::string(shape.substr(0, at)) + std::string(kSecret) +
                             std::string(shape.substr(at + 1)) + " " + around.substr(cut);
    if (CoreKit::Util::LogRedaction::Redact(line).find(kSecret) != std::string::npos) abort();
    return 0;
}
