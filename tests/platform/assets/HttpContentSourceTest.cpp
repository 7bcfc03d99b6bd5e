/*
 * Runs the HTTP content source and the catalogue built on it against a real server on the loopback
 * address. A test publishes bundles into a remote folder, the server hands them out, and the
 * catalogue downloads them into a device folder. Requests are handled on the server's threads
 * while the test thread pumps the main-thread queue, so what the two share sits behind the
 * server's mutex. A test can hold one byte range at the server, look at the download half way or
 * move the virtual clock, and then let it go. Publishing must come before a catalogue update, and
 * the update before a download.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "ContentTestSupport.h"
#include "assets/ContentCatalog.h"
#include "assets/HttpContentSource.h"
#include "net/HttpClient.h"
#include "platform/net/TestServer.h"
#include "task/VirtualClock.h"

namespace fs = std::filesystem;
using namespace platform;
using content_test::Asset;
using content_test::PumpUntil;
using content_test::Wait;

namespace {

// A static server over a published content folder under "/content", recording the requests it
// saw; a request whose Range header is `holdRange` waits until the test lets it go. Under
// "/whole" it serves the same files as a server that knows nothing of ranges.
class ContentServer {
public:
    // The pre-routing handler sees a request before the mount point does, so it can record or hold
    // one that the library then answers itself. The lock is taken for the whole handler, but the
    // wait gives it up, so Holding, Seen and Release still work while a request is held.
    explicit ContentServer(const std::filesystem::path& root) {
        server_->set_mount_point("/content", root.string());
        server_->set_pre_routing_handler([this, root](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            std::string range = req.get_header_value("Range");
            seen_.push_back(req.path + (range.empty() ? "" : " " + range));
            if (!holdRange_.empty() && range == holdRange_) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return !held_; });
            }
            // A request for "/whole/bundles/x" reads root/"bundles/x"; other paths go on to the
            // mount point.
            constexpr std::string_view whole = "/whole/";
            if (req.path.rfind(whole, 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
            // Sent in chunks of unknown total length, which the server library cannot cut to a range.
            res.status = 200;
            // The provider runs after this handler has returned, so it shares ownership of the
            // bytes.
            auto body = std::make_shared<std::string>(fixtures::ReadFileBytes(root / req.path.substr(whole.size())));
            res.set_chunked_content_provider("application/octet-stream", [body](std::size_t, httplib::DataSink& sink) {
                // In chunked coding a zero-length chunk marks the end, so an empty file goes
                // straight to done().
                if (!body->empty()) sink.write(body->data(), body->size());
                sink.done();
                return true;
            });
            return httplib::Server::HandlerResponse::Handled;
        });
        port_ = server_.Start();
    }
    // Release comes first: after an early ASSERT a handler may still be waiting, and its server
    // thread could not finish until woken.
    ~ContentServer() {
        Release();
        server_.Stop();
    }

    // Has no trailing slash; the source is given both forms in these tests.
    std::string Url(const std::string& folder = "content") const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + folder;
    }
    // Compared as exact text with the Range header, for example "bytes=1000-1999". Set it before
    // starting the download, or the request may already have gone by.
    void Hold(std::string range) {
        std::lock_guard lock(mutex_);
        holdRange_ = std::move(range);
    }
    // Turns true once the matching request has arrived and stays true until Release.
    bool Holding() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // Clearing the range as well as the flag lets a later request for the same range pass without
    // stopping.
    void Release() {
        std::lock_guard lock(mutex_);
        holdRange_.clear();
        held_ = false;
        changed_.notify_all();
    }
    // The requests seen for paths containing `part`.
    std::vector<std::string> Seen(const std::string& part) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& s : seen_)
            if (s.find(part) != std::string::npos) out.push_back(s);
        return out;
    }

private:
    // As the first member it would be destroyed last, after the mutex and strings its handler
    // uses, which is why the destructor stops it explicitly.
    TestServer<> server_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string holdRange_;
    bool held_ = false;
    // Each entry is the path, followed by a space and the Range header if there was one. Guarded
    // by mutex_, like the hold state.
    std::vector<std::string> seen_;
};

class HttpContentSourceTest : public ::testing::Test {
protected:
    void SetUp() override { MainThreadDispatcher::Instance().SetMainThread(); }

    // Each call builds a new catalogue over the same device folder, so a second one finds what the
    // first stored there.
    std::shared_ptr<ContentCatalog> Make(HttpContentSource::Options options = {}, std::shared_ptr<HttpClient> client = nullptr) {
        return std::make_shared<ContentCatalog>(ContentCatalogSettings{
            device_.path(), std::make_shared<HttpContentSource>(server_.Url(), options, std::move(client)), {"main"}});
    }

    // The order matters: the server needs the remote folder's path when built, and is stopped
    // before either folder goes away.
    fixtures::TempDir remote_;
    fixtures::TempDir device_;
    ContentServer server_{remote_.path()};
};

TEST_F(HttpContentSourceTest, UpdatesAndDownloadsWithProgressByTheBytesReceived) {
    const std::vector<Asset> assets = {{"Assets/Big.bytes", {}, std::string(2500, 'a')},
                                       {"Aot/M1.dll.bytes", {"Aot"}, "metadata one"}};
    content_test::Publish(remote_.path(), "1", assets);
    auto catalog = Make({.chunkSize = 1000});

    auto check = Wait(catalog->CheckForCatalogUpdates(false));
    ASSERT_EQ(check.Status(), AsyncOperationStatus::Succeeded) << check.OperationExceptionMessage();
    EXPECT_EQ(check.Result(), std::vector<std::string>{"main"});
    auto update = Wait(catalog->UpdateCatalogs({"main"}, false));
    ASSERT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.OperationExceptionMessage();
    auto keys = update.Result().front().Keys;
    // 2500 bytes of the big asset plus the 12 of "metadata one".
    EXPECT_EQ(Wait(catalog->GetDownloadSizeAsync(keys)).Result(), 2512);

    // The second kilobyte waits at the server: by then the first one counts, and nothing more.
    server_.Hold("bytes=1000-1999");
    auto download = catalog->DownloadDependenciesAsync(keys, MergeMode::Union, false);
    ASSERT_TRUE(PumpUntil([&] { return server_.Holding(); }));
    // PumpUntil returns as soon as the server holds, so work queued since its last drain may still
    // be waiting; this runs it before the progress is read.
    MainThreadDispatcher::Instance().Drain();
    // About 0.398: one full range of the first bundle, and nothing yet from the 12-byte one.
    EXPECT_FLOAT_EQ(download.PercentComplete(), 1000.0f / 2512.0f);
    EXPECT_FALSE(download.IsDone());
    server_.Release();
    Wait(download);
    ASSERT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationExceptionMessage();
    EXPECT_EQ(catalog->ReadLocalAsset("Assets/Big.bytes"), assets[0].bytes);
    // Each range is asked for once and in order. The last one reaches past byte 2499, and no
    // fourth request follows to look for the end.
    EXPECT_EQ(server_.Seen("b0-1.bundle"),
              (std::vector<std::string>{"/content/bundles/b0-1.bundle bytes=0-999", "/content/bundles/b0-1.bundle bytes=1000-1999",
                                        "/content/bundles/b0-1.bundle bytes=2000-2999"}));

    auto aot = Wait(catalog->LoadAssetsAsync("Aot", nullptr));
    ASSERT_EQ(aot.Status(), AsyncOperationStatus::Succeeded) << aot.OperationExceptionMessage();
    EXPECT_EQ(aot.Result().front()->bytes(), "metadata one");
    // A fresh catalogue on the same device already has version "1", so there is nothing to update.
    EXPECT_TRUE(Wait(Make()->CheckForCatalogUpdates(false)).Result().empty());
}

TEST_F(HttpContentSourceTest, StreamsFilesOfEverySizeWhole) {
    struct Case {
        std::size_t size;
        std::size_t chunk;
        std::size_t requests;
        const char* folder = "content";
    };
    // The count is the size divided by the chunk, rounded up, but at least one: 2000 bytes take
    // two requests with no extra probe, 2001 take three. Chunk size 0 asks for everything at once,
    // and a server that ignores ranges delivers the whole file in its first reply.
    for (auto c : {Case{0, 1000, 1}, Case{1, 1000, 1}, Case{2000, 1000, 2}, Case{2001, 1000, 3}, Case{2001, 0, 1},
                   Case{2001, 1000, 1, "whole"}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in chunks of " + std::to_string(c.chunk) + " from " + c.folder);
        // The folder is part of the name because two cases share size and chunk, and Seen would
        // otherwise count both.
        std::string name = "f" + std::to_string(c.size) + "-" + std::to_string(c.chunk) + c.folder;
        std::string bytes;
        // 1000 is not a multiple of 26, so the second chunk starts with 'm' rather than 'a' and a
        // repeated or swapped chunk would show.
        for (std::size_t i = 0; i < c.size; ++i) bytes += static_cast<char>('a' + i % 26);
        fixtures::WriteFileBytes(remote_.path() / "bundles" / name, bytes);

        HttpContentSource source(server_.Url(c.folder) + "/", {.chunkSize = c.chunk});
        std::string received;
        source.StreamAsync("bundles/" + name, [&](std::string_view piece) {
            received += piece;
            return true;
        }).Get();
        EXPECT_EQ(received, bytes);
        // Counted before ReadAsync below, which requests the same name again.
        EXPECT_EQ(server_.Seen(name).size(), c.requests);
        EXPECT_EQ(source.ReadAsync("bundles/" + name).Get(), bytes);
    }
}

// A server that answers every range in full and never lets the file end: the catalogue's size stops it.
TEST_F(HttpContentSourceTest, ADownloadStopsAtTheCatalogueSize) {
    content_test::Publish(remote_.path(), "1", {{"A.bytes", {}, std::string(3000, 'a')}});
    const std::string catalogue = fixtures::ReadFileBytes(remote_.path() / "catalogs" / "main.json");
    // "*" is HTTP's way of saying the total is unknown; the other total is far beyond the
    // catalogue's 3000 bytes.
    for (std::string total : {"*", "1000000000000"}) {
        SCOPED_TRACE("total " + total);
        // Declared before the server, whose handler refers to it, so it outlives the server.
        std::atomic<int> ranges{0};
        TestServer<> endless;
        endless->Get("/catalogs/main.json", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(catalogue, "application/json");
        });
        endless->Get("/bundles/b0-1.bundle", [&](const httplib::Request& req, httplib::Response& res) {
            ++ranges;
            // Both ends are inclusive, so 0-999 means 1000 bytes. at(0) throws if the request has
            // no range.
            auto [first, last] = req.ranges.at(0);
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + total);
            // Chunked, so the server library leaves the range as it stands.
            auto body = std::make_shared<std::string>(static_cast<std::size_t>(last - first + 1), 'a');
            res.set_chunked_content_provider("application/octet-stream", [body](std::size_t, httplib::DataSink& sink) {
                sink.write(body->data(), body->size());
                sink.done();
                return true;
            });
        });
        const int port = endless.Start();
        // A new device for each total, so the second pass cannot reuse anything from the first.
        fixtures::TempDir device;
        ContentCatalog catalog(ContentCatalogSettings{
            device.path(),
            std::make_shared<HttpContentSource>("http://127.0.0.1:" + std::to_string(port), HttpContentSource::Options{.chunkSize = 1000}),
            {"main"}});
        Wait(catalog.UpdateCatalogs({"main"}, false));
        auto download = Wait(catalog.DownloadDependenciesAsync({"A.bytes"}, MergeMode::Union, false));
        EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
        EXPECT_NE(download.OperationExceptionMessage().find("Bundle 'b0-1.bundle' is larger than its catalogue size of 3000 bytes"),
                  std::string::npos)
            << download.OperationExceptionMessage();
        // Three ranges give exactly 3000 bytes, which is still allowed; the fourth, from byte
        // 3000, goes over and ends the download.
        EXPECT_EQ(ranges.load(), 4);
        // The refused bundle must leave no partial file: the folder is either absent or empty.
        EXPECT_FALSE(fs::exists(device.path() / "bundles") && !fs::is_empty(device.path() / "bundles"));
    }
}

TEST_F(HttpContentSourceTest, FailuresNameTheFileAndTheReason) {
    auto catalog = Make();
    auto message = [](const auto& op) {
        EXPECT_EQ(op.Status(), AsyncOperationStatus::Failed);
        return op.OperationExceptionMessage();
    };

    // Nothing is published yet, so the catalogue file itself is missing.
    std::string missing = message(Wait(catalog->CheckForCatalogUpdates(false)));
    EXPECT_NE(missing.find("Cannot read 'catalogs/main.json' from " + server_.Url() + "/: HTTP 404"), std::string::npos) << missing;

    // A bundle whose bytes changed after publishing is refused by the catalogue's digest check.
    content_test::Publish(remote_.path(), "1", {{"A.bytes", {}, std::string(3000, 'a')}});
    // The length stays 3000, so the size check passes and only the digest can tell the difference.
    fixtures::WriteFileBytes(remote_.path() / "bundles" / "b0-1.bundle", std::string(3000, 'x'));
    Wait(catalog->UpdateCatalogs({"main"}, false));
    std::string tampered = message(Wait(catalog->DownloadDependenciesAsync({"A.bytes"}, MergeMode::Union, false)));
    EXPECT_NE(tampered.find("does not match its catalogue digest"), std::string::npos) << tampered;

    // The client's time-out runs on the process clock.
    auto client = std::make_shared<HttpClient>();
    client->SetTimeout(std::chrono::seconds(5));
    server_.Hold("bytes=0-999");
    // This new catalogue needs no update: it reads the one stored on the device above. The refused
    // bundle was not kept, so it is requested again.
    auto slow = Make({.chunkSize = 1000}, client)->DownloadDependenciesAsync({"A.bytes"}, MergeMode::Union, false);
    // The clock may only move once the request is at the server; otherwise the time-out could
    // start after the jump and not expire.
    ASSERT_TRUE(PumpUntil([&] { return server_.Holding(); }));
    VirtualClock::Instance().Advance(std::chrono::seconds(6));
    std::string timedOut = message(Wait(slow));
    EXPECT_NE(timedOut.find("Cannot read 'bundles/b0-1.bundle'"), std::string::npos) << timedOut;
    EXPECT_NE(timedOut.find("timed out"), std::string::npos) << timedOut;
    server_.Release();

    // Nobody listening.
    HttpContentSource closed("http://127.0.0.1:1/content");
    // A try block instead of EXPECT_THROW, because the message is checked too.
    try {
        closed.ReadAsync("catalogs/main.json").Get();
        ADD_FAILURE() << "read from a closed port";
    } catch (const AssetOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot read 'catalogs/main.json' from http://127.0.0.1:1/content/: "),
                  std::string::npos)
            << e.what();
    }

    HttpContentSource source(server_.Url());
    // A path that climbs out, an absolute one, one with a query mark, and ".." written in percent
    // form are all refused.
    for (const char* path : {"../secret", "/etc/passwd", "bundles/a?b", "bundles/%2e%2e/x"})
        EXPECT_THROW(source.ReadAsync(path).Get(), AssetOperationException) << path;
    // The constructor itself refuses a URL that is empty, has no scheme, is not HTTP or carries a
    // query.
    for (const char* url : {"", "content", "ftp://127.0.0.1/content", "http://127.0.0.1/content?v=1"})
        EXPECT_THROW(HttpContentSource{url}, std::invalid_argument) << url;
}

}  // namespace
