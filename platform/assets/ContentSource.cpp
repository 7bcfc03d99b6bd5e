/*
 * Reads files below a root folder, either whole or as a stream of pieces. Both reads move to the
 * thread pool first, then resolve the path, so a bad path faults the task rather than throwing at
 * the call. Streaming hands pieces to the sink in file order and can pace them on the process
 * clock. Any failure to open or read becomes an AssetOperationException.
 */
#include "assets/ContentSource.h"

#include <fstream>
#include <memory>
#include <vector>

#include "assets/AssetOperation.h"
#include "task/VirtualClock.h"

namespace platform {

FolderContentSource::FolderContentSource(std::filesystem::path root) : FolderContentSource(std::move(root), Options{}) {}

FolderContentSource::FolderContentSource(std::filesystem::path root, Options options)
    : root_(std::move(root)), options_(options) {
    // A zero-sized buffer would read nothing, and the stream would end at once as if the file were
    // empty.
    if (options_.chunkSize == 0) options_.chunkSize = 64 * 1024;
}

void ContentSource::CheckRelativePath(std::string_view relativePath) {
    std::filesystem::path relative(relativePath);
    bool bad = relative.is_absolute() || relative.empty();
    // Compares whole path parts: "a..b" passes, while "a/../b" is refused even though it stays
    // inside the root.
    for (const auto& part : relative) bad = bad || part == "..";
    if (bad) throw AssetOperationException("Bad content path '" + std::string(relativePath) + "'");
}

std::filesystem::path FolderContentSource::Resolve(std::string_view relativePath) const {
    CheckRelativePath(relativePath);
    // Joining an absolute path would discard root_, so the check has to come first.
    return root_ / std::filesystem::path(relativePath);
}

Task<std::string> FolderContentSource::ReadAsync(std::string relativePath) {
    co_await OnThreadPool();
    auto path = Resolve(relativePath);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetOperationException("Cannot read '" + relativePath + "' from " + root_.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AssetOperationException("Cannot read '" + relativePath + "' from " + root_.string());
    co_return bytes;
}

Task<void> FolderContentSource::StreamAsync(std::string relativePath, Sink sink) {
    co_await OnThreadPool();
    auto path = Resolve(relativePath);
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) throw AssetOperationException("Cannot read '" + relativePath + "' from " + root_.string());
    std::vector<char> buffer(options_.chunkSize);
    const double started = VirtualClock::Instance().NowSeconds();
    std::int64_t sent = 0;
    while (true) {
        in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto got = in->gcount();
        if (in->bad()) throw AssetOperationException("Cannot read '" + relativePath + "' from " + root_.string());
        if (got <= 0) break;
        // A refusal ends the task normally, so the caller must remember that its sink stopped
        // early.
        if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) break;
        sent += got;
        if (options_.bytesPerSecond > 0) {
            // Wait until the bytes sent so far would have taken their time at the given rate.
            double due = started + static_cast<double>(sent) / static_cast<double>(options_.bytesPerSecond);
            // At 65536 bytes per second, one 65536-byte piece is due 1.0 s after the start; if
            // 0.25 s have passed, this waits 750 ms.
            auto waitMs = static_cast<std::int64_t>((due - VirtualClock::Instance().NowSeconds()) * 1000.0);
            if (waitMs > 0) {
                Task<void> wait = Delay(waitMs);
                co_await wait;
                co_await OnThreadPool();
            }
        }
        // A short last read sets eof; a file that is an exact multiple of the chunk ends through
        // the empty read above.
        if (in->eof()) break;
    }
}

}  // namespace platform
