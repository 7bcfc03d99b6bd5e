#pragma once

// Mirrors a folder published on a web server into a folder under the persistent-data folder. The
// server folder's "manifest.json" lists every file with its MD5; a sync fetches the manifest
// (answered 304 when the local copy is current), deletes local files it no longer lists and
// downloads every listed file whose local digest differs, a few at a time, each streamed to a
// temporary file. A download replaces the local file only when its digest matches the manifest.
// Manifest paths that are absolute, lead out of the folder (by ".." or through a folder link),
// name a temporary file or appear twice are refused.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/JsonFields.h"
#include "task/Task.h"

namespace CoreKit::Util {

class FileSync {
public:
    struct FileEntry {
        std::string path;  // relative to the synced folder
        std::string md5;   // hexadecimal, compared ignoring case

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("path", &FileEntry::path), JsonMember("md5", &FileEntry::md5)};
        }
    };

    struct Manifest {
        std::optional<std::vector<FileEntry>> files;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("files", &Manifest::files)};
        }
    };

    enum class FileSyncResult : std::int32_t { UpToDate = 0, Downloaded = 1, DownloadFailed = 2 };

    // Local file name of each manifest entry -> its outcome.
    using SyncResult = std::map<std::string, FileSyncResult>;

    static constexpr std::string_view kManifestFile = "manifest.json";
    static constexpr int kDefaultMaxParallelDownloads = 4;
    // The persistent-data folder.
    static std::string kClientRootDir();

    // Fails only with an error that escapes a file's step (an I/O error while replacing a file).
    static platform::Task<SyncResult> SyncFileWithServer(std::string remoteUrl, std::string syncFolder);
    // The local names downloaded by this sync, in the result's order.
    static platform::Task<std::vector<std::string>> Refresh(std::string remoteUrl, std::string syncFolder);
    // How many files of a sync are checked and downloaded at once. Throws std::out_of_range below 1.
    static int MaxParallelDownloads();
    static void SetMaxParallelDownloads(int count);
    // A result that is not empty and holds no DownloadFailed.
    static bool IsSyncSuccessful(const SyncResult& result);

    // Joins with one "/": trailing "/" of uri1 and leading "/" of uri2 removed.
    static std::string Combine(std::string_view uri1, std::string_view uri2);
    static std::string Combine(std::string_view uri1, std::string_view uri2, std::string_view uri3);
};

}  // namespace CoreKit::Util
