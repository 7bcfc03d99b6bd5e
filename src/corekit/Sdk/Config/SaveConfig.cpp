#include "corekit/Sdk/Config/SaveConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "corekit/Utils/CommonUtils/EncryptHandler.h"

namespace CoreKit::Config {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void ReplaceWhole(const fs::path& path, std::string_view data) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) Fail("cannot create a temporary file beside", path, errno);
    // mkstemp makes the file private; the packaged file is read by the packaging steps.
    const bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(temp.c_str());
        Fail("cannot write", path, error ? error : EIO);
    }
    // The rename is durable once the folder is synced; a failure here leaves a complete file.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

void WriteEncryptedConfig(std::string_view json, std::string_view filePath, std::string_view keyText) {
    ReplaceWhole(fs::path(filePath), Util::EncryptHandler::Encrypt(json, keyText));
}

}  // namespace CoreKit::Config
