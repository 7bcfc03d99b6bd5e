#include "corekit/Utils/FileSync/HttpDownload.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Debug.h"
#include "net/HttpClient.h"
#include "net/SocketsHttpHandler.h"

namespace CoreKit::Util {

namespace {

// The file a body is written to as it arrives, with its digest taken on the way.
struct Body {
    explicit Body(std::shared_ptr<platform::DurableFile> target) : file(std::move(target)) {}
    std::shared_ptr<platform::DurableFile> file;
    platform::Hasher md5{platform::DigestAlgorithm::Md5};
};

enum class Reply { Failed, Received, NotModified };

// One GET whose success body is streamed into `body`; `etag` set: sent as If-None-Match, and a 304
// answers NotModified. Failures are written to the plain log.
platform::Task<Reply> Get(std::string url, std::shared_ptr<Body> body, std::optional<std::string> etag) {
    std::shared_ptr<platform::HttpResponseMessage> response;
    Reply reply = Reply::Received;
    try {
        auto handler = std::make_shared<platform::HttpClientHandler>();
        handler->SetAutomaticDecompression(platform::DecompressionMethods::GZip);
        auto client = std::make_shared<platform::HttpClient>(handler);
        client->SetMaxResponseContentBufferSize(HttpDownload::kMaxBodyBytes);
        auto request = std::make_shared<platform::HttpRequestMessage>("GET", url);
        if (etag) request->Headers().TryAddWithoutValidation("If-None-Match", *etag);
        request->SetResponseBodySink([body](std::string_view bytes) {
            body->file->Write(bytes);
            body->md5.Update(platform::AsByteSpan(bytes));
        });
        auto send = client->SendAsync(std::move(request));
        response = co_await send;
        if (etag && response->StatusCode() == 304) reply = Reply::NotModified;
        else response->EnsureSuccessStatusCode();
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
        reply = Reply::Failed;
    }
    // The send is over: its request may outlive this call, the temporary file must not.
    if (reply != Reply::Received) body->file.reset();
    co_return reply;
}

// A new temporary file per attempt, so a failed attempt leaves nothing behind for the next; null
// (logged) when it cannot be made.
template <class... Args>
std::shared_ptr<Body> NewBody(Args&&... target) {
    try {
        return std::make_shared<Body>(std::make_shared<platform::DurableFile>(std::forward<Args>(target)...));
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
        return nullptr;
    }
}

}  // namespace

platform::Task<bool> HttpDownload::Download(std::string url, std::string localfile, bool checkEtag, int retry) {
    const int attempts = retry < 1 ? 1 : retry;
    for (int i = 0; i < attempts; ++i) {
        auto attempt = Download(url, localfile, checkEtag);
        if (co_await attempt) co_return true;
    }
    co_return false;
}

platform::Task<bool> HttpDownload::Download(std::string url, std::string localfile, bool checkEtag) {
    std::optional<std::string> etag;
    std::shared_ptr<Body> body;
    try {
        if (checkEtag) etag = FileUtil::GetMD5HashFromFile(localfile);
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
        co_return false;
    }
    body = NewBody(localfile);
    if (!body) co_return false;
    auto get = Get(url, body, etag);
    const Reply reply = co_await get;
    if (reply == Reply::NotModified) {
        engine::Debug::Log("File not changed: " + localfile);
        co_return true;
    }
    if (reply == Reply::Failed) co_return false;
    try {
        body->file->Commit();
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
        co_return false;
    }
    co_return true;
}

platform::Task<std::optional<HttpDownload::Received>> HttpDownload::Fetch(std::string url,
                                                                          std::shared_ptr<const platform::FolderHandle> folder,
                                                                          std::string name, int retry) {
    const int attempts = retry < 1 ? 1 : retry;
    for (int i = 0; i < attempts; ++i) {
        const std::shared_ptr<Body> body = NewBody(folder, name);
        if (!body) continue;
        auto get = Get(url, body, std::nullopt);
        const Reply reply = co_await get;
        if (reply == Reply::Received) co_return Received{std::move(body->file), platform::ToHex(body->md5.Finish(), false)};
    }
    co_return std::nullopt;
}

}  // namespace CoreKit::Util
