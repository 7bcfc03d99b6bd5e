/*
 * Turns a described operation into one HTTP exchange and ends it as a filled reply reader or a
 * failed task. SendCoreAsync builds the request on the calling thread, runs the first hook and
 * asks for reachability; RunAsync then sends, runs the second hook and branches on the status,
 * with ReadReplyAsync unpacking, decoding and parsing JSON bodies. From the send on, work relies
 * on the Operation record and the Shared block instead of the client, whose destructor uses the
 * gate to shut out later hook calls.
 */
#include "services/core/Rest/RestClient.h"

#include <algorithm>
#include <array>

#include "crypto/Gzip.h"
#include "engine/Application.h"
#include "json/Json.h"
#include "net/HttpRequestException.h"
#include "net/WebException.h"
#include "services/types/TypeName.h"
#include "text/Ascii.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Core::Rest {

using Errors::ApiException;
using Errors::ErrorResponse;
using platform::HttpResponseMessage;
using platform::Task;

namespace {

// Static storage matters here: the default texts hold a span over this array, not a copy.
constexpr std::array<RestErrorStatus, 2> DefaultErrorBodies{{{400, "Bad Request"}, {401, "Unauthorized"}}};
constexpr std::string_view NullReply = "Response was null which was not expected.";

bool DeviceOffline() {
    return engine::Application::internetReachability() == engine::NetworkReachability::NotReachable;
}

// Serves both variants: thrown before the send under PreCheck, and put in place of the send's own
// failure under PostCheck.
ApiException NetworkUnreachable() {
    return ApiException("Network Unreachable", ApiException::StatusOffline, std::nullopt, std::nullopt, nullptr);
}

// The failures of the send that become "Error making api request": request, web and cancelled.
bool IsGuardedSendFailure(const std::exception_ptr& failure) {
    // An exception_ptr does not reveal its type, so it is rethrown and sorted by handler; the last
    // handler keeps anything from escaping.
    try {
        std::rethrow_exception(failure);
    } catch (const platform::HttpRequestException&) {
        return true;
    } catch (const platform::WebException&) {
        return true;
    } catch (const platform::TaskCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The offline test comes first, so under PostCheck an offline device turns a failure of any type,
// even a cancellation, into "Network Unreachable" and the original is dropped. Otherwise a guarded
// failure is wrapped with the original inside, and the rest pass through unchanged.
std::exception_ptr MapSendFailure(std::exception_ptr failure, RestReachability variant, bool wasOffline) {
    if (variant == RestReachability::PostCheck && wasOffline) return std::make_exception_ptr(NetworkUnreachable());
    if (!IsGuardedSendFailure(failure)) return failure;
    return std::make_exception_ptr(
        ApiException("Error making api request", ApiException::StatusSendFailed, std::nullopt, std::nullopt, failure));
}

// Trailing slashes go from the base and the path is appended as it is: "host/api//" with
// "/UserAuth/Login" gives "host/api/UserAuth/Login". A missing base leaves the path alone, and a
// path without its leading slash would run into the base.
std::string BuildUrl(const std::optional<std::string>& baseUrl, std::string_view path) {
    std::string_view base = baseUrl ? std::string_view(*baseUrl) : std::string_view();
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string url;
    url.reserve(base.size() + path.size());
    url.append(base).append(path);
    return url;
}

// Response headers, then content headers, each replacing an entry of the same exact name.
ApiHeaders CollectHeaders(const HttpResponseMessage& response) {
    ApiHeaders headers;
    for (const auto& entry : response.Headers()) headers[entry.Name] = entry.Values;
    if (const auto& content = response.Content())
        for (const auto& entry : content->Headers()) headers[entry.Name] = entry.Values;
    return headers;
}

// The first matching entry wins. The returned view points into the texts' own characters, so those
// must outlive its use; no value means the status has no ErrorResponse body.
std::optional<std::string_view> ErrorBodyMessage(const RestStatusTexts& texts, int status) {
    for (const auto& entry : texts.ErrorBodies)
        if (entry.Status == status) return entry.Message;
    return std::nullopt;
}

std::string UnexpectedStatus(int status) {
    return "The HTTP status code of the response was not expected (" + std::to_string(status) + ").";
}

// The body text as received; none when the response has no content and `noneWhenEmpty` is set.
Task<std::optional<std::string>> ReadBodyTextAsync(std::shared_ptr<HttpResponseMessage> response, bool noneWhenEmpty) {
    const auto content = response->Content();
    if (!content) co_return noneWhenEmpty ? std::nullopt : std::optional<std::string>(std::string());
    co_await content->LoadIntoBufferAsync();
    const std::string& bytes = content->Buffer();
    if (bytes.empty() && noneWhenEmpty) co_return std::nullopt;
    // The buffer belongs to the content, so the text is copied out here and can outlive the
    // response.
    co_return bytes;
}

// The body as UTF-8 JSON text: a leading byte-order mark selects the encoding and is dropped; malformed
// sequences read as U+FFFD.
std::string_view DecodeText(std::string_view bytes, std::string& storage) {
    // The result points either into `bytes` or into `storage`, so the caller must keep both alive
    // while it uses the text.
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    // A bad byte anywhere (in a member nobody reads, say) must not make the whole reply unreadable.
    auto utf8 = [&](std::string_view text) {
        if (platform::IsValidUtf8(text)) return text;
        storage = platform::ToValidUtf8(text);
        return std::string_view(storage);
    };
    if (starts("\xEF\xBB\xBF")) return utf8(bytes.substr(3));
    const bool little = starts("\xFF\xFE");
    if (!little && !starts("\xFE\xFF")) return utf8(bytes);
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts after the two-byte mark and takes whole pairs; an odd last byte is ignored. With 5
    // bytes, i = 2 is read and i = 4 stops the loop.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes FF FE 7B 00 take the little-endian branch: 0x7B | (0x00 << 8) is U+007B, an
        // opening brace. FE FF 00 7B gives the same unit through the other branch.
        units.push_back(static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b));
    }
    storage = platform::FromUtf16(units);
    return storage;
}

// Empty text also finds no other character and counts as blank, which is how an empty body ends up
// as a null reply.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Value stays default-constructed until Read fills it, so RunAsync moves it out only after
// ReadReplyAsync has returned true.
class ErrorResponseReader final : public RestReplyReader {
public:
    void Read(const platform::JsonValue& document, const RestSerializerSettings& settings) override {
        platform::FromJsonValue(document, Value, settings.Read);
    }
    std::string TypeName() const override { return QualifiedTypeName(typeid(ErrorResponse)); }

