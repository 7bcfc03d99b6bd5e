#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <stop_token>

#include "net/HttpRequestMessage.h"
#include "net/HttpResponseMessage.h"
#include "crypto/Gzip.h"
#include "net/Uri.h"
#include "task/Task.h"

namespace platform {

enum class HttpCompletionOption {
    ResponseContentRead,  // the send completes once the whole body is in
    ResponseHeadersRead,  // the send completes at the response headers; the content fills after
};

// What the client adds to each request on its way to the handler.
struct HttpSendOptions {
    const Uri* BaseAddress = nullptr;                        // resolves a relative request URI
    std::shared_ptr<const HttpRequestHeaders> DefaultHeaders;  // sent unless the request has the same name
    HttpCompletionOption Completion = HttpCompletionOption::ResponseContentRead;
    std::chrono::milliseconds Timeout = std::chrono::milliseconds::max();  // max: none
    // The most bytes the body may have once decoded; past it the send fails as an invalid response.
    std::size_t MaxResponseContentBufferSize = kDefaultMaxDecodedSize;
};

// The handler chain's link: sends one request. BaseAddress is read only during the call.
// Failures: HttpRequestException (connection, TLS, protocol, a body that does not decode or is too
// large), a canceled task (stop or time-out).
class HttpMessageHandler {
public:
    virtual ~HttpMessageHandler() = default;
    virtual Task<std::shared_ptr<HttpResponseMessage>> SendAsync(std::shared_ptr<HttpRequestMessage> request,
                                                                 const HttpSendOptions& options,
                                                                 std::stop_token stop) = 0;
};

}  // namespace platform
