#include "corekit/Utils/FileSync/FileSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/FileSync/HttpDownload.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/DurableFile.h"
#include "json/Json.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxQuoted = 128;

std::string Slashed(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The entry's path relative to the synced folder, "/"-separated and normalised; nullopt when it is
// empty, absolute, has a ".." segment or names a temporary file, so that nothing is written outside
// the folder or over a download under way.
std::optional<std::string> SafeRelative(std::string_view path) {
    const fs::path relative(Slashed(path));
    if (relative.empty() || relative.has_root_path()) return std::nullopt;
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    const fs::path normal = relative.lexically_normal();
    if (normal.empty() || normal == "." || !normal.has_filename()) return std::nullopt;
    // Such a name is a download's temporary file, which the sync replaces or removes.
    if (platform::DurableFile::IsTemporaryName(normal.filename().string())) return std::nullopt;
    return normal.generic_string();
}

// The local file of an entry. Separators are "/" throughout, so the name agrees with the keep-set
// of the deletion step on every platform.
std::string LocalName(const std::string& localRoot, const FileSync::FileEntry& entry) {
    if (auto relative = SafeRelative(entry.path)) return localRoot + "/" + *relative;
    return (fs::path(localRoot) / entry.path).string();
}

bool SameDigest(std::string_view a, std::string_view b) { return platform::EqualsIgnoreCase(a, b); }

// MD5 of the file `name` in `folder`, lower-case hexadecimal; empty when there is none or it is a
// link (which the download then replaces, never writes through).
std::string DigestAt(const platform::FolderHandle& folder, const std::string& name) {
    const int fd = ::openat(folder.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP)) return {};
    const fs::path path = folder.Path() / name;
    if (fd < 0) throw fs::filesystem_error("cannot open file", path, std::error_code(errno, std::generic_category()));
    platform::Hasher hasher(platform::DigestAlgorithm::Md5);
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw fs::filesystem_error("cannot read file", path, std::error_code(error, std::generic_category()));
        }
        if (n == 0) break;
        hasher.Update({buffer.data(), static_cast<std::size_t>(n)});
    }
    ::close(fd);
    return platform::ToHex(hasher.Finish(), false);
}

struct Check {
    std::string url;
    std::string relative;   // SafeRelative's form
    std::string localName;
    std::string md5;
};

// The entry's folder is opened from the local root without following links, and the file is written
// and renamed only through it: a link planted in the synced folder cannot lead a write outside.
platform::Task<FileSync::FileSyncResult> DownloadFileIfMD5NotMatch(std::string localRoot, Check check) {
    using R = FileSync::FileSyncResult;
    const fs::path relative(check.relative);
    std::shared_ptr<const platform::FolderHandle> folder;
    try {
        folder = platform::FolderHandle::OpenBelow(localRoot, relative.parent_path());
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
        engine::Debug::Log("[FileSync]download fail : " + check.localName);
        co_return R::DownloadFailed;
    }
    if (!folder) {
        engine::Debug::LogError("[FileSync]refused path : " + platform::Utf16Truncate(check.relative, kMaxQuoted));
        co_return R::DownloadFailed;
    }
    const std::string name = relative.filename().string();
    if (SameDigest(DigestAt(*folder, name), check.md5)) co_return R::UpToDate;
    auto fetch = HttpDownload::Fetch(check.url, folder, name, 2);
    std::optional<HttpDownload::Received> received = co_await fetch;
    if (!received) {
        engine::Debug::Log("[FileSync]download fail : " + check.localName);
        co_return R::DownloadFailed;
    }
    if (!SameDigest(received->md5, check.md5)) {
        engine::Debug::Log("[FileSync]md5 mismatch : " + check.localName);
        co_return R::DownloadFailed;
    }
    received->file->Commit();  // replaces the old file in one step
    engine::Debug::Log("[FileSync]Http Download: " + check.localName);
    co_return R::Downloaded;
}

// The checks of one sync, taken in turn by a few workers, so that only that many downloads run at once.
struct CheckQueue {
    std::string localRoot;
    std::vector<Check> checks;
    std::vector<FileSync::FileSyncResult> outcomes;  // each written by the worker that took its check
    std::atomic<std::size_t> next{0};
};

platform::Task<void> CheckWorker(std::shared_ptr<CheckQueue> queue) {
    for (std::size_t i = queue->next++; i < queue->checks.size(); i = queue->next++) {
        auto check = DownloadFileIfMD5NotMatch(queue->localRoot, queue->checks[i]);
        queue->outcomes[i] = co_await check;
    }
}

std::atomic<int> maxParallelDownloads{FileSync::kDefaultMaxParallelDownloads};

// Deletes every file below the local root that the manifest does not list ("manifest.json" stays).
void DeleteUnlisted(const std::string& localRoot, const std::set<std::string>& keep) {
    std::error_code missing;
    if (!fs::exists(localRoot, missing)) return;
    engine::Debug::Log("[FileSync]deleting existing files in [" + localRoot + "]");
    std::vector<std::string> doomed;
    for (const auto& item : fs::recursive_directory_iterator(localRoot)) {
        if (item.is_directory()) continue;
        const std::string path = item.path().lexically_normal().generic_string();
        if (path.ends_with("/manifest.json") || keep.contains(path)) continue;
        doomed.push_back(path);
    }
    for (const std::string& path : doomed) {
        engine::Debug::Log("Delete: " + path);
        fs::remove(path);
    }
    engine::Debug::Log("[FileSync]delete done");
}

}  // namespace

