#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreKitTestSupport.h"
#include "corekit/Utils/FileSync/FileSync.h"
#include "corekit/Utils/FileSync/HttpUpload.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Debug.h"
#include "net/HttpRequestException.h"
#include "platform/net/TestServer.h"

using namespace CoreKit::Util;
namespace fs = std::filesystem;
using R = FileSync::FileSyncResult;

namespace {

std::string Md5(const std::string& text, bool upper = false) {
    return platform::ToHex(platform::Digest::Md5(platform::AsByteSpan(text)), upper);
}

std::string ManifestOf(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string json = R"({"version":3,"files":[)";
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i) json += ",";
        json += R"({"path":")" + files[i].first + R"(","md5":")" + files[i].second + R"("})";
    }
    return json + "]}";
}

// Serves files by path and records every GET with its If-None-Match header.
class FileServer {
public:
    struct Hit {
        std::string path;
        std::optional<std::string> etag;
    };

    FileServer() {
        server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            std::optional<std::string> etag;
            if (req.has_header("If-None-Match")) etag = req.get_header_value("If-None-Match");
            hits_.push_back({req.path, etag});
            const auto found = files_.find(req.path);
            if (found == files_.end()) {
                res.status = 404;
                return;
            }
            if (found->second.notModifiedFor && etag == found->second.notModifiedFor) {
                res.status = 304;
                return;
            }
            res.status = found->second.status;
            res.set_content(found->second.body, "application/octet-stream");
        });
        port_ = server_.Start();
    }

    std::string Remote() const { return "http://127.0.0.1:" + std::to_string(port_) + "/remote/"; }
    void Serve(const std::string& path, std::string body, int status = 200, std::optional<std::string> notModifiedFor = {}) {
        std::lock_guard lock(mutex_);
        files_[path] = {std::move(body), status, std::move(notModifiedFor)};
    }
    std::vector<Hit> HitsOf(const std::string& path) {
        std::lock_guard lock(mutex_);
        std::vector<Hit> out;
        for (const Hit& h : hits_)
            if (h.path == path) out.push_back(h);
        return out;
    }
    std::size_t TotalHits() {
        std::lock_guard lock(mutex_);
        return hits_.size();
    }

private:
    struct File {
        std::string body;
        int status = 200;
        std::optional<std::string> notModifiedFor;
    };
    TestServer<> server_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, File> files_;
    std::vector<Hit> hits_;
};

class FileSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        corekit_test::ApplyFolders();
        folder = std::string("sync_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        local = corekit_test::TestFolders().persistent + "/" + folder;
        fs::remove_all(local);
        remote = "/remote/" + folder + "/";
    }

    void Local(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(local + "/" + path).parent_path());
        corekit_test::WriteAll(local + "/" + path, text);
    }
    std::string LocalText(const std::string& path) { return corekit_test::ReadAll(local + "/" + path); }
    std::vector<std::string> LocalFiles() {
        std::vector<std::string> files;
        for (const auto& item : fs::recursive_directory_iterator(local))
            if (!item.is_directory()) files.push_back(fs::relative(item.path(), local).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }
    FileSync::SyncResult Sync() { return FileSync::SyncFileWithServer(server.Remote(), folder).Get(); }

    FileServer server;
    std::string folder, local, remote;
};

TEST_F(FileSyncTest, NotModifiedManifestKeepsCurrentFilesAndDeletesUnlisted) {
    const std::string manifest = ManifestOf({{"a.txt", Md5("A", true)}});
    Local("manifest.json", manifest);
    Local("a.txt", "A");
    Local("old.txt", "stale");
    Local("sub/old2.txt", "stale");
    server.Serve(remote + "manifest.json", ManifestOf({}), 200, Md5(manifest, true));

    const auto result = Sync();
    EXPECT_EQ(result, (FileSync::SyncResult{{local + "/a.txt", R::UpToDate}}));
    EXPECT_TRUE(FileSync::IsSyncSuccessful(result));
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"a.txt", "manifest.json"}));
    EXPECT_EQ(LocalText("manifest.json"), manifest);
    EXPECT_TRUE(server.HitsOf(remote + "a.txt").empty());
}

