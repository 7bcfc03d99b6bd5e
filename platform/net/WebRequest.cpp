/*
 * Sends one HTTP request through a handler shared by the process and turns its outcome into a
 * result code, an error text and a response body. The setters fill State, SendWebRequest builds
 * the message from it and starts the send, and a continuation writes the outcome. State is shared
 * between the object and the continuation, and the outcome fields are written before the done flag
 * is set, so read them once IsDone is true.
 */
#include "net/WebRequest.h"

#include <atomic>
#include <chrono>
#include <stop_token>

#include "net/HttpRequestException.h"
#include "net/SocketsHttpHandler.h"

namespace platform {

namespace {

HttpClientHandler& SharedHandler() {
    // Lives for the process: its pool serves every web request.
    static HttpClientHandler* handler = [] {
        // Configured before the pointer is handed out, because the handler refuses settings after
        // its first send.
        auto* h = new HttpClientHandler();
        h->SetAutomaticDecompression(DecompressionMethods::All);
        h->SetMaxAutomaticRedirections(32);
        return h;
    }();
    return *handler;
}

std::string Describe(const HttpRequestException& e) {
    switch (e.Error()) {
        case HttpRequestError::NameResolutionError: return "Cannot resolve destination host";
        case HttpRequestError::ConnectionError: return "Cannot connect to destination host";
        case HttpRequestError::SecureConnectionError: return "Unable to complete SSL connection";
        case HttpRequestError::ResponseEnded: return "Received no data in response";
        case HttpRequestError::InvalidResponse: return "Malformed HTTP response";
        default: return e.what();
    }
}

}  // namespace

struct WebRequest::State {
    HttpRequestHeaders headers;
    HttpContentHeaders contentHeaders;
    std::string body;
    bool hasBody = false;
    int timeoutSeconds = 0;
    bool started = false;
    std::stop_source abort;

    std::atomic<bool> done{false};
    Result result = Result::InProgress;
    long code = 0;
    std::string error;
    std::shared_ptr<HttpResponseMessage> response;
    std::string text;
};

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)), state_(std::make_shared<State>()) {}

// The continuation holds its own reference to State, so it can still finish after this object is
// gone.
WebRequest::~WebRequest() {
    if (state_->started && !IsDone()) Abort();
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (state_->started) throw std::logic_error("The request has already been sent.");
    // Content headers live on the body, so they are sorted out here and attached to the content in
    // SendWebRequest.
    bool ok = HttpHeaders::IsContentHeader(name) ? state_->contentHeaders.TryAddWithoutValidation(name, value)
                                                  : state_->headers.TryAddWithoutValidation(name, value);
    if (!ok) throw std::invalid_argument("The header '" + std::string(name) + "' cannot be sent.");
}

void WebRequest::SetBody(std::string bytes, std::string_view contentType) {
    if (state_->started) throw std::logic_error("The request has already been sent.");
    state_->body = std::move(bytes);
    // Kept apart from the bytes so that an empty body is still sent as content.
    state_->hasBody = true;
    state_->contentHeaders.SetContentType(contentType);
}

// Zero or less means no limit is passed on. SendWebRequest reads the value, so a later call does
// not affect that send.
void WebRequest::SetTimeout(int seconds) { state_->timeoutSeconds = seconds > 0 ? seconds : 0; }

Task<void> WebRequest::SendWebRequest() {
    auto state = state_;
    if (state->started) throw std::logic_error("The request has already been sent.");
    // Set before anything can fail, so a request with a bad URL cannot be sent again either.
    state->started = true;

    auto finish = [state](Result result, std::string error) {
        state->result = result;
        state->error = std::move(error);
        // Last, with release order: a thread that sees the flag through IsDone also sees the
        // result and error.
        state->done.store(true, std::memory_order_release);
    };

    std::shared_ptr<HttpRequestMessage> request;
    try {
        request = std::make_shared<HttpRequestMessage>(method_, url_);
        if (!request->RequestUri().IsAbsoluteUri()) throw UriFormatException("relative");
    } catch (const UriFormatException&) {
        finish(Result::ConnectionError, "Cannot parse the URL");
        return Task<void>::CompletedTask();
    } catch (const std::exception& e) {
        finish(Result::ConnectionError, e.what());
        return Task<void>::CompletedTask();
    }
    for (const auto& entry : state->headers)
        for (const auto& v : entry.Values) request->Headers().TryAddWithoutValidation(entry.Name, v);
    // Content headers without a body still need a content object to carry them, here with no
    // bytes.
    if (state->hasBody || !state->contentHeaders.Empty()) {
        auto content = std::make_shared<ByteArrayContent>(std::move(state->body));
        for (const auto& entry : state->contentHeaders)
            for (const auto& v : entry.Values) content->Headers().TryAddWithoutValidation(entry.Name, v);
        request->SetContent(std::move(content));
    }

    HttpSendOptions options;
    options.Completion = HttpCompletionOption::ResponseContentRead;
    if (state->timeoutSeconds > 0) options.Timeout = std::chrono::seconds(state->timeoutSeconds);
    auto send = SharedHandler().SendAsync(std::move(request), options, state->abort.get_token());
    // Captures the state and not the object, as the WebRequest may be destroyed before the send
    // completes.
    return send.Then([state, finish](Task<std::shared_ptr<HttpResponseMessage>> done) {
        try {
            auto response = done.Result();
            state->response = response;
            state->code = response->StatusCode();
            state->text = response->Content()->Buffer();
            // An error status still keeps code, text and response. Version 1.1 with 404 and "Not
            // Found" gives "HTTP/1.1 404 Not Found"; without a reason the text ends at 404.
            if (response->StatusCode() >= 400)
                finish(Result::ProtocolError, "HTTP/" + response->Version() + " " + std::to_string(response->StatusCode()) +
                                                  (response->ReasonPhrase().empty() ? "" : " " + response->ReasonPhrase()));
            else
                finish(Result::Success, "");
        } catch (const TaskCanceledException&) {
            // Abort and timeout both arrive as a cancellation; the stop source tells which it was.
            finish(Result::ConnectionError, state->abort.stop_requested() ? "Request aborted" : "Request timeout");
        } catch (const HttpRequestException& e) {
            finish(Result::ConnectionError, Describe(e));
        } catch (const std::exception& e) {
            finish(Result::DataProcessingError, e.what());
        }
    });
}

// Asks for a stop without waiting; IsDone turns true when the continuation has run.
void WebRequest::Abort() { state_->abort.request_stop(); }

bool WebRequest::IsDone() const { return state_->done.load(std::memory_order_acquire); }
WebRequest::Result WebRequest::GetResult() const { return IsDone() ? state_->result : Result::InProgress; }
long WebRequest::ResponseCode() const { return state_->code; }
const std::string& WebRequest::Error() const { return state_->error; }
const std::string& WebRequest::Text() const { return state_->text; }

// Looks in the response headers first, then the content headers. Empty before completion, without
// a response or when the header is absent; values "a" and "b" come back as "a, b".
std::string WebRequest::GetResponseHeader(std::string_view name) const {
    const auto& response = state_->response;
    if (!IsDone() || !response) return {};
    const auto* entry = response->Headers().Find(name);
    if (!entry) entry = response->Content()->Headers().Find(name);
    if (!entry) return {};
    std::string joined;
    for (const auto& v : entry->Values) joined += (joined.empty() ? "" : ", ") + v;
    return joined;
}

}  // namespace platform
