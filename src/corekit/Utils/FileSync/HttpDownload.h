#pragma once

// One file fetched by GET into a local path, with retries. The body goes to a temporary file beside
// the target as it arrives, and replaces the target whole once complete (synced, renamed), so a cut
// download never leaves a half file and a large one never sits in memory.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "files/DurableFile.h"
#include "task/Task.h"

namespace CoreKit::Util {

class HttpDownload {
public:
    // Bodies past this size (decoded) are refused.
    static constexpr std::size_t kMaxBodyBytes = 512u * 1024 * 1024;

    // Up to `retry` attempts (at least one), back to back; true once one succeeded. With
    // `checkEtag`, If-None-Match carries the local file's MD5 and a 304 counts as success with the
    // local copy left as it is.
    static platform::Task<bool> Download(std::string url, std::string localfile, bool checkEtag, int retry);

    // A body received whole into a temporary file, not yet in place.
    struct Received {
        std::shared_ptr<platform::DurableFile> file;  // Commit puts it in place; dropped, it is removed
        std::string md5;                              // of the body, lower-case hexadecimal
    };
    // As Download, into the file `name` of `folder`, left for the caller to check and commit; nullopt
    // when every attempt failed.
    static platform::Task<std::optional<Received>> Fetch(std::string url, std::shared_ptr<const platform::FolderHandle> folder,
                                                         std::string name, int retry);

private:
    static platform::Task<bool> Download(std::string url, std::string localfile, bool checkEtag);
};

}  // namespace CoreKit::Util