TEST_F(FileSyncTest, RefreshDownloadsChangedAndNewFiles) {
    Local("a.txt", "old a");
    server.Serve(remote + "manifest.json", ManifestOf({{"a.txt", Md5("new a")}, {"sub\\\\b.txt", Md5("b")}}));
    server.Serve(remote + "a.txt", "new a");
    server.Serve(remote + "sub\\b.txt", "b");

    const auto downloaded = FileSync::Refresh(server.Remote(), folder).Get();
    EXPECT_EQ(downloaded, (std::vector<std::string>{local + "/a.txt", local + "/sub/b.txt"}));
    EXPECT_EQ(LocalText("a.txt"), "new a");
    EXPECT_EQ(LocalText("sub/b.txt"), "b");
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"a.txt", "manifest.json", "sub/b.txt"}));

    EXPECT_EQ(server.HitsOf(remote + "manifest.json").size(), 1u);
    ASSERT_EQ(server.HitsOf(remote + "a.txt").size(), 1u);
    EXPECT_FALSE(server.HitsOf(remote + "a.txt")[0].etag.has_value());

    // A second sync finds everything current and deletes nothing.
    EXPECT_TRUE(FileSync::Refresh(server.Remote(), folder).Get().empty());
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"a.txt", "manifest.json", "sub/b.txt"}));
}

TEST_F(FileSyncTest, AFailedOrCorruptDownloadKeepsTheOldFile) {
    Local("fails.txt", "old 1");
    Local("corrupt.txt", "old 2");
    server.Serve(remote + "manifest.json", ManifestOf({{"fails.txt", Md5("new 1")}, {"corrupt.txt", Md5("new 2")}}));
    server.Serve(remote + "fails.txt", "", 500);
    server.Serve(remote + "corrupt.txt", "tampered");

    const auto result = Sync();
    EXPECT_EQ(result, (FileSync::SyncResult{{local + "/corrupt.txt", R::DownloadFailed}, {local + "/fails.txt", R::DownloadFailed}}));
    EXPECT_FALSE(FileSync::IsSyncSuccessful(result));
    EXPECT_EQ(server.HitsOf(remote + "fails.txt").size(), 2u);
    EXPECT_EQ(server.HitsOf(remote + "corrupt.txt").size(), 1u);
    EXPECT_EQ(LocalText("fails.txt"), "old 1");
    EXPECT_EQ(LocalText("corrupt.txt"), "old 2");
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"corrupt.txt", "fails.txt", "manifest.json"}));
}

TEST_F(FileSyncTest, PathsOutsideTheFolderAreRefused) {
    const std::string outside = corekit_test::TestFolders().root + "/outside.txt";
    server.Serve(remote + "manifest.json",
                 ManifestOf({{"../evil.txt", Md5("x")}, {"..\\\\evil2.txt", Md5("x")}, {outside, Md5("x")}, {"ok.txt", Md5("ok")}}));
    server.Serve(remote + "ok.txt", "ok");

    const auto result = Sync();
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result.at(local + "/ok.txt"), R::Downloaded);
    EXPECT_EQ(std::count_if(result.begin(), result.end(), [](const auto& r) { return r.second == R::DownloadFailed; }), 3);
    EXPECT_EQ(server.TotalHits(), 2u) << "only the manifest and ok.txt were fetched";
    EXPECT_FALSE(fs::exists(corekit_test::TestFolders().persistent + "/evil.txt"));
    EXPECT_FALSE(fs::exists(corekit_test::TestFolders().persistent + "/evil2.txt"));
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(FileSyncTest, AManifestListingAFileTwiceIsRefusedBeforeAnything) {
    Local("keep.txt", "unlisted");
    server.Serve(remote + "manifest.json", ManifestOf({{"a.txt", Md5("1")}, {"./a.txt", Md5("2")}}));
    server.Serve(remote + "a.txt", "1");

    EXPECT_TRUE(Sync().empty());
    EXPECT_EQ(server.TotalHits(), 1u);
    EXPECT_EQ(LocalText("keep.txt"), "unlisted");
}

TEST_F(FileSyncTest, AnUnreadableManifestEndsTheSyncEmpty) {
    engine::LogCapture log;
    server.Serve(remote + "manifest.json", "", 500);
    EXPECT_TRUE(Sync().empty());
    EXPECT_EQ(server.HitsOf(remote + "manifest.json").size(), 3u);
    EXPECT_TRUE(log.Contains("[FileSync]Sync done"));

    server.Serve(remote + "manifest.json", "{ not json");
    EXPECT_FALSE(FileSync::IsSyncSuccessful(Sync()));
    EXPECT_TRUE(log.Contains("[FileSync]Failed parsing manifest"));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
}

