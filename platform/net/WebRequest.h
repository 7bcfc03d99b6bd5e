#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "task/Task.h"

namespace platform {

// One request per object, the platform's web-request facility: its own connection pool, the system's
// name resolution (and HostRouting), gzip/deflate decoded, redirects followed, certificates checked by
// the process-wide web-request check (ServerCertificateValidation::SetWebRequestCallback).
class WebRequest {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    explicit WebRequest(std::string url, std::string method = "GET");
    static std::unique_ptr<WebRequest> Get(std::string url) { return std::make_unique<WebRequest>(std::move(url)); }
    ~WebRequest();  // aborts a request still in flight
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Before sending. Throws std::invalid_argument for a header that cannot be sent.
    void SetRequestHeader(std::string_view name, std::string_view value);
    void SetBody(std::string bytes, std::string_view contentType);
    // Seconds on the process clock; 0 (the default) means none.
    void SetTimeout(int seconds);

    // Sends once; the task completes when the request is done and never faults. Throws std::logic_error
    // when sent twice.
    Task<void> SendWebRequest();
    void Abort();

    bool IsDone() const;
    // The fields below are read once IsDone() is true.
    Result GetResult() const;
    long ResponseCode() const;
    // Empty on success; "HTTP/1.1 404 Not Found" for an error status; a description of a connection failure.
    const std::string& Error() const;
    // The body as received (decoded), for success and error statuses alike.
    const std::string& Text() const;
    // Empty when absent; several values joined with ", ".
    std::string GetResponseHeader(std::string_view name) const;
    const std::string& Url() const { return url_; }

private:
    struct State;
    std::string url_;
    std::string method_;
    std::shared_ptr<State> state_;
};

}  // namespace platform
