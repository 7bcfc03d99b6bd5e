#include "corekit/Utils/FileSync/HttpDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "engine/Debug.h"
#include "net/HttpClient.h"
#include "net/SocketsHttpHandler.h"

namespace CoreKit::Util {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::string_view data) {
    static std::atomic<unsigned long long> counter{0};
    const fs::path target(path);
    const fs::path temp = target.string() + ".part" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create file", temp, errno);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temp.c_str());
            Fail("cannot write file", temp, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Fail("cannot sync file", temp, error);
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        ::unlink(temp.c_str());
        Fail("cannot replace file", target, ec.value());
    }
    SyncFolder(target.parent_path());
}

platform::Task<bool> HttpDownload::Download(std::string url, std::string localfile, bool checkEtag, int retry) {
    const int attempts = retry < 1 ? 1 : retry;
    for (int i = 0; i < attempts; ++i) {
        auto attempt = Download(url, localfile, checkEtag);
        if (co_await attempt) co_return true;
    }
    co_return false;
}

platform::Task<bool> HttpDownload::Download(std::string url, std::string localfile, bool checkEtag) {
    std::shared_ptr<platform::HttpResponseMessage> response;
    auto handler = std::make_shared<platform::HttpClientHandler>();
    handler->SetAutomaticDecompression(platform::DecompressionMethods::GZip);
    auto client = std::make_shared<platform::HttpClient>(handler);
    try {
        const fs::path folder = fs::path(localfile).parent_path();
        if (!folder.empty()) fs::create_directories(folder);
        auto request = std::make_shared<platform::HttpRequestMessage>("GET", url);
        if (checkEtag) request->Headers().TryAddWithoutValidation("If-None-Match", FileUtil::GetMD5HashFromFile(localfile));
        auto send = client->SendAsync(std::move(request));
        response = co_await send;
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
        co_return false;
    }
    try {
        if (checkEtag && response->StatusCode() == 304) {
            engine::Debug::Log("File not changed: " + localfile);
            co_return true;
        }
        response->EnsureSuccessStatusCode();
        const std::string& body = response->Content()->Buffer();
        if (body.size() > kMaxBodyBytes) throw std::runtime_error("The download of " + url + " is larger than allowed.");
        ReplaceFileContents(localfile, body);
        co_return true;
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
        co_return false;
    }
}

}  // namespace CoreKit::Util
