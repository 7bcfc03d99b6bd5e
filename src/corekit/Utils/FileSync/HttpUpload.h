#pragma once

// Posts one file as a multipart form ("file" field) and answers the server's reply text. Blocks
// the caller until the reply has been read: keep it off the main thread of a running app.

#include <string>
#include <string_view>

namespace CoreKit::Util {

class HttpUpload {
public:
    // Replies past this size are refused.
    static constexpr std::size_t kMaxReplyBytes = 16u * 1024 * 1024;

    // Throws what the file read or the request throws, and platform::HttpRequestException for a
    // reply status that is not a success status. Only the file's base name is sent.
    static std::string Upload(std::string_view url, std::string_view path);
};

}  // namespace CoreKit::Util
