/*
 * Holds the settings shared by a client's sends and passes them, with each request, to the handler
 * that does the work. The setters reject bad values by throwing before they store anything, while
 * a send packs the current values into fresh options and returns the handler's task.
 */
#include "net/HttpClient.h"

#include <stdexcept>

#include "net/SocketsHttpHandler.h"

namespace platform {

HttpClient::HttpClient() : HttpClient(std::make_shared<SocketsHttpHandler>()) {}

HttpClient::HttpClient(std::shared_ptr<HttpMessageHandler> handler) : handler_(std::move(handler)) {
    // Tests the member, since the parameter has already been moved from.
    if (!handler_) throw std::invalid_argument("handler");
}

void HttpClient::SetBaseAddress(std::optional<Uri> baseAddress) {
    if (baseAddress && !baseAddress->IsAbsoluteUri()) throw std::invalid_argument("The base address must be an absolute URI.");
    baseAddress_ = std::move(baseAddress);
}

void HttpClient::SetTimeout(std::chrono::milliseconds timeout) {
    if (timeout != InfiniteTimeout && timeout <= std::chrono::milliseconds::zero())
        throw std::out_of_range("The time-out must be positive or infinite.");
    timeout_ = timeout;
}

void HttpClient::SetMaxResponseContentBufferSize(std::size_t bytes) {
    if (bytes == 0) throw std::out_of_range("The buffer size must be positive.");
    maxResponseContentBufferSize_ = bytes;
}

Task<std::shared_ptr<HttpResponseMessage>> HttpClient::SendAsync(std::shared_ptr<HttpRequestMessage> request,
                                                                 HttpCompletionOption completion, std::stop_token stop) {
    // A null request becomes a failed task rather than a throw, so callers handle errors in one
    // place.
    if (!request)
        return Task<std::shared_ptr<HttpResponseMessage>>::FromException(
            std::make_exception_ptr(std::invalid_argument("request")));
    HttpSendOptions options;
    // Points into this client rather than copying, so replacing the base address during a send
    // would change what the pointer refers to.
    options.BaseAddress = baseAddress_ ? &*baseAddress_ : nullptr;
    options.DefaultHeaders = defaultHeaders_.Snapshot();
    options.Completion = completion;
    options.Timeout = timeout_;
    options.MaxResponseContentBufferSize = maxResponseContentBufferSize_;
    return handler_->SendAsync(std::move(request), options, std::move(stop));
}

}  // namespace platform
