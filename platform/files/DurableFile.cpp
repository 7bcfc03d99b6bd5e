/*
 * Writes a file under a hidden temporary name and moves it into place once its bytes are flushed,
 * working relative to an open folder descriptor. Both DurableFile constructors end in Open, which
 * creates the temporary file; Write appends to it and Commit, called once and last, flushes,
 * closes and renames it. The members fd_ and temp_ record what is still to be cleaned up, so each
 * is cleared when its step is over and the destructor acts only on what remains.
 */
#include "files/DurableFile.h"

#include "files/StoredFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::string_view kPartMark = ".part-";

// Takes the error code as a parameter because building the message may itself change errno.
[[noreturn]] void Fail(const char* what, const fs::path& path, int error) {
    throw std::runtime_error(std::string("Cannot ") + what + " " + path.string() + ": " + std::strerror(error));
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// An empty path means the current folder: the parent path of a bare name such as "save.dat" is
// empty.
FolderHandle::FolderHandle(const fs::path& folder) : path_(folder.empty() ? fs::path(".") : folder) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) Fail("open folder", path_, errno);
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// Walks down one folder at a time, opening each relative to the descriptor of the one before. For
// "a/b", a is opened under root and b under a's descriptor, so renaming a meanwhile doesn't
// redirect the walk.
std::shared_ptr<const FolderHandle> FolderHandle::OpenBelow(const fs::path& root, const fs::path& relative) {
    if (relative.has_root_path()) return nullptr;
    std::error_code ec;
    // The error is ignored here because opening root on the next line throws if the folder isn't
    // there.
    fs::create_directories(root, ec);
    auto folder = std::make_shared<const FolderHandle>(root);
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return nullptr;
        const fs::path path = folder->path_ / part;
        int fd = ::openat(folder->fd_, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // Made here, or by another writer meanwhile: opened without following a link either way.
            if (::mkdirat(folder->fd_, part.c_str(), 0755) != 0 && errno != EEXIST) Fail("make folder", path, errno);
            fd = ::openat(folder->fd_, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // With these open flags a link or a plain file shows up as one of these two errors, which
        // means refusal rather than failure.
        if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) return nullptr;
        if (fd < 0) Fail("open folder", path, errno);
        // The child is already open, so the parent's handle can be released. The constructor is
        // private, which rules out make_shared.
        folder.reset(new FolderHandle(fd, path));
    }
    return folder;
}

DurableFile::DurableFile(fs::path target) : name_(target.filename().string()) {
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    folder_ = std::make_shared<const FolderHandle>(target.parent_path());
    Open();
}

DurableFile::DurableFile(std::shared_ptr<const FolderHandle> folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {
    Open();
}

// Hidden, and unique: within the process by the serial, among processes by the process id. A
// leftover of a killed process of the same id is skipped.
void DurableFile::Open() {
    // Shared by all instances and atomic, so threads writing the same target get different names.
    static std::atomic<unsigned long> counter{0};
    const std::string prefix = "." + name_ + std::string(kPartMark) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temp_ = prefix + std::to_string(counter.fetch_add(1));
        fd_ = ::openat(folder_->Fd(), temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Only a taken name is retried, with a new serial each time, and the 101st collision is
        // reported as an error.
        if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
            const int error = errno;
            const fs::path path = folder_->Path() / temp_;
            temp_.clear();
            Fail("create", path, error);
        }
    }
}

// The folder descriptor is still open here, since members are destroyed after this body, so the
// temporary file can be removed through it.
DurableFile::~DurableFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlinkat(folder_->Fd(), temp_.c_str(), 0);
}

void DurableFile::Write(std::string_view bytes) {
    // A write that accepts 0 bytes also counts as failure but sets no errno, so EIO is reported if
    // errno is 0.
    if (!WriteFully(fd_, bytes.data(), bytes.size())) Fail("write", folder_->Path() / name_, errno ? errno : EIO);
}

void DurableFile::Commit() {
    const fs::path target = folder_->Path() / name_;
    // The contents must reach the disk before the rename, or a power cut could leave the final
    // name on incomplete data.
    if (::fsync(fd_) != 0) Fail("write", target, errno);
    const int fd = fd_;
    // Cleared before the result of close is known, so the destructor can't close the same number
    // again after another open has reused it.
    fd_ = -1;
    if (::close(fd) != 0) Fail("write", target, errno);
    if (::renameat(folder_->Fd(), temp_.c_str(), folder_->Fd(), name_.c_str()) != 0) Fail("write", target, errno);
    temp_.clear();
    ::fsync(folder_->Fd());
}

// The last mark counts, so the target's own name may contain it too. ".save.part-123-4" leaves
// "123-4", digits on both sides of the dash, and matches; ".save.part-123" has no dash and
// doesn't.
bool DurableFile::IsTemporaryName(std::string_view fileName) {
    if (!fileName.starts_with('.')) return false;
    const auto mark = fileName.rfind(kPartMark);
    if (mark == std::string_view::npos) return false;
    const std::string_view tail = fileName.substr(mark + kPartMark.size());
    const auto dash = tail.find('-');
    return dash != std::string_view::npos && AllDigits(tail.substr(0, dash)) && AllDigits(tail.substr(dash + 1));
}

// Flushes only the folder, so the contents of `from` must have been flushed before. A rename
// across file systems fails and throws.
void RenameDurably(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail("write", to, errno);
    SyncFolder(to.has_parent_path() ? to.parent_path() : fs::path("."));
}

}  // namespace platform
