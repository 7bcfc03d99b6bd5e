#include "files/DurableFile.h"

#include "files/StoredFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

[[noreturn]] void Fail(const char* what, const fs::path& path, int error) {
    throw std::runtime_error(std::string("Cannot ") + what + " " + path.string() + ": " + std::strerror(error));
}

// Unique within the process; another process writing the same target picks its own pid.
fs::path TempBeside(const fs::path& target) {
    static std::atomic<unsigned long> counter{0};
    fs::path temp = target;
    temp += ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return temp;
}

}  // namespace

DurableFile::DurableFile(fs::path target) : target_(std::move(target)), temp_(TempBeside(target_)) {
    std::error_code ec;
    if (target_.has_parent_path()) fs::create_directories(target_.parent_path(), ec);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) Fail("create", temp_, errno);
}

DurableFile::~DurableFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

void DurableFile::Write(std::string_view bytes) {
    if (!WriteFully(fd_, bytes.data(), bytes.size())) Fail("write", target_, errno ? errno : EIO);
}

void DurableFile::Commit() {
    if (::fsync(fd_) != 0) Fail("write", target_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("write", target_, errno);
    RenameDurably(temp_, target_);
    temp_.clear();
}

void RenameDurably(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail("write", to, errno);
    SyncFolder(to.has_parent_path() ? to.parent_path() : fs::path("."));
}

}  // namespace platform
