/*
 * Posts one local file to a URL as a multipart form and returns the reply body as text. The file
 * is read whole into memory and wrapped between boundary lines, and the same boundary string goes
 * into the Content-Type header so that the server can find the part. The call blocks until the
 * reply has arrived, and a failure surfaces as an exception.
 */
#include "corekit/Utils/FileSync/HttpUpload.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "net/HttpClient.h"
#include "net/SocketsHttpHandler.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

// Local time in 100 ns ticks since 0001-01-01, in upper-case hexadecimal.
std::string TicksBoundary() {
    constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100;
    // tm_gmtoff is the local offset from UTC in seconds, and a second has 10,000,000 ticks: one
    // hour east adds 36,000,000,000.
    const std::int64_t ticks = kTicksAtUnixEpoch + sinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * 10'000'000;
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(ticks));
    return text;
}

std::string_view BaseName(std::string_view path) {
    // Accepts both separators whatever the platform; a path that ends in one yields an empty name.
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string Body(std::string_view boundary, std::string_view fileName, std::string_view bytes) {
    std::string body;
    // The fixed text comes to 110 bytes, so 128 covers it and the appends need no reallocation.
    body.reserve(bytes.size() + fileName.size() + 2 * boundary.size() + 128);
    body.append("\r\n--").append(boundary).append("\r\n");
    body.append("Content-Disposition:form-data;name=\"file\";filename=\"").append(fileName).append("\"\r\n");
    body.append("Content-Type:application/octet-stream\r\n\r\n");
    body.append(bytes);
    // The leading CRLF belongs to the delimiter, not to the file's bytes; the "--" after the
    // boundary marks the end of the whole form.
    body.append("\r\n--").append(boundary).append("--\r\n");
    return body;
}

}  // namespace

std::string HttpUpload::Upload(std::string_view url, std::string_view path) {
    const std::string boundary = TicksBoundary();
    const platform::Bytes file = FileUtil::ReadByte(path);
    const std::string fileName = platform::FromUtf16(platform::ToUtf16(BaseName(path)));
    auto content = std::make_shared<platform::ByteArrayContent>(
        Body(boundary, fileName, std::string_view(reinterpret_cast<const char*>(file.data()), file.size())));
    content->Headers().TryAddWithoutValidation("Content-Type", "multipart/form-data;charset=utf-8;boundary=" + boundary);
    auto request = std::make_shared<platform::HttpRequestMessage>("POST", url);
    request->SetContent(std::move(content));

    // A client of its own: no cookies from earlier requests.
    platform::HttpClient client(std::make_shared<platform::HttpClientHandler>());
    // Get waits for the task, so the calling thread is held for the whole upload.
    const auto response = client.SendAsync(std::move(request)).Get();
    response->EnsureSuccessStatusCode();
    const std::string& reply = response->Content()->Buffer();
    if (reply.size() > kMaxReplyBytes) throw std::runtime_error("The upload reply is larger than allowed.");
    return platform::FromUtf16(platform::ToUtf16(reply));
}

}  // namespace CoreKit::Util
