#pragma once

// The one request and response scheme of every JSON REST client. A client derives from RestClient,
// takes its constructor (`using RestClient::RestClient;`), declares its operations and implements
// each as one call of SendAsync (in its .cpp, which includes
// "services/core/Rest/RestClientJson.h" for the typed machinery):
//
//     static constexpr RestOperation Login{"POST", "/UserAuth/Login"};
//     Task<LoginReply> UserAuthClient::LoginAsync(const LoginArgs& body, std::stop_token token) {
//         return SendAsync<LoginReply>(Login, body, token);
//     }
//
// Reply type void makes an untyped operation (a 200 completes without reading the body); an operation
// without a request record calls SendAsync without a body. Every failure arrives through the task as an
// ApiException (or, for failures the scheme does not convert, as it was raised). The HTTP client is
// shared and never reconfigured.
//
// An operation owns what it uses. A client held by a std::shared_ptr is kept alive by its running
// operations; a client owned otherwise may be released while they run: they complete without its
// ProcessResponse hook (its release waits for a hook already running).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "crypto/Bytes.h"
#include "json/JsonContext.h"
#include "net/HttpClient.h"
#include "services/types/Errors/ApiException.h"
#include "task/Task.h"

namespace Tandelle::Services::Core::Rest {

using Errors::ApiHeaders;

// When the device's reachability is asked: before sending, refusing to send without a network; or
// just before sending, sending anyway and reporting a failed send as "Network Unreachable".
enum class RestReachability { PreCheck, PostCheck };

// A status whose reply body is an ErrorResponse, with the failure's message.
struct RestErrorStatus {
    int Status;
    std::string_view Message;
};

// The status texts of an operation.
struct RestStatusTexts {
    std::span<const RestErrorStatus> ErrorBodies;
    std::string_view ServerError;  // the message for 500

    // 400 "Bad Request", 401 "Unauthorized", 500 "Server Error".
    static const RestStatusTexts& Default();
};

// One endpoint: method, path (beginning with the service's prefix), reachability variant and texts.
struct RestOperation {
    std::string_view Method;
    std::string_view Path;
    RestReachability Reachability = RestReachability::PreCheck;
    const RestStatusTexts* Texts = nullptr;  // null: RestStatusTexts::Default()
};

// How a client writes requests and reads replies. The member tables of the records decide names,
// presence and converters; these are the options the reader and writer run with.
struct RestSerializerSettings {
    platform::JsonReadOptions Read{.ignoreCase = true};  // exact names first, then ignoring case
    platform::JsonWriteOptions Write{.indent = -1};      // compact
};

// Fills a typed value from a parsed reply document; the typed readers live in RestClientJson.h.
class RestReplyReader {
public:
    virtual ~RestReplyReader() = default;
    // `document` is never the JSON null. Throws platform::JsonError when it does not fit.
    virtual void Read(const platform::JsonValue& document, const RestSerializerSettings& settings) = 0;
    // The dotted qualified name of the type, for the failure message.
    virtual std::string TypeName() const = 0;
};

// A reply record as the reader produced it; Text is always empty (replies are not kept as text).
template <class T>
struct ObjectResponseResult {
    std::optional<T> Object;
    std::string Text;
};

class RestClient : public std::enable_shared_from_this<RestClient> {
public:
    // Request bodies of 800 UTF-16 units or more are gzip-compressed when compression is on.
    static constexpr std::size_t CompressionThreshold = 800;

    RestClient(std::optional<std::string> baseUrl, std::shared_ptr<platform::HttpClient> httpClient);
    virtual ~RestClient();
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    const std::optional<std::string>& BaseUrl() const { return baseUrl_; }
    void SetBaseUrl(std::optional<std::string> baseUrl) { baseUrl_ = std::move(baseUrl); }
    bool EnableRequestCompression() const { return enableRequestCompression_; }
    void SetEnableRequestCompression(bool enable) { enableRequestCompression_ = enable; }
    // Built on first use, once, with the client's UpdateJsonSerializerSettings.
    const RestSerializerSettings& JsonSerializerSettings() const;

    // The gzip member of the text's UTF-8 bytes.
    static platform::Bytes Compress(std::string_view uncompressedString);
    // Whether the last coding of the "Content-Encoding" header (its name in any case) is exactly "gzip".
    static bool ContentIsGzipEncoded(const ApiHeaders& headers);

protected:
    // Hooks; a client overrides those it has.
    virtual void UpdateJsonSerializerSettings(RestSerializerSettings& settings);
    // Sees the finished request just before the reachability check; may throw to fail the operation.
    virtual void PrepareRequest(platform::HttpClient& client, platform::HttpRequestMessage& request,
                                const std::string& url);
    // Sees every response after its headers are collected, before its status is examined.
    virtual void ProcessResponse(platform::HttpClient& client, platform::HttpResponseMessage& response);

    // One operation. Reply void: untyped. The body is written on the calling thread. Defined in
    // "services/core/Rest/RestClientJson.h".
    template <class Reply, class Body>
    platform::Task<Reply> SendAsync(const RestOperation& operation, const Body& body, std::stop_token stop);
    // An operation without a request record: an empty "application/json; charset=utf-8" body, none for GET.
    template <class Reply>
    platform::Task<Reply> SendAsync(const RestOperation& operation, std::stop_token stop);

    // Reads a reply body as T (gunzipped when the headers say so); Object is empty for an empty body or
    // the JSON null. The token is not used: once the headers are in, the body is read to its end.
    template <class T>
    platform::Task<ObjectResponseResult<T>> ReadObjectResponseAsync(
        std::shared_ptr<platform::HttpResponseMessage> response, const ApiHeaders& headers, std::stop_token stop);

private:
    // What a running operation shares with its client.
    struct Shared {
        std::shared_ptr<platform::HttpClient> http;
        std::shared_mutex gate;  // held while a hook runs on the client
        bool alive = true;       // under `gate`
    };
    struct Operation;

    std::shared_ptr<const RestSerializerSettings> Settings() const;
    // Steps up to the send on the calling thread, the rest in RunAsync; `json` is the written record
    // (none: no record); `reply` reads a 200 body (null: untyped).
    platform::Task<void> SendCoreAsync(RestOperation operation, std::optional<std::string> json,
                                       std::shared_ptr<RestReplyReader> reply, std::stop_token stop);
    static platform::Task<void> RunAsync(std::shared_ptr<Operation> op, std::shared_ptr<platform::HttpRequestMessage> request,
                                         std::stop_token stop);
    // True when a value was read, false for no content, an empty body or the JSON null.
    static platform::Task<bool> ReadReplyAsync(std::shared_ptr<platform::HttpResponseMessage> response, ApiHeaders headers,
                                               std::shared_ptr<RestReplyReader> reader,
                                               std::shared_ptr<const RestSerializerSettings> settings, std::size_t maxBody);

    std::optional<std::string> baseUrl_ = std::string();
    std::shared_ptr<Shared> shared_;
    bool enableRequestCompression_ = false;
    mutable std::once_flag settingsOnce_;
    mutable std::shared_ptr<const RestSerializerSettings> settings_;
};

}  // namespace Tandelle::Services::Core::Rest
