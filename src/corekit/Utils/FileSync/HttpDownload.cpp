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
#include "files/StoredFile.h"
#include "net/HttpClient.h"
#include "net/SocketsHttpHandler.h"

namespace CoreKit::Util {

namespace fs = std::filesystem;

void ReplaceFileContents(const std::string& path, std::string_view data) { platform::ReplaceFile(path, data); }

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
