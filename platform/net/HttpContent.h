#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/HttpHeaders.h"
#include "task/Task.h"

namespace platform {

// The body of a request or a response, held in memory, with its own headers (Content-Type, ...).
// A response content read with HttpCompletionOption::ResponseHeadersRead fills while the body arrives:
// wait for LoadIntoBufferAsync before reading it.
class HttpContent : public std::enable_shared_from_this<HttpContent> {
public:
    virtual ~HttpContent() = default;
    HttpContent(const HttpContent&) = delete;
    HttpContent& operator=(const HttpContent&) = delete;

    HttpContentHeaders& Headers() { return headers_; }
    const HttpContentHeaders& Headers() const { return headers_; }

    // Completes once every byte is here (at once for a content made in memory); faults when the body
    // could not be received.
    Task<void> LoadIntoBufferAsync() const;
    bool IsLoaded() const { return !loaded_.Valid() || loaded_.IsCompleted(); }

    // The bytes. Throws std::logic_error while still loading, and the receive failure when loading failed.
    const std::string& Buffer() const;
    // A copy of the bytes once loaded.
    Task<std::string> ReadAsStringAsync() const;

protected:
    HttpContent() = default;
    explicit HttpContent(std::string bytes) : bytes_(std::move(bytes)) {}

private:
    friend class HttpContentAccess;
    std::string bytes_;
    HttpContentHeaders headers_;
    Task<void> loaded_;  // not valid: loaded from the start
};

// Bytes as they are, no Content-Type.
class ByteArrayContent : public HttpContent {
public:
    explicit ByteArrayContent(std::string bytes) : HttpContent(std::move(bytes)) {}
};

// UTF-8 text; Content-Type is `mediaType` with "; charset=utf-8".
class StringContent : public ByteArrayContent {
public:
    explicit StringContent(std::string text, std::string_view mediaType = "text/plain");
};

}  // namespace platform
