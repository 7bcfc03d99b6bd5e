#pragma once

// Where new content comes from: the catalogues ("catalogs/<id>.json") and bundles
// ("bundles/<name>") of a published content folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "task/Task.h"

namespace platform {

class ContentSource {
public:
    virtual ~ContentSource() = default;

    // A whole file; faults (AssetOperationException) when it cannot be read.
    virtual Task<std::string> ReadAsync(std::string relativePath) = 0;
    // A file in pieces, handed to `sink` one after another (not necessarily on one thread). The
    // sink answers false to stop the stream there: the reader bounds what it takes.
    using Sink = std::function<bool(std::string_view)>;
    virtual Task<void> StreamAsync(std::string relativePath, Sink sink) = 0;
    // For messages: the folder or address.
    virtual std::string Describe() const = 0;

protected:
    // The paths come from catalogue names, but never let one leave the content folder: throws
    // AssetOperationException for an absolute path or one with a ".." part.
    static void CheckRelativePath(std::string_view relativePath);
};

// A content folder on this machine. A rate limit on the process clock stands in for a slow network.
class FolderContentSource final : public ContentSource {
public:
    struct Options {
        std::int64_t bytesPerSecond = 0;  // 0: as fast as the disk
        std::size_t chunkSize = 64 * 1024;
    };

    explicit FolderContentSource(std::filesystem::path root);
    FolderContentSource(std::filesystem::path root, Options options);

    Task<std::string> ReadAsync(std::string relativePath) override;
    Task<void> StreamAsync(std::string relativePath, Sink sink) override;
    std::string Describe() const override { return root_.string(); }

private:
    std::filesystem::path Resolve(std::string_view relativePath) const;

    std::filesystem::path root_;
    Options options_;
};

}  // namespace platform