std::string FileSync::kClientRootDir() { return engine::Application::persistentDataPath(); }

std::string FileSync::Combine(std::string_view uri1, std::string_view uri2) {
    while (!uri1.empty() && uri1.back() == '/') uri1.remove_suffix(1);
    while (!uri2.empty() && uri2.front() == '/') uri2.remove_prefix(1);
    std::string joined(uri1);
    joined += '/';
    joined += uri2;
    return joined;
}

std::string FileSync::Combine(std::string_view uri1, std::string_view uri2, std::string_view uri3) {
    return Combine(uri1, Combine(uri2, uri3));
}

int FileSync::MaxParallelDownloads() { return maxParallelDownloads.load(); }

void FileSync::SetMaxParallelDownloads(int count) {
    if (count < 1) throw std::out_of_range("At least one download must be allowed to run.");
    maxParallelDownloads.store(count);
}

bool FileSync::IsSyncSuccessful(const SyncResult& result) {
    return !result.empty() && std::none_of(result.begin(), result.end(), [](const auto& item) {
        return item.second == FileSyncResult::DownloadFailed;
    });
}

platform::Task<FileSync::SyncResult> FileSync::SyncFileWithServer(std::string remoteUrl, std::string syncFolder) {
    const std::string localRoot = Combine(kClientRootDir(), syncFolder);
    const std::string localManifest = Combine(localRoot, kManifestFile);
    const std::string remoteRoot = Combine(remoteUrl, syncFolder);
    const std::string manifestUrl = Combine(remoteRoot, kManifestFile);
    engine::Debug::Log("[FileSync]Starting sync: " + remoteRoot + " to " + localRoot);
    SyncResult result;

    auto manifestDownload = HttpDownload::Download(manifestUrl, localManifest, true, 3);
    if (!co_await manifestDownload) {
        engine::Debug::Log("[FileSync]Sync done");
        co_return result;
    }

    Manifest manifest;
    std::exception_ptr parseError;
    try {
        manifest = platform::FromJson<Manifest>(FileUtil::ReadFile(localManifest), {.ignoreCase = true});
        if (!manifest.files) throw std::runtime_error("The manifest has no file list.");
    } catch (const std::exception&) {
        parseError = std::current_exception();
    }
    if (parseError) {
        engine::Debug::Log("[FileSync]Failed parsing manifest");
        engine::Debug::LogException(parseError);
        co_return result;
    }
    const std::vector<FileEntry>& files = *manifest.files;

    // Two entries for one file would share a temporary file: refuse the manifest before touching anything.
    std::vector<std::string> names;
    names.reserve(files.size());
    std::set<std::string> seen;
    for (const FileEntry& entry : files) {
        names.push_back(LocalName(localRoot, entry));
        if (!seen.insert(names.back()).second) {
            engine::Debug::LogError("[FileSync]Manifest lists a file twice: " + platform::Utf16Truncate(entry.path, kMaxQuoted));
            co_return result;
        }
    }

    std::set<std::string> keep;
    for (const FileEntry& entry : files)
        if (auto relative = SafeRelative(entry.path))
            keep.insert((fs::path(localRoot) / *relative).lexically_normal().generic_string());
    engine::Debug::Log("[FileSync]Syncing " + std::to_string(files.size()) + " files");
    DeleteUnlisted(localRoot, keep);

    auto queue = std::make_shared<CheckQueue>();
    queue->localRoot = localRoot;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileEntry& entry = files[i];
        auto relative = SafeRelative(entry.path);
        if (!relative) {
            engine::Debug::LogError("[FileSync]refused path : " + platform::Utf16Truncate(entry.path, kMaxQuoted));
            result.emplace(names[i], FileSyncResult::DownloadFailed);
            continue;
        }
        queue->checks.push_back({Combine(remoteRoot, entry.path), std::move(*relative), names[i], entry.md5});
    }
    queue->outcomes.resize(queue->checks.size());
    const std::size_t workerCount = std::min<std::size_t>(queue->checks.size(), static_cast<std::size_t>(MaxParallelDownloads()));
    std::vector<platform::Task<void>> workers;
    for (std::size_t i = 0; i < workerCount; ++i) workers.push_back(platform::Run([queue] { return CheckWorker(queue); }));
    auto all = platform::WhenAll(std::move(workers));
    co_await all;
    for (std::size_t i = 0; i < queue->checks.size(); ++i) result.emplace(queue->checks[i].localName, queue->outcomes[i]);
    engine::Debug::Log("[FileSync]Sync done");
    co_return result;
}

platform::Task<std::vector<std::string>> FileSync::Refresh(std::string remoteUrl, std::string syncFolder) {
    auto sync = SyncFileWithServer(std::move(remoteUrl), std::move(syncFolder));
    const SyncResult result = co_await sync;
    std::vector<std::string> downloaded;
    for (const auto& [name, outcome] : result)
        if (outcome == FileSyncResult::Downloaded) downloaded.push_back(name);
    co_return downloaded;
}

}  // namespace CoreKit::Util