TEST(FileSyncCombineTest, JoinsWithOneSlash) {
    EXPECT_EQ(FileSync::Combine("a/", "/b"), "a/b");
    EXPECT_EQ(FileSync::Combine("http://h/x//", "//y"), "http://h/x/y");
    EXPECT_EQ(FileSync::Combine("a", "b", "c"), "a/b/c");
    EXPECT_EQ(FileSync::Combine("http://h/{x", "{{y}"), "http://h/{x/{{y}") << "URL text is not a format";
}

// One HTTP exchange over a plain socket: the multipart body is checked byte for byte, which the
// form parser of the usual test server does not hand over (nor does it take a leading CRLF).
class OneExchangeServer {
public:
    explicit OneExchangeServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 1);
        socklen_t length = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneExchangeServer() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/upload"; }
    std::string Header(const std::string& name) const {
        const std::string key = "\r\n" + name + ": ";
        const auto at = head_.find(key);
        if (at == std::string::npos) return {};
        const auto start = at + key.size();
        return head_.substr(start, head_.find("\r\n", start) - start);
    }
    const std::string& Head() const { return head_; }
    const std::string& Body() const { return body_; }

private:
    void Serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        std::string data;
        char buffer[4096];
        std::size_t end = std::string::npos;
        std::size_t need = 0;
        for (;;) {
            if (end == std::string::npos && (end = data.find("\r\n\r\n")) != std::string::npos) {
                head_ = data.substr(0, end);
                need = end + 4 + std::stoul(Header("Content-Length"));
            }
            if (end != std::string::npos && data.size() >= need) break;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        if (end != std::string::npos) body_ = data.substr(end + 4);
        const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply_.size()) +
                                     "\r\nConnection: close\r\n\r\n" + reply_;
        send(fd, response.data(), response.size(), 0);
        close(fd);
    }

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string head_, body_;
};

TEST(HttpUploadTest, PostsTheFileAsOneMultipartPart) {
    corekit_test::ApplyFolders();
    const std::string dir = corekit_test::TestFolders().persistent + "/upload";
    fs::create_directories(dir);
    const std::string bytes("bin\0\r\n--data", 12);
    for (const std::string name : {"report.bin", "win\\report.bin"}) {
        SCOPED_TRACE(name);
        corekit_test::WriteAll(dir + "/" + name, bytes);
        std::string reply;
        std::string head, body, type;
        {
            OneExchangeServer server("stored");
            reply = HttpUpload::Upload(server.Url(), dir + "/" + name);
            head = server.Head();
            body = server.Body();
            type = server.Header("Content-Type");
        }
        EXPECT_EQ(reply, "stored");
        EXPECT_TRUE(head.starts_with("POST /upload HTTP/1.1")) << head;
        const std::string prefix = "multipart/form-data;charset=utf-8;boundary=";
        ASSERT_TRUE(type.starts_with(prefix)) << type;
        const std::string boundary = type.substr(prefix.size());
        EXPECT_TRUE(!boundary.empty() && boundary.find_first_not_of("0123456789ABCDEF") == std::string::npos) << boundary;
        EXPECT_EQ(body, "\r\n--" + boundary + "\r\n" +
                            "Content-Disposition:form-data;name=\"file\";filename=\"report.bin\"\r\n"
                            "Content-Type:application/octet-stream\r\n\r\n" +
                            bytes + "\r\n--" + boundary + "--\r\n");
    }
}

TEST(HttpUploadTest, AnErrorStatusReachesTheCaller) {
    corekit_test::ApplyFolders();
    const std::string path = corekit_test::TestFolders().persistent + "/upload-error.bin";
    corekit_test::WriteAll(path, "x");
    TestServer<> server;
    server->Post("/upload", [](const httplib::Request&, httplib::Response& res) { res.status = 403; });
    const int port = server.Start();
    EXPECT_THROW(HttpUpload::Upload("http://127.0.0.1:" + std::to_string(port) + "/upload", path), platform::HttpRequestException);
    EXPECT_THROW(HttpUpload::Upload("http://127.0.0.1:" + std::to_string(port) + "/upload", path + ".missing"), std::exception);
}

}  // namespace
