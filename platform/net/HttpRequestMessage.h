#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/HttpContent.h"
#include "net/HttpHeaders.h"
#include "net/Uri.h"

namespace platform {

class HttpRequestMessage {
public:
    HttpRequestMessage() = default;
    // `requestUri` absolute, or relative to the client's base address. Throws UriFormatException,
    // and std::invalid_argument for a method that is not a token.
    HttpRequestMessage(std::string_view method, std::string_view requestUri);

    const std::string& Method() const { return method_; }
    void SetMethod(std::string_view method);
    const Uri& RequestUri() const { return requestUri_; }
    void SetRequestUri(Uri uri) { requestUri_ = std::move(uri); }
    void SetRequestUri(std::string_view uri) { requestUri_ = Uri(uri, UriKind::RelativeOrAbsolute); }

    HttpRequestHeaders& Headers() { return headers_; }
    const HttpRequestHeaders& Headers() const { return headers_; }

    const std::shared_ptr<HttpContent>& Content() const { return content_; }
    void SetContent(std::shared_ptr<HttpContent> content) { content_ = std::move(content); }

    // Takes the body of a success reply (2xx) as it arrives, decoded, in place of the response's
    // content, which stays empty: a large download never sits in memory. Called in order on the
    // transport's thread; what it throws fails the send. The size limit of the send still applies.
    using BodySink = std::function<void(std::string_view bytes)>;
    const BodySink& ResponseBodySink() const { return bodySink_; }
    void SetResponseBodySink(BodySink sink) { bodySink_ = std::move(sink); }

private:
    std::string method_ = "GET";
    Uri requestUri_;
    HttpRequestHeaders headers_;
    std::shared_ptr<HttpContent> content_;
    BodySink bodySink_;
};

}  // namespace platform
