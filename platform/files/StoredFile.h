#pragma once

// Helpers for stored files that must survive a kill mid-write, a damaged copy and a second process
// starting at the same moment.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace platform {

// Replaces `file` whole with `bytes`: written to a temporary file beside it, flushed to disk, renamed
// over the old one and the folder flushed, so a kill leaves either the old or the new file, never a
// part. Missing parent folders are made. Throws std::filesystem::filesystem_error.
void ReplaceFile(const std::filesystem::path& file, std::string_view bytes);

// Writes all `size` bytes to `fd`, retrying short writes; false on an error (errno tells).
bool WriteFully(int fd, const void* data, std::size_t size);

// Flushes a folder's entries (a rename or a link made in it) to disk; best effort.
void SyncFolder(const std::filesystem::path& folder);

// Renames `file` to "<file>.<reason>-YYYYMMDD-HHMMSS" (a number added when that is taken), and each
// existing "<file><suffix>" to "<new name><suffix>". Returns the new name. Throws
// std::filesystem::filesystem_error when `file` cannot be moved.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string_view reason,
                                std::initializer_list<std::string_view> companionSuffixes = {});

// An exclusive lock between processes on `file` (made when missing), held while the object lives.
// Where the file cannot be made (a read-only folder) nothing is locked: nothing there can change.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace platform