    ErrorResponse Value;
};

}  // namespace

// The static object keeps one address for the whole run, so an Operation can hold a plain pointer
// to it.
const RestStatusTexts& RestStatusTexts::Default() {
    static const RestStatusTexts texts{DefaultErrorBodies, "Server Error"};
    return texts;
}

RestClient::RestClient(std::optional<std::string> baseUrl, std::shared_ptr<platform::HttpClient> httpClient)
    : baseUrl_(std::move(baseUrl)), shared_(std::make_shared<Shared>()) {
    // The HTTP client lives in the shared block, so a running operation keeps it alive after this
    // client is gone.
    shared_->http = std::move(httpClient);
}

RestClient::~RestClient() {
    // Operations still running go on without the hooks; one inside a hook is waited for.
    std::unique_lock lock(shared_->gate);
    // Set under the exclusive lock; an operation that takes the gate afterwards reads false and
    // skips the hook.
    shared_->alive = false;
}

// Waits for the first use because a virtual call from the constructor would not reach a derived
// override. If the hook throws, the once flag stays unset and the next call tries again.
// Operations copy the pointer, so the settings outlive the client if needed.
std::shared_ptr<const RestSerializerSettings> RestClient::Settings() const {
    std::call_once(settingsOnce_, [this] {
        RestSerializerSettings settings;
        const_cast<RestClient*>(this)->UpdateJsonSerializerSettings(settings);
        settings_ = std::make_shared<const RestSerializerSettings>(std::move(settings));
    });
    return settings_;
}

const RestSerializerSettings& RestClient::JsonSerializerSettings() const { return *Settings(); }

void RestClient::UpdateJsonSerializerSettings(RestSerializerSettings&) {}
void RestClient::PrepareRequest(platform::HttpClient&, platform::HttpRequestMessage&, const std::string&) {}
void RestClient::ProcessResponse(platform::HttpClient&, platform::HttpResponseMessage&) {}

platform::Bytes RestClient::Compress(std::string_view uncompressedString) {
    return platform::Gzip::Compress(platform::AsByteSpan(uncompressedString));
}

bool RestClient::ContentIsGzipEncoded(const ApiHeaders& headers) {
    // The usual spellings first, then the name in any other case.
    auto it = headers.find("Content-Encoding");
    if (it == headers.end()) it = headers.find("content-encoding");
    if (it == headers.end())
        it = std::find_if(headers.begin(), headers.end(),
                          [](const auto& entry) { return platform::EqualsIgnoreCase(entry.first, "Content-Encoding"); });
    // The check for no values also guards the back() call below.
    if (it == headers.end() || it->second.empty()) return false;
    // One header line may list several codings; the last one applied decides.
    std::string_view last = it->second.back();
    // "deflate, gzip" is cut after its last comma and stripped to "gzip", which matches; "gzip,
    // br" leaves "br" and does not. The comparison is case-sensitive, unlike the name lookup
    // above.
    if (const auto comma = last.rfind(','); comma != std::string_view::npos) {
        last.remove_prefix(comma + 1);
        while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    }
    return last == "gzip";
}

