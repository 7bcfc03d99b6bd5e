/*
 * Runs the folder sync and the file upload against small HTTP servers inside the test process. A
 * sync fetches manifest.json, compares each listed MD5 with the local file, downloads what differs
 * and deletes what is not listed; the tests set up both sides, run it, then check the reported
 * results, the files on disk and the requests the server saw. FileServer answers from a table the
 * test fills and can generate large bodies or drop a connection half-way. Each test gets a folder
 * of its own, so leftovers of one cannot be taken for files of another.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Upper and lower case are both needed: the tests put either form into manifests, and the sync has
// to accept both.
std::string Md5(const std::string& text, bool upper = false) {
    return platform::ToHex(platform::Digest::Md5(platform::AsByteSpan(text)), upper);
}

// Bytes of a large generated file, from `offset` on: blocks of one pattern, each starting with its number.
std::string Generated(std::size_t offset, std::size_t length) {
    // 64 KiB. The pattern is built once and then copied, which keeps bodies of many megabytes
    // cheap.
    constexpr std::size_t kBlock = 1 << 16;
    static const std::string pattern = [] {
        std::string bytes(kBlock, '\0');
        // The first term alone would repeat after 256 bytes; the second shifts it by one for each
        // further 512 bytes, so a piece written at the wrong place is more likely to change the
        // hash.
        for (std::size_t i = 0; i < kBlock; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xff);
        return bytes;
    }();
    std::string out;
    out.reserve(length);
    while (out.size() < length) {
        // Works block by block from an arbitrary start. For offset 70000 and length 100, the
        // number is 1 and the position in the block is 4464, and min(61072, 100) takes 100 bytes.
        // The same offset gives the same byte however the range is cut up, which is what lets the
        // server send pieces of its own choosing.
        const std::size_t at = offset + out.size();
        std::string block = pattern;
        const std::uint64_t number = at / kBlock;
        // The number makes equal blocks differ, so blocks that were swapped or sent twice change
        // the MD5.
        std::memcpy(block.data(), &number, sizeof number);
        out.append(block, at % kBlock, std::min(kBlock - at % kBlock, length - out.size()));
    }
    return out;
}

// Hashes in pieces of 1 MiB, so the expected value of a large file is found without holding the
// file in memory.
std::string GeneratedMd5(std::size_t size) {
    platform::Hasher hasher(platform::DigestAlgorithm::Md5);
    for (std::size_t at = 0; at < size; at += 1 << 20) hasher.Update(platform::AsByteSpan(Generated(at, std::min<std::size_t>(1 << 20, size - at))));
    return platform::ToHex(hasher.Finish(), false);
}

std::string FileMd5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    platform::Hasher hasher(platform::DigestAlgorithm::Md5);
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the stream's fail state, but gcount still
        // tells how many bytes it delivered; they must be hashed before the loop ends.
        hasher.Update({reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(in.gcount())});
    }
    return platform::ToHex(hasher.Finish(), false);
}

// Paths go in unescaped, so a backslash must already be escaped for JSON: "sub\\\\b.txt" in the
// source is sub\\b.txt in the manifest and sub\b.txt once parsed.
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
    // An unset etag means the header was not sent, which differs from one sent empty.
    struct Hit {
        std::string path;
        std::optional<std::string> etag;
    };

    FileServer() {
        // Runs on the server's threads while the test thread reads the counters, so the shared
        // state is touched under the mutex.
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
            // The first half of the test matters: without it, a file with no notModifiedFor and a
            // request with no etag would compare equal, and plain files would be answered with
            // 304.
            if (found->second.notModifiedFor && etag == found->second.notModifiedFor) {
                res.status = 304;
                return;
            }
            res.status = found->second.status;
            if (const std::size_t size = found->second.generated) {
                // Counted when the answer is set up, before the first byte goes out.
                mostInFlight_ = std::max(mostInFlight_, ++inFlight_);
                const std::size_t cutAt = found->second.cutAt;
                // The provider is called after this handler has returned and released the mutex,
                // so it takes the lock itself where it needs it. Size and cutAt are copied because
                // the table may change in the meantime.
                res.set_content_provider(size, "application/octet-stream",
                                         [this, size, cutAt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                             if (offset >= cutAt) return false;  // the connection drops
                                             // Stops exactly at the cut. With 300000 bytes cut at
                                             // 200000, full pieces start at 0, 65536 and 131072,
                                             // the one at 196608 has 3392 bytes, and the next call
                                             // drops the connection.
                                             const std::string chunk = Generated(offset, std::min({length, cutAt - offset, std::size_t{1} << 16}));
                                             // Out of flight before the client can have the last byte, so the count never
                                             // runs ahead of the client's.
                                             if (offset + chunk.size() == size) {
                                                 std::lock_guard lock(mutex_);
                                                 --inFlight_;
                                             }
                                             return sink.write(chunk.data(), chunk.size());
                                         });
            } else {
                res.set_content(found->second.body, "application/octet-stream");
            }
        });
        port_ = server_.Start();
    }

    std::string Remote() const { return "http://127.0.0.1:" + std::to_string(port_) + "/remote/"; }
    // Replaces the entry for a path, so a test can change an answer between two syncs. A request
    // whose If-None-Match equals notModifiedFor gets 304 in place of the body.
    void Serve(const std::string& path, std::string body, int status = 200, std::optional<std::string> notModifiedFor = {}) {
        std::lock_guard lock(mutex_);
        files_[path] = {std::move(body), status, std::move(notModifiedFor)};
    }
    std::vector<Hit> HitsOf(const std::string& path) {
        std::lock_guard lock(mutex_);
        std::vector<Hit> out;
        for (const Hit& h : hits_)
            if (h.path == path) out.push_back(h);
        // A copy, so the caller can look through it without the lock.
        return out;
    }
    std::size_t TotalHits() {
        std::lock_guard lock(mutex_);
        return hits_.size();
    }
    // A body of `size` generated bytes, the connection dropped after `cutAt` of them.
    void ServeGenerated(const std::string& path, std::size_t size, std::size_t cutAt = std::string::npos) {
        std::lock_guard lock(mutex_);
        files_[path] = {{}, 200, {}, size, cutAt};
    }
    // The most generated bodies that were being sent at once.
    int MostInFlight() {
        std::lock_guard lock(mutex_);
        return mostInFlight_;
    }

private:
    // A generated size other than 0 takes precedence over body.
    struct File {
        std::string body;
        int status = 200;
        std::optional<std::string> notModifiedFor;
        std::size_t generated = 0;
        std::size_t cutAt = std::string::npos;
    };

    TestServer<> server_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, File> files_;
    std::vector<Hit> hits_;
    int inFlight_ = 0, mostInFlight_ = 0;
};

class FileSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        corekit_test::ApplyFolders();
        // The folder is named after the running test, which keeps the tests apart in the shared
        // temporary tree.
        folder = std::string("sync_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        local = corekit_test::TestFolders().persistent + "/" + folder;
        // Also clears what an earlier run of the same test in this process left, as with
        // --gtest_repeat.
        fs::remove_all(local);
        // The path as the server sees it; it has to match what Remote() and the folder name give
        // when joined.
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
        // Directory iteration has no fixed order, so the names are sorted to be comparable.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Waits for the sync to finish, so the checks that follow see its final state.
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
    // The etag is the upper-case MD5 of the manifest on disk. The body is an empty manifest on
    // purpose: if the sync used it instead of the local copy, a.txt would count as unlisted and be
    // deleted.
    server.Serve(remote + "manifest.json", ManifestOf({}), 200, Md5(manifest, true));

    const auto result = Sync();
    EXPECT_EQ(result, (FileSync::SyncResult{{local + "/a.txt", R::UpToDate}}));
    EXPECT_TRUE(FileSync::IsSyncSuccessful(result));
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"a.txt", "manifest.json"}));
    EXPECT_EQ(LocalText("manifest.json"), manifest);
    // The local hash matches, so the file is not even asked for.
    EXPECT_TRUE(server.HitsOf(remote + "a.txt").empty());
}

TEST_F(FileSyncTest, RefreshDownloadsChangedAndNewFiles) {
    Local("a.txt", "old a");
    server.Serve(remote + "manifest.json", ManifestOf({{"a.txt", Md5("new a")}, {"sub\\\\b.txt", Md5("b")}}));
    server.Serve(remote + "a.txt", "new a");
    // The request keeps the backslash of the manifest, while the local file goes into a real
    // subfolder, sub/b.txt.
    server.Serve(remote + "sub\\b.txt", "b");

    // Refresh returns just the paths it downloaded; SyncFileWithServer reports a result for each
    // listed file.
    const auto downloaded = FileSync::Refresh(server.Remote(), folder).Get();
    EXPECT_EQ(downloaded, (std::vector<std::string>{local + "/a.txt", local + "/sub/b.txt"}));
    EXPECT_EQ(LocalText("a.txt"), "new a");
    EXPECT_EQ(LocalText("sub/b.txt"), "b");
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"a.txt", "manifest.json", "sub/b.txt"}));

    EXPECT_EQ(server.HitsOf(remote + "manifest.json").size(), 1u);
    ASSERT_EQ(server.HitsOf(remote + "a.txt").size(), 1u);
    // The etag belongs to the manifest; a changed file is fetched without a condition even though
    // an older copy exists.
    EXPECT_FALSE(server.HitsOf(remote + "a.txt")[0].etag.has_value());

    // A second sync finds everything current and deletes nothing.
    EXPECT_TRUE(FileSync::Refresh(server.Remote(), folder).Get().empty());
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"a.txt", "manifest.json", "sub/b.txt"}));
}

// Three ways to fail: an error status, a full body with the wrong hash, and a connection that
// drops. In each the old file must stay as it was, so new content may replace it only after its
// hash has been checked.
TEST_F(FileSyncTest, AFailedOrCorruptDownloadKeepsTheOldFile) {
    Local("fails.txt", "old 1");
    Local("corrupt.txt", "old 2");
    server.Serve(remote + "manifest.json",
                 ManifestOf({{"fails.txt", Md5("new 1")}, {"corrupt.txt", Md5("new 2")}, {"cut.bin", GeneratedMd5(300000)}}));
    server.Serve(remote + "fails.txt", "", 500);
    server.Serve(remote + "corrupt.txt", "tampered");
    server.ServeGenerated(remote + "cut.bin", 300000, 200000);

    const auto result = Sync();
    EXPECT_EQ(result, (FileSync::SyncResult{{local + "/corrupt.txt", R::DownloadFailed},
                                            {local + "/cut.bin", R::DownloadFailed},
                                            {local + "/fails.txt", R::DownloadFailed}}));
    EXPECT_FALSE(FileSync::IsSyncSuccessful(result));
    // An error status or a broken connection is tried a second time. A complete body with the
    // wrong hash is not, so corrupt.txt has a single request.
    EXPECT_EQ(server.HitsOf(remote + "fails.txt").size(), 2u);
    EXPECT_EQ(server.HitsOf(remote + "cut.bin").size(), 2u);
    EXPECT_EQ(server.HitsOf(remote + "corrupt.txt").size(), 1u);
    EXPECT_EQ(LocalText("fails.txt"), "old 1");
    EXPECT_EQ(LocalText("corrupt.txt"), "old 2");
    // No temporary file is left behind, whichever way the download failed.
    EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"corrupt.txt", "fails.txt", "manifest.json"}));
}

// Tries to leave the folder with "..", with "..\" and with an absolute path. Each is reported as
// failed without a request, and the valid entry beside them is still synced.
TEST_F(FileSyncTest, PathsOutsideTheFolderAreRefused) {
    const std::string outside = corekit_test::TestFolders().root + "/outside.txt";
    server.Serve(remote + "manifest.json",
                 ManifestOf({{"../evil.txt", Md5("x")}, {"..\\\\evil2.txt", Md5("x")}, {outside, Md5("x")}, {"ok.txt", Md5("ok")}}));
    server.Serve(remote + "ok.txt", "ok");

    const auto result = Sync();
    // Refused entries stay in the result, so IsSyncSuccessful can see them.
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result.at(local + "/ok.txt"), R::Downloaded);
    EXPECT_EQ(std::count_if(result.begin(), result.end(), [](const auto& r) { return r.second == R::DownloadFailed; }), 3);
    EXPECT_EQ(server.TotalHits(), 2u) << "only the manifest and ok.txt were fetched";
    EXPECT_FALSE(fs::exists(corekit_test::TestFolders().persistent + "/evil.txt"));
    EXPECT_FALSE(fs::exists(corekit_test::TestFolders().persistent + "/evil2.txt"));
    EXPECT_FALSE(fs::exists(outside));
}

// A link inside the folder can lead out of it although the listed path looks harmless. The folders
// on the way are therefore checked too, at the first level (linkdir) and deeper down (real/deep).
TEST_F(FileSyncTest, NothingIsWrittenThroughALinkInTheFolder) {
    const std::string outside = corekit_test::TestFolders().root + "/outside_" + folder;
    fs::remove_all(outside);
    fs::create_directories(outside + "/sub");
    corekit_test::WriteAll(outside + "/target.txt", "secret");
    fs::create_directories(local + "/real");
    fs::create_directory_symlink(outside, local + "/linkdir");
    fs::create_directory_symlink(outside, local + "/real/deep");
    fs::create_symlink(outside + "/target.txt", local + "/file.txt");
    server.Serve(remote + "manifest.json", ManifestOf({{"linkdir/x.txt", Md5("x")},
                                                       {"linkdir/sub/y.txt", Md5("y")},
                                                       {"real/deep/z.txt", Md5("z")},
                                                       {"file.txt", Md5("f")},
                                                       {"ok.txt", Md5("ok")}}));
    // These files do exist on the server, so a failed result comes from the refusal and not from a
    // 404.
    for (const std::string name : {"linkdir/x.txt", "linkdir/sub/y.txt", "real/deep/z.txt"}) server.Serve(remote + name, name);
    server.Serve(remote + "file.txt", "f");
    server.Serve(remote + "ok.txt", "ok");

    const auto result = Sync();
    EXPECT_EQ(result, (FileSync::SyncResult{{local + "/file.txt", R::Downloaded},
                                            {local + "/linkdir/sub/y.txt", R::DownloadFailed},
                                            {local + "/linkdir/x.txt", R::DownloadFailed},
                                            {local + "/ok.txt", R::Downloaded},
                                            {local + "/real/deep/z.txt", R::DownloadFailed}}));
    // The three requests are the manifest, file.txt and ok.txt.
    EXPECT_EQ(server.TotalHits(), 3u) << "nothing is fetched for a file behind a folder link";
    // A link as the file itself is replaced by the file, never written through.
    EXPECT_FALSE(fs::is_symlink(local + "/file.txt"));
    EXPECT_EQ(LocalText("file.txt"), "f");
    EXPECT_EQ(corekit_test::ReadAll(outside + "/target.txt"), "secret");
    std::vector<std::string> outsideFiles;
    for (const auto& item : fs::recursive_directory_iterator(outside)) outsideFiles.push_back(fs::relative(item.path(), outside).string());
    std::sort(outsideFiles.begin(), outsideFiles.end());
    // Nothing was added or deleted behind the links, so the removal of unlisted files does not
    // follow them either.
    EXPECT_EQ(outsideFiles, (std::vector<std::string>{"sub", "target.txt"}));
    // This folder lies beside the synced one, where SetUp does not clear it.
    fs::remove_all(outside);
}

// Names of the form ".data.part-1-0" are kept for temporary files, and a manifest entry with such
// a name is refused. An ordinary name close to another one, like data_2 beside data, must sync on
// its own, whether it is current (first round) or changes together with it (second round).
TEST_F(FileSyncTest, AFileNamedLikeAnotherFilesTemporarySyncsRight) {
    // "data_2" is current and "data" is not; then both change.
    const std::vector<std::pair<std::string, std::string>> rounds = {{"one", "two"}, {"new one", "new two"}};
    Local("data", "old one");
    Local("data_2", "two");
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        const auto& [one, two] = rounds[round];
        SCOPED_TRACE(one);
        server.Serve(remote + "manifest.json",
                     ManifestOf({{"data", Md5(one)}, {"data_2", Md5(two)}, {".data.part-1-0", Md5("t")}}));
        server.Serve(remote + "data", one);
        server.Serve(remote + "data_2", two);
        server.Serve(remote + ".data.part-1-0", "t");

        const auto result = Sync();
        EXPECT_EQ(result, (FileSync::SyncResult{{local + "/.data.part-1-0", R::DownloadFailed},
                                                {local + "/data", R::Downloaded},
                                                {local + "/data_2", round == 0 ? R::UpToDate : R::Downloaded}}));
        EXPECT_EQ(LocalText("data"), one);
        EXPECT_EQ(LocalText("data_2"), two);
        EXPECT_EQ(LocalFiles(), (std::vector<std::string>{"data", "data_2", "manifest.json"}));
    }
    EXPECT_TRUE(server.HitsOf(remote + ".data.part-1-0").empty()) << "a temporary's name is never a listed file";
}

TEST_F(FileSyncTest, FilesPastTheTransportBufferSyncAFewAtATime) {
    // The large file is 67112961 bytes; the extra 4097 make it end in the middle of a block, so a
    // lost tail would show. The two smaller ones give the limit of two something to hold back.
    const std::vector<std::pair<std::string, std::size_t>> sizes = {
        {"large.bin", (std::size_t{64} << 20) + 4097}, {"mid1.bin", 4u << 20}, {"mid2.bin", 4u << 20}};
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& [name, size] : sizes) {
        listed.emplace_back(name, GeneratedMd5(size));
        server.ServeGenerated(remote + name, size);
    }
    server.Serve(remote + "manifest.json", ManifestOf(listed));
    FileSync::SetMaxParallelDownloads(2);

    const auto result = Sync();
    // The limit applies to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early and pass the 2 on to later tests.
    FileSync::SetMaxParallelDownloads(FileSync::kDefaultMaxParallelDownloads);
    ASSERT_EQ(result.size(), listed.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i].first);
        EXPECT_EQ(result.at(local + "/" + sizes[i].first), R::Downloaded);
        EXPECT_EQ(fs::file_size(local + "/" + sizes[i].first), sizes[i].second);
        // The size alone would not show blocks in the wrong order; the hash does.
        EXPECT_EQ(FileMd5(local + "/" + sizes[i].first), listed[i].second);
    }
    // An upper bound, not an exact count: how many downloads overlap depends on timing.
    EXPECT_LE(server.MostInFlight(), 2);
    EXPECT_THROW(FileSync::SetMaxParallelDownloads(0), std::out_of_range);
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
    // The manifest gets three tries, one more than a file.
    EXPECT_EQ(server.HitsOf(remote + "manifest.json").size(), 3u);
    EXPECT_TRUE(log.Contains("[FileSync]Sync done"));

    server.Serve(remote + "manifest.json", "{ not json");
    // An empty result does not count as success, so callers can tell a failed manifest from a good
    // sync.
    EXPECT_FALSE(FileSync::IsSyncSuccessful(Sync()));
    EXPECT_TRUE(log.Contains("[FileSync]Failed parsing manifest"));
    // The one exception comes from the parser; the status 500 before it did not log at that level.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
}

TEST(FileSyncCombineTest, JoinsWithOneSlash) {
    // Slashes are dropped just at the joint. Those inside a part, like the two after "http:",
    // stay.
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
        // Zeroed, so the port is 0 and the system picks a free one; getsockname below reads back
        // which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 1);
        socklen_t length = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        // Started last, once the socket is listening. A client that connects before the thread
        // reaches accept waits in the backlog.
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneExchangeServer() {
        // Ends an accept that is still waiting, so join returns even if no client came. The
        // descriptor is closed after the join, since its number could otherwise be reused while
        // the thread still works with it.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/upload"; }
    std::string Header(const std::string& name) const {
        // The leading line break ties the name to the start of a line. The match is
        // case-sensitive, and a header that is not there gives an empty text.
        const std::string key = "\r\n" + name + ": ";
        const auto at = head_.find(key);
        if (at == std::string::npos) return {};
        const auto start = at + key.size();
        // head_ ends without a line break, so for the last header find gives npos; the count is
        // then huge and substr simply runs to the end.
        return head_.substr(start, head_.find("\r\n", start) - start);
    }
    // Head and body are stored before the reply goes out, so both are complete once the client has
    // its answer.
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
            // Searched again after each read, because the blank line may be split between two of
            // them. If it starts at 200 and Content-Length is 250, the request is complete at 200
            // + 4 + 250 = 454 bytes. The request must carry that header.
            if (end == std::string::npos && (end = data.find("\r\n\r\n")) != std::string::npos) {
                head_ = data.substr(0, end);
                need = end + 4 + std::stoul(Header("Content-Length"));
            }
            // Checked before the next recv: the client keeps the connection open while it waits
            // for the reply, so one more read would block for good.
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
    // The length is given because the text contains a NUL, at which a plain C string would end.
    // The "\r\n--" inside resembles the start of a boundary, so it also shows that the content is
    // sent unchanged.
    const std::string bytes("bin\0\r\n--data", 12);
    // On Linux the backslash is an ordinary character in a file name, so the second file really is
    // called win\report.bin. The upload must still send just the part after it as the name.
    for (const std::string name : {"report.bin", "win\\report.bin"}) {
        SCOPED_TRACE(name);
        corekit_test::WriteAll(dir + "/" + name, bytes);
        std::string reply;
        std::string head, body, type;
        {
            OneExchangeServer server("stored");
            reply = HttpUpload::Upload(server.Url(), dir + "/" + name);
            // Copied out before the server goes at the end of the block.
            head = server.Head();
            body = server.Body();
            type = server.Header("Content-Type");
        }
        EXPECT_EQ(reply, "stored");
        EXPECT_TRUE(head.starts_with("POST /upload HTTP/1.1")) << head;
        const std::string prefix = "multipart/form-data;charset=utf-8;boundary=";
        ASSERT_TRUE(type.starts_with(prefix)) << type;
        // The boundary differs between uploads, so it is taken from the header, and the body must
        // use the same one.
        const std::string boundary = type.substr(prefix.size());
        EXPECT_TRUE(!boundary.empty() && boundary.find_first_not_of("0123456789ABCDEF") == std::string::npos) << boundary;
        // Compared as a whole, so the line break before the first boundary, the missing spaces
        // after the colons and the closing "--" are all fixed.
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
    // An error status must not come back as an ordinary reply text; it arrives as an exception.
    EXPECT_THROW(HttpUpload::Upload("http://127.0.0.1:" + std::to_string(port) + "/upload", path), platform::HttpRequestException);
    // For a file that does not exist, the test asks for some standard exception and leaves its
    // type open.
    EXPECT_THROW(HttpUpload::Upload("http://127.0.0.1:" + std::to_string(port) + "/upload", path + ".missing"), std::exception);
}

}  // namespace
