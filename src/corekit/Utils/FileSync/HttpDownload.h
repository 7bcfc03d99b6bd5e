#pragma once

// One file fetched by GET into a local path, with retries. The file is replaced whole (written to
// a temporary name beside it, synced, renamed), so a cut download never leaves a half file.

#include <string>

#include "task/Task.h"

namespace CoreKit::Util {

class HttpDownload {
public:
    // Bodies past this size are refused.
    static constexpr std::size_t kMaxBodyBytes = 512u * 1024 * 1024;

    // Up to `retry` attempts (at least one), back to back; true once one succeeded. With
    // `checkEtag`, If-None-Match carries the local file's MD5 and a 304 counts as success with the
    // local copy left as it is.
    static platform::Task<bool> Download(std::string url, std::string localfile, bool checkEtag, int retry);

private:
    static platform::Task<bool> Download(std::string url, std::string localfile, bool checkEtag);
};

// Writes `data` to `path` through a temporary file in the same folder, synced before and after
// the rename. Throws std::filesystem::filesystem_error.
void ReplaceFileContents(const std::string& path, std::string_view data);

}  // namespace CoreKit::Util