// Everything an operation uses after its send: nothing of it belongs to the client alone.
struct RestClient::Operation {
    std::shared_ptr<Shared> shared;
    std::shared_ptr<const RestSerializerSettings> settings;
    std::shared_ptr<RestClient> owner;  // the client, when it is held by a shared_ptr
    RestClient* hooks = nullptr;        // otherwise: called under the gate while the client lives
    const RestStatusTexts* texts = nullptr;
    RestReachability reachability = RestReachability::PreCheck;
    bool wasOffline = false;
    std::shared_ptr<RestReplyReader> reply;

    // An owner pointer already prevents destruction, so that path needs no lock. Otherwise the
    // shared lock holds off the destructor while still letting several operations run their hooks
    // at once.
    void ProcessResponse(HttpResponseMessage& response) const {
        if (owner) return owner->ProcessResponse(*shared->http, response);
        std::shared_lock lock(shared->gate);
        if (shared->alive) hooks->ProcessResponse(*shared->http, response);
    }
};

// A plain function, not a coroutine: everything that touches the client directly runs before it
// returns. The outer catch turns a throw from settings, compression, the hook or the reachability
// check into a failed task, so callers have one place to look for errors.
Task<void> RestClient::SendCoreAsync(RestOperation operation, std::optional<std::string> json,
                                     std::shared_ptr<RestReplyReader> reply, std::stop_token stop) {
    try {
        auto op = std::make_shared<Operation>();
        op->shared = shared_;
        op->settings = Settings();
        op->owner = weak_from_this().lock();
        // Yields null when no shared_ptr holds the client; ProcessResponse then goes through
        // `hooks` and the gate.
        op->hooks = this;
        // Kept as a pointer and read after the send, so an operation's own texts must outlive the
        // request.
        op->texts = operation.Texts ? operation.Texts : &RestStatusTexts::Default();
        op->reachability = operation.Reachability;
        op->reply = std::move(reply);
        platform::HttpClient& client = *shared_->http;
        const std::string url = BuildUrl(baseUrl_, operation.Path);

        auto request = std::make_shared<platform::HttpRequestMessage>();
        request->SetMethod(operation.Method);
        if (json) {
            std::shared_ptr<platform::HttpContent> content;
            // The size is counted in UTF-16 units, not bytes: 500 three-byte characters fill 1500
            // bytes but count as 500 and go out uncompressed.
            if (enableRequestCompression_ && platform::Utf16Length(*json) >= CompressionThreshold) {
                const platform::Bytes packed = Compress(*json);
                content = std::make_shared<platform::ByteArrayContent>(std::string(packed.begin(), packed.end()));
                content->Headers().TryAddWithoutValidation("Content-Encoding", "gzip");
            } else {
                content = std::make_shared<platform::ByteArrayContent>(std::move(*json));
            }
            content->Headers().SetContentType("application/json");
            request->SetContent(std::move(content));
        } else if (operation.Method != "GET") {
            request->SetContent(std::make_shared<platform::StringContent>(std::string(), "application/json"));
        }
        if (op->reply) request->Headers().TryAddWithoutValidation("Accept", "application/json");
        // Gzip is asked for here because ReadReplyAsync unpacks it itself.
        request->Headers().TryAddWithoutValidation("Accept-Encoding", "gzip");
        request->SetRequestUri(url);

        // Runs after the method, content, headers and address are set, so what the hook changes on
        // the request is what gets sent.
        PrepareRequest(client, *request, url);

        if (operation.Reachability == RestReachability::PreCheck) {
            if (DeviceOffline()) throw NetworkUnreachable();
        } else {
            // The answer is stored now and used only if the send fails; a network lost or regained
            // meanwhile does not change which error is reported.
            op->wasOffline = DeviceOffline();
        }
        return RunAsync(std::move(op), std::move(request), std::move(stop));
    } catch (...) {
        return Task<void>::FromException(std::current_exception());
    }
}

