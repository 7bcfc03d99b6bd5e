#pragma once

// Files that must survive a power cut whole: written beside the target, flushed to the disk,
// renamed over it, and the folder flushed so the rename itself is kept. For a file written
// from one buffer, ReplaceFile (files/StoredFile.h) does it in one call.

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

// Renames `from` over `to` and flushes the folder of `to`.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
