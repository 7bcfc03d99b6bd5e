#pragma once

// The one masking step for log text that leaves the process or outlives it (the log cache file,
// the log upload): the value after a "token", "password" or "Authorization" key and after a
// "Bearer " prefix becomes "***". Keys match ignoring case and may carry a suffix
// ("accessToken", "password2"); the value is the quoted text, or the text up to the next space or
// separator (for "Authorization", up to the end of the line, as a header value runs). Quotes and
// separators count in every spelling a line carries them in: as they are, behind backslashes
// (JSON inside a JSON text, at any depth) and percent-encoded ("%22", "%3A", "%3D", "%26").

#include <string>
#include <string_view>

namespace CoreKit::Util {

class LogRedaction {
public:
    static constexpr std::string_view kMask = "***";
    static std::string Redact(std::string_view text);
};

}  // namespace CoreKit::Util
