#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>

#include "net/HttpMessageHandler.h"
#include "net/HttpRequestMessage.h"
#include "net/HttpResponseMessage.h"
#include "net/Uri.h"
#include "task/Task.h"

namespace platform {

// Sends requests through a handler with default headers, a base address and an overall time-out.
// Safe for concurrent sends. The default headers may change at any time (each send takes them as they
// stand when it starts); change the other settings before the first send.
class HttpClient {
public:
    static constexpr std::chrono::milliseconds InfiniteTimeout = std::chrono::milliseconds::max();
    static constexpr std::chrono::milliseconds DefaultTimeout = std::chrono::seconds(100);

    HttpClient();  // over a new SocketsHttpHandler
    explicit HttpClient(std::shared_ptr<HttpMessageHandler> handler);

    SharedRequestHeaders& DefaultRequestHeaders() { return defaultHeaders_; }
    const SharedRequestHeaders& DefaultRequestHeaders() const { return defaultHeaders_; }

    const std::optional<Uri>& BaseAddress() const { return baseAddress_; }
    // Throws std::invalid_argument for a relative URI.
    void SetBaseAddress(std::optional<Uri> baseAddress);

    // The whole send, up to the headers or the body as the completion option says; on the process clock.
    std::chrono::milliseconds Timeout() const { return timeout_; }
    // Throws std::out_of_range unless positive or InfiniteTimeout.
    void SetTimeout(std::chrono::milliseconds timeout);

    // The largest body (decoded) a reply may have; larger replies fail as invalid responses.
    std::size_t MaxResponseContentBufferSize() const { return maxResponseContentBufferSize_; }
    // Throws std::out_of_range for 0.
    void SetMaxResponseContentBufferSize(std::size_t bytes);

    // Never throws: every failure arrives through the task (a canceled task for stop and time-out).
    Task<std::shared_ptr<HttpResponseMessage>> SendAsync(
        std::shared_ptr<HttpRequestMessage> request,
        HttpCompletionOption completion = HttpCompletionOption::ResponseContentRead, std::stop_token stop = {});

    const std::shared_ptr<HttpMessageHandler>& Handler() const { return handler_; }

private:
    std::shared_ptr<HttpMessageHandler> handler_;
    SharedRequestHeaders defaultHeaders_;
    std::optional<Uri> baseAddress_;
    std::chrono::milliseconds timeout_ = DefaultTimeout;
    std::size_t maxResponseContentBufferSize_ = kDefaultMaxDecodedSize;
};

}  // namespace platform
