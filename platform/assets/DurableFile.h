#pragma once

// Files that must survive a power cut whole: written beside the target, flushed to the disk,
// renamed over it, and the folder flushed so the rename itself is kept.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace platform {

// A file being written to a temporary name until Commit renames it into place. Destroyed
// without a commit, it removes the temporary file. Throws std::runtime_error naming the file
// when a step fails.
class DurableFile {
public:
    explicit DurableFile(std::filesystem::path target);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    void Write(std::string_view bytes);
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

// The whole of `bytes` at `path`, durably.
void WriteFileDurably(const std::filesystem::path& path, std::string_view bytes);
// Renames `from` over `to` and flushes the folder of `to`.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);
// Flushes a folder's entries (a rename or a removal in it).
void SyncFolder(const std::filesystem::path& folder);

}  // namespace platform