// Static, with its parameters taken by value: the coroutine frame must own them, since the caller
// and the client may be gone when it resumes.
Task<void> RestClient::RunAsync(std::shared_ptr<Operation> op, std::shared_ptr<platform::HttpRequestMessage> request,
                                std::stop_token stop) {
    const std::shared_ptr<platform::HttpClient> client = op->shared->http;
    std::shared_ptr<HttpResponseMessage> response;
    std::exception_ptr sendFailure;
    try {
        // Completes once the headers are in, so a failure while loading the body later falls
        // outside this try and is not mapped as a send failure.
        response = co_await client->SendAsync(request, platform::HttpCompletionOption::ResponseHeadersRead, stop);
    } catch (...) {
        sendFailure = std::current_exception();
    }
    if (sendFailure) std::rethrow_exception(MapSendFailure(sendFailure, op->reachability, op->wasOffline));

    ApiHeaders headers = CollectHeaders(*response);
    // The headers were copied before this hook and the status is read after it, so errors and gzip
    // detection use the headers as they arrived even if the hook alters the response.
    op->ProcessResponse(*response);
    const int status = response->StatusCode();
    const RestStatusTexts& texts = *op->texts;
    const std::size_t maxBody = client->MaxResponseContentBufferSize();

    if (status == 200) {
        if (!op->reply) co_return;
        // Passes a copy of the headers, because the throw below still needs them.
        const bool read = co_await ReadReplyAsync(response, headers, op->reply, op->settings, maxBody);
        if (!read) throw ApiException(NullReply, status, std::string(), std::move(headers), nullptr);
        co_return;
    }
    // Looked up before the 500 branch, so texts that list 500 get an ErrorResponse for it instead
    // of plain text. With the default texts, 401 fails as "Unauthorized" carrying the parsed body.
    if (const auto message = ErrorBodyMessage(texts, status)) {
        auto error = std::make_shared<ErrorResponseReader>();
        const bool read = co_await ReadReplyAsync(response, headers, error, op->settings, maxBody);
        if (!read) throw ApiException(NullReply, status, std::string(), std::move(headers), nullptr);
        throw ApiException(*message, status, std::string(), std::move(headers), std::move(error->Value), nullptr);
    }
    if (status == 500) {
        // Passing false makes a missing body an empty string here, while the fallback below
        // reports it as no text.
        std::optional<std::string> text = co_await ReadBodyTextAsync(response, false);
        throw ApiException(texts.ServerError, status, std::move(text), std::move(headers), nullptr);
    }
    std::optional<std::string> text = co_await ReadBodyTextAsync(response, true);
    // Other success codes land here too: a 204 fails with "not expected (204)".
    throw ApiException(UnexpectedStatus(status), status, std::move(text), std::move(headers), nullptr);
}

Task<bool> RestClient::ReadReplyAsync(std::shared_ptr<HttpResponseMessage> response, ApiHeaders headers,
                                      std::shared_ptr<RestReplyReader> reader,
                                      std::shared_ptr<const RestSerializerSettings> settings, std::size_t maxBody) {
    if (!response || !response->Content()) co_return false;
    const auto content = response->Content();
    co_await content->LoadIntoBufferAsync();

    std::string_view bytes = content->Buffer();
    // `bytes` may come to point into this buffer, and `text` into `decoded`, so both are declared
    // outside the branches and live until parsing is done.
    platform::Bytes unpacked;
    if (!bytes.empty() && ContentIsGzipEncoded(headers)) {  // an empty gzip stream reads as no bytes
        // Bounded as the transport bounds what it decodes.
        unpacked = platform::Gzip::Decompress(platform::AsByteSpan(bytes), maxBody);
        bytes = std::string_view(reinterpret_cast<const char*>(unpacked.data()), unpacked.size());
    }
    std::string decoded;
    const std::string_view text = DecodeText(bytes, decoded);
    if (IsBlank(text)) co_return false;

    const int status = response->StatusCode();
    std::exception_ptr jsonFailure;
    try {
        const platform::JsonValue document = platform::ParseJsonDocument(text);
        // Returns before the reader is called, which keeps its promise of never seeing a JSON
        // null.
        if (document.is_null()) co_return false;
        reader->Read(document, *settings);
    } catch (const platform::JsonError&) {
        jsonFailure = std::current_exception();
    } catch (const platform::JsonValue::exception&) {
        jsonFailure = std::current_exception();
    }
    // Both kinds of JSON failure meet here and travel as the inner exception. Failures from
    // loading or unpacking the body happen before the try and reach the caller unconverted.
    if (jsonFailure)
        throw ApiException("Could not deserialize the response body stream as " + reader->TypeName() + ".", status,
                           std::string(), std::move(headers), jsonFailure);
    co_return true;
}

}  // namespace Tandelle::Services::Core::Rest
