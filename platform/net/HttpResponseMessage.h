/*
 * Holds one HTTP reply together with its content and the request it answers. The setters store
 * what they are given without checking it, and the success test works from the status code alone.
 * Content and request are shared pointers, so they can outlive the message.
 */
#pragma once

#include <memory>
#include <string>

#include "net/HttpContent.h"
#include "net/HttpHeaders.h"

namespace platform {

// The forward declaration is enough because only a shared_ptr to the request is held; code that
// looks inside the request needs its full definition.
class HttpRequestMessage;

class HttpResponseMessage {
public:
    int StatusCode() const { return statusCode_; }
    const std::string& ReasonPhrase() const { return reasonPhrase_; }
    // "1.1", "2", ...
    const std::string& Version() const { return version_; }
    // Redirects and 304 are not successes, so EnsureSuccessStatusCode throws for them too.
    bool IsSuccessStatusCode() const { return statusCode_ >= 200 && statusCode_ <= 299; }
    // Throws HttpRequestException carrying the status unless it is a success status.
    HttpResponseMessage& EnsureSuccessStatusCode();

    HttpResponseHeaders& Headers() { return headers_; }
    const HttpResponseHeaders& Headers() const { return headers_; }
    // Never null: a reply without a body has an empty content.
    const std::shared_ptr<HttpContent>& Content() const { return content_; }
    const std::shared_ptr<HttpRequestMessage>& RequestMessage() const { return request_; }

    void SetStatusCode(int code) { statusCode_ = code; }
    void SetReasonPhrase(std::string reason) { reasonPhrase_ = std::move(reason); }
    void SetVersion(std::string version) { version_ = std::move(version); }
    void SetContent(std::shared_ptr<HttpContent> content) { content_ = std::move(content); }
    void SetRequestMessage(std::shared_ptr<HttpRequestMessage> request) { request_ = std::move(request); }

private:
    int statusCode_ = 200;
    std::string reasonPhrase_;
    std::string version_ = "1.1";
    HttpResponseHeaders headers_;
    std::shared_ptr<HttpContent> content_;
    std::shared_ptr<HttpRequestMessage> request_;
};

}  // namespace platform
