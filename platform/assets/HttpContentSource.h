#pragma once

// A published content folder served over HTTP (the service emulator or any static server): the
// catalogues and bundles are read under a base URL.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "assets/ContentSource.h"
#include "net/Uri.h"

namespace platform {

class HttpClient;
class HttpResponseMessage;

class HttpContentSource final : public ContentSource {
public:
    struct Options {
        // A bundle is fetched in byte ranges of this size, so progress follows the bytes received;
        // a server that ignores ranges sends the whole file in one piece. 0: one request per file.
        std::size_t chunkSize = 256 * 1024;
    };

    // `baseUrl`: an absolute http or https URL of the folder holding catalogs/ and bundles/; throws
    // std::invalid_argument otherwise. Without a client of its own the source makes one, and sends
    // every request through it.
    explicit HttpContentSource(std::string_view baseUrl);
    HttpContentSource(std::string_view baseUrl, Options options, std::shared_ptr<HttpClient> client = nullptr);
    ~HttpContentSource() override;

    // Both complete on the thread pool; failures (connection, time-out, an error status) fault with an
    // AssetOperationException naming the file and the reason.
    Task<std::string> ReadAsync(std::string relativePath) override;
    Task<void> StreamAsync(std::string relativePath, Sink sink) override;
    std::string Describe() const override { return base_.ToString(); }

private:
    Uri Resolve(std::string_view relativePath) const;
    // One GET, with "Range: bytes=first-last" when `length` is positive.
    Task<std::shared_ptr<HttpResponseMessage>> GetAsync(std::string relativePath, std::int64_t first, std::int64_t length);
    Task<std::string> ReadWork(std::string relativePath);
    Task<void> StreamWork(std::string relativePath, Sink sink);

    Uri base_;
    Options options_;
    std::shared_ptr<HttpClient> client_;
};

}  // namespace platform
