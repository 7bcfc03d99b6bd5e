/*
 * Replaces, sets aside and locks files through POSIX calls. Both ReplaceFile and MoveAside finish
 * with SyncFolder, so that their renames reach the disk as well. FileLock is independent of them:
 * neither takes a lock, so callers that need exclusion hold one around the calls.
 */
#include "files/StoredFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// UTC, so the stamp doesn't jump with daylight saving. It is only accurate to the second, and
// MoveAside deals with repeats.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

}  // namespace

// If 6 of 10 bytes are accepted, the next call starts at offset 6 with 4 left. An interrupted call
// is repeated, and size 0 succeeds without a call.
bool WriteFully(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void ReplaceFile(const fs::path& file, std::string_view bytes) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    static std::atomic<unsigned> serial{0};
    // A name of this process alone; one left by a killed process of the same id is skipped.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = file;
        // The suffix keeps the temporary file in the target's folder, because rename can't cross
        // file systems.
        temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) Fail("cannot write file", file, errno);
    }
    const bool ok = WriteFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // The rename is tried only after a full write and flush, so an earlier failure leaves the old
    // file untouched.
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        // Picks the error of the step that failed: the rename's if writing went well, otherwise
        // the saved one.
        const int renameError = ok ? errno : error;
        ::unlink(temp.c_str());
        Fail("cannot write file", file, renameError);
    }
    SyncFolder(file.parent_path());
}

fs::path MoveAside(const fs::path& file, std::string_view reason, std::initializer_list<std::string_view> companionSuffixes) {
    const std::string base = file.string() + "." + std::string(reason) + "-" + Stamp();
    fs::path aside = base;
    std::error_code ec;
    // A second move within the same second gets "-1" appended, the next "-2".
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
    // The main file goes first: if it can't be moved, the companions stay beside it.
    if (::rename(file.c_str(), aside.c_str()) != 0) Fail("cannot move aside", file, errno);
    for (const auto suffix : companionSuffixes) {
        const std::string from = file.string() + std::string(suffix);
        const std::string to = aside.string() + std::string(suffix);
        ::rename(from.c_str(), to.c_str());  // a missing companion is fine
    }
    SyncFolder(file.parent_path());
    return aside;
}

FileLock::FileLock(const fs::path& file) {
    // Opened without truncation, so existing contents survive locking.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // Waits until the current holder lets go. The lock belongs to this particular open, so a
    // second FileLock on the same file blocks even within one process, and a thread that already
    // holds one would wait for itself.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            // Marks the object as holding nothing, so the destructor doesn't close the descriptor
            // again.
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
