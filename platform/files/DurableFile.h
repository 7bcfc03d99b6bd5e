#pragma once

// Files that must survive a power cut whole: written beside the target, flushed to the disk,
// renamed over it, and the folder flushed so the rename itself is kept. For a file written
// from one buffer, ReplaceFile (files/StoredFile.h) does it in one call.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// An open folder. Files made through it land in that folder even when a path to it is changed
// (a parent swapped for a link) meanwhile.
class FolderHandle {
public:
    // The folder as its path names it, links followed. Throws std::runtime_error naming it.
    explicit FolderHandle(const std::filesystem::path& folder);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // `root` (made when missing, taken as it is), then each folder of `relative` below it, made when
    // missing and opened without following a link, so nothing reached through it lies outside `root`.
    // Null when one of them is a link or not a folder, or `relative` is absolute or climbs with "..".
    // Throws std::runtime_error for other failures.
    static std::shared_ptr<const FolderHandle> OpenBelow(const std::filesystem::path& root,
                                                         const std::filesystem::path& relative);

    int Fd() const { return fd_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    FolderHandle(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::filesystem::path path_;
};

// A file being written to a temporary name until Commit renames it into place. Destroyed
// without a commit, it removes the temporary file. Throws std::runtime_error naming the file
// when a step fails.
class DurableFile {
public:
    // Missing parent folders of `target` are made.
    explicit DurableFile(std::filesystem::path target);
    // The file `name` (a plain file name) in `folder`.
    DurableFile(std::shared_ptr<const FolderHandle> folder, std::string name);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    void Write(std::string_view bytes);
    void Commit();

    // Whether `fileName` has the form of the temporary names these files use, "." + name +
    // ".part-" + process + "-" + serial: a file of that name may be replaced or removed under it.
    static bool IsTemporaryName(std::string_view fileName);

private:
    void Open();

    std::shared_ptr<const FolderHandle> folder_;
    std::string name_;
    std::string temp_;
    int fd_ = -1;
};

// Renames `from` over `to` and flushes the folder of `to`.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
