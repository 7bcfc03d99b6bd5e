#include "assets/HttpContentSource.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "assets/AssetOperation.h"
#include "net/HttpClient.h"

namespace platform {

namespace {

using Response = std::shared_ptr<HttpResponseMessage>;

std::string StatusText(const HttpResponseMessage& response) {
    std::string text = "HTTP " + std::to_string(response.StatusCode());
    if (!response.ReasonPhrase().empty()) text += " " + response.ReasonPhrase();
    return text;
}

struct ContentRange {
    std::int64_t first = -1;  // -1 with last: "bytes */total"
    std::int64_t last = -1;
    std::int64_t total = -1;  // -1: unknown ("/*")
};

bool ParseNumber(std::string_view text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// "bytes FIRST-LAST/TOTAL", "bytes FIRST-LAST/*" or "bytes */TOTAL".
std::optional<ContentRange> ContentRangeOf(const HttpResponseMessage& response) {
    const auto* header = response.Content()->Headers().Find("Content-Range");
    if (!header || header->Values.empty()) return std::nullopt;
    std::string_view text = header->Values.front();
    constexpr std::string_view unit = "bytes ";
    if (text.substr(0, unit.size()) != unit) return std::nullopt;
    text.remove_prefix(unit.size());
    auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    ContentRange range;
    std::string_view span = text.substr(0, slash), total = text.substr(slash + 1);
    if (total != "*" && !ParseNumber(total, range.total)) return std::nullopt;
    if (span == "*") return range;
    auto dash = span.find('-');
    if (dash == std::string_view::npos || !ParseNumber(span.substr(0, dash), range.first) ||
        !ParseNumber(span.substr(dash + 1), range.last) || range.last < range.first)
        return std::nullopt;
    return range;
}

// Every failure of `work` as an AssetOperationException naming the file: the catalogue reports
// that message as the operation's.
template <class T>
Task<T> Described(Task<T> work, std::string relativePath, std::string from) {
    return work.Then([relativePath = std::move(relativePath), from = std::move(from)](Task<T> done) -> T {
        auto fail = [&](const std::string& why) {
            return AssetOperationException("Cannot read '" + relativePath + "' from " + from + ": " + why);
        };
        try {
            return done.Result();
        } catch (const AssetOperationException& e) {
            throw fail(e.what());
        } catch (const TaskCanceledException&) {
            throw fail("the request timed out");
        } catch (const std::exception& e) {
            throw fail(e.what());
        }
    });
}

}  // namespace

HttpContentSource::HttpContentSource(std::string_view baseUrl) : HttpContentSource(baseUrl, Options{}) {}

HttpContentSource::HttpContentSource(std::string_view baseUrl, Options options, std::shared_ptr<HttpClient> client)
    : options_(options), client_(std::move(client)) {
    Uri base;
    if (!Uri::TryCreate(baseUrl, UriKind::Absolute, base) || (base.Scheme() != "http" && base.Scheme() != "https") ||
        !base.Query().empty() || !base.Fragment().empty())
        throw std::invalid_argument("Bad content URL '" + std::string(baseUrl) + "'");
    // Files resolve under the base as under a folder, whether or not it was written with a final "/".
    std::string text = base.ToString();
    if (text.back() != '/') text += '/';
    base_ = Uri(text);
    if (!client_) client_ = std::make_shared<HttpClient>();
}

HttpContentSource::~HttpContentSource() = default;

Uri HttpContentSource::Resolve(std::string_view relativePath) const {
    CheckRelativePath(relativePath);
    // A query, fragment or escape would make the request name something else than the file.
    if (relativePath.find_first_of("?#%\\") != std::string_view::npos)
        throw AssetOperationException("Bad content path '" + std::string(relativePath) + "'");
    return Uri(base_, relativePath);
}

Task<Response> HttpContentSource::GetAsync(std::string relativePath, std::int64_t first, std::int64_t length) {
    auto request = std::make_shared<HttpRequestMessage>("GET", Resolve(relativePath).ToString());
    if (length > 0) request->Headers().Add("Range", "bytes=" + std::to_string(first) + "-" + std::to_string(first + length - 1));
    return client_->SendAsync(std::move(request));
}

Task<std::string> HttpContentSource::ReadAsync(std::string relativePath) {
    return Described(ReadWork(relativePath), relativePath, Describe());
}

Task<void> HttpContentSource::StreamAsync(std::string relativePath, Sink sink) {
    return Described(StreamWork(relativePath, std::move(sink)), relativePath, Describe());
}

Task<std::string> HttpContentSource::ReadWork(std::string relativePath) {
    Task<Response> get = GetAsync(relativePath, 0, 0);
    Response response = co_await get;
    if (response->StatusCode() != 200) throw AssetOperationException(StatusText(*response));
    co_return response->Content()->Buffer();
}

// The response body arrives in one piece (platform/net hands it up whole), so the bytes received so
// far are counted by asking for one range after another, until the file ends or the sink has enough
// (a server may claim an endless file).
Task<void> HttpContentSource::StreamWork(std::string relativePath, Sink sink) {
    const auto chunk = static_cast<std::int64_t>(options_.chunkSize);
    if (chunk == 0) {
        Task<std::string> read = ReadWork(relativePath);
        std::string bytes = co_await read;
        if (!bytes.empty()) sink(bytes);
        co_return;
    }
    std::int64_t offset = 0;
    while (true) {
        Task<Response> get = GetAsync(relativePath, offset, chunk);
        Response response = co_await get;
        const int status = response->StatusCode();
        if (status == 200) {
            // The server ignores ranges: this is the whole file.
            if (offset != 0) throw AssetOperationException("the server stopped answering byte ranges");
            const std::string& bytes = response->Content()->Buffer();
            if (!bytes.empty()) sink(bytes);
            co_return;
        }
        auto range = ContentRangeOf(*response);
        // Asked past the end: where the file ends (an empty one, or a size that is a multiple of the chunk).
        if (status == 416 && range && range->total == offset) co_return;
        if (status != 206) throw AssetOperationException(StatusText(*response));
        const std::string& bytes = response->Content()->Buffer();
        // Nothing more to read (some servers answer so for an empty file, without a Content-Range).
        if (bytes.empty()) co_return;
        // Some servers name the range asked for rather than the one sent where it ends past the file.
        if (range && range->total >= 0 && range->last >= range->total) range->last = range->total - 1;
        if (!range || range->first != offset || range->last - range->first + 1 != static_cast<std::int64_t>(bytes.size()))
            throw AssetOperationException("the server answered another byte range than the one asked for");
        if (!sink(bytes)) co_return;
        offset += static_cast<std::int64_t>(bytes.size());
        if (range->total >= 0 ? offset >= range->total : static_cast<std::int64_t>(bytes.size()) < chunk) co_return;
    }
}

}  // namespace platform
