#include "corekit/Utils/FileSync/FileSync.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/FileSync/HttpDownload.h"
#include "engine/Application.h"
#include "engine/Debug.h"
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
// empty, absolute or has a ".." segment, so that nothing is written outside the folder.
std::optional<std::string> SafeRelative(std::string_view path) {
    const fs::path relative(Slashed(path));
    if (relative.empty() || relative.has_root_path()) return std::nullopt;
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    const fs::path normal = relative.lexically_normal();
    if (normal.empty() || normal == "." || !normal.has_filename()) return std::nullopt;
    return normal.generic_string();
}

// The local file of an entry. Separators are "/" throughout, so the name agrees with the keep-set
// of the deletion step on every platform.
std::string LocalName(const std::string& localRoot, const FileSync::FileEntry& entry) {
    if (auto relative = SafeRelative(entry.path)) return localRoot + "/" + *relative;
    return (fs::path(localRoot) / entry.path).string();
}

bool SameDigest(std::string_view a, std::string_view b) { return platform::EqualsIgnoreCase(a, b); }

platform::Task<FileSync::FileSyncResult> DownloadFileIfMD5NotMatch(std::string fileUrl, std::string localName, std::string md5) {
    using R = FileSync::FileSyncResult;
    if (SameDigest(FileUtil::GetMD5HashFromFile(localName), md5)) co_return R::UpToDate;
    const std::string temporary = localName + "_2";
    auto download = HttpDownload::Download(fileUrl, temporary, false, 2);
    const bool downloaded = co_await download;
    if (downloaded && !SameDigest(FileUtil::GetMD5HashFromFile(temporary), md5)) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        engine::Debug::Log("[FileSync]md5 mismatch : " + temporary);
        co_return R::DownloadFailed;
    }
    if (!downloaded) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        engine::Debug::Log("[FileSync]download fail : " + temporary);
        co_return R::DownloadFailed;
    }
    fs::rename(temporary, localName);  // replaces the old file in one step
    engine::Debug::Log("[FileSync]Http Download: " + localName);
    co_return R::Downloaded;
}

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

    std::vector<platform::Task<FileSyncResult>> checks;
    std::vector<std::string> checked;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileEntry& entry = files[i];
        if (!SafeRelative(entry.path)) {
            engine::Debug::LogError("[FileSync]refused path : " + platform::Utf16Truncate(entry.path, kMaxQuoted));
            result.emplace(names[i], FileSyncResult::DownloadFailed);
            continue;
        }
        checked.push_back(names[i]);
        checks.push_back(platform::Run([url = Combine(remoteRoot, entry.path), name = names[i], md5 = entry.md5] {
            return DownloadFileIfMD5NotMatch(url, name, md5);
        }));
    }
    auto all = platform::WhenAll(std::move(checks));
    const std::vector<FileSyncResult> outcomes = co_await all;
    for (std::size_t i = 0; i < outcomes.size(); ++i) result.emplace(checked[i], outcomes[i]);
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
