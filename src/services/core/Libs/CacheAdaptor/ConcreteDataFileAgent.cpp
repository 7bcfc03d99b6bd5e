/*
 * Keeps settings in the platform's preference store and files on disk behind a single object.
 * Settings calls go straight to Prefs(), while reads and writes first use RelativeTo to learn
 * whether the path lies under a folder with its own rule. Reads of packaged assets go through the
 * engine's loader and other reads through ReadWhole; permitted writes end in WriteWhole. A refused
 * write returns normally after its log entry, whereas an ordinary file that cannot be read throws.
 */
#include "services/core/Libs/CacheAdaptor/ConcreteDataFileAgent.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "android/CurrentActivity.h"
#include "android/JavaObject.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "prefs/PrefsStore.h"
#include "files/StoredFile.h"

namespace Tandelle::Services::Core::Libs {

namespace {

namespace fs = std::filesystem;

// Gives paths one comparable form: absolute, with "." and ".." resolved, and links followed where
// the path exists. weakly_canonical accepts a tail that does not exist yet, so a file about to be
// created can be checked too.
fs::path Normalised(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // When the file system cannot resolve the path, the comparison falls back to its text alone,
    // where links are not followed.
    if (ec) full = fs::absolute(path).lexically_normal();
    // A trailing separator would leave an empty last component that matches nothing:
    // "/data/files/" becomes "/data/files". The root itself has no file name either and is left
    // alone.
    if (!full.has_filename() && full.has_parent_path() && full != full.root_path()) full = full.parent_path();
    return full;
}

// The part of `path` below `folder`, when path is folder itself or lies inside it.
std::optional<fs::path> RelativeTo(std::string_view path, const std::string& folder) {
    // An empty folder contains nothing, so a folder the engine reports as empty matches no path:
    // WriteByte then refuses every write.
    if (folder.empty() || path.empty()) return std::nullopt;
    const fs::path p = Normalised(fs::path(std::string(path)));
    const fs::path base = Normalised(fs::path(folder));
    auto pi = p.begin();
    // Walks both paths in step, and folder must run out first. With folder "/data/files", the path
    // "/data/files/a/b.json" leaves "a/b.json", while "/data/files2/x" stops at "files2", which a
    // plain text prefix test would have accepted.
    for (auto bi = base.begin(); bi != base.end(); ++bi, ++pi)
        if (pi == p.end() || *pi != *bi) return std::nullopt;
    // For the folder itself the result is an empty path inside an engaged optional, which still
    // counts as inside.
    fs::path rest;
    for (; pi != p.end(); ++pi) rest /= *pi;
    return rest;
}

// Replaced whole, never truncated in place: privacy state and order history live in these files.
template <class Bytes>
void WriteWhole(const fs::path& file, const Bytes& bytes) {
    platform::ReplaceFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Binary mode keeps the bytes as stored, since ReadByte shares this function with the text reads.
// An empty file gives an empty string and no error.
std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // The stream does not say why it failed to open, so the code is picked by existence: a
        // file that is there but will not open is reported as permission denied.
        const auto code = fs::exists(file) ? std::errc::permission_denied : std::errc::no_such_file_or_directory;
        throw fs::filesystem_error("cannot read file", file, std::make_error_code(code));
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The packaged asset at `relative`, read through the platform's loader.
std::string ReadPackaged(const fs::path& relative) {
    // The loader is given forward slashes, and a missing asset becomes empty text, so callers
    // cannot tell it from an empty one.
    return engine::Application::ReadStreamingAsset(relative.generic_string()).value_or("");
}

platform::PrefsStore& Prefs() { return platform::PrefsStore::Default(); }

}  // namespace

bool ConcreteDataFileAgent::HasKey(std::string_view key) { return Prefs().HasKey(key); }
// Neither this setter nor the others call Save; that is left to the caller.
void ConcreteDataFileAgent::SetInt(std::string_view key, int value) { Prefs().SetInt(key, value); }
int ConcreteDataFileAgent::GetInt(std::string_view key, int default_value) {
    return Prefs().GetInt(key, default_value);
}
void ConcreteDataFileAgent::SetString(std::string_view key, std::string_view value) { Prefs().SetString(key, value); }
std::string ConcreteDataFileAgent::GetString(std::string_view key, std::string_view default_value) {
    return Prefs().GetString(key, default_value);
}
void ConcreteDataFileAgent::SetFloat(std::string_view key, float value) { Prefs().SetFloat(key, value); }
float ConcreteDataFileAgent::GetFloat(std::string_view key, float default_value) {
    return Prefs().GetFloat(key, default_value);
}
void ConcreteDataFileAgent::DeleteKey(std::string_view key) { Prefs().DeleteKey(key); }
void ConcreteDataFileAgent::Save() { Prefs().Save(); }
void ConcreteDataFileAgent::DeleteData() { Prefs().DeleteAll(); }

std::string ConcreteDataFileAgent::InternalPersistentPath() {
    try {
        android::JavaClass player = android::JavaClass::Get(android::kPlayerClassName);
        const auto activity = player.GetStatic<android::JavaObject>(android::kCurrentActivityField);
        // The class handle is released as soon as the activity has been fetched, because the
        // remaining calls go through the activity object.
        player.Dispose();
        const auto filesDir = activity.Call<android::JavaObject>("getFilesDir");
        return filesDir.Call<std::string>("toString");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("InternalPersistentPath: ") + e.what());
        return engine::Application::persistentDataPath();
    }
}

void ConcreteDataFileAgent::WriteFile(std::string_view path, std::string_view contents) {
    // Only the packaged folder is barred for text; WriteByte is stricter and accepts nothing but
    // the persistent-data folder.
    if (RelativeTo(path, engine::Application::streamingAssetsPath())) {
        engine::Debug::LogError("非编辑器模式下无法向包内资源目录写入数据：" + std::string(path));
        return;
    }
    WriteWhole(fs::path(std::string(path)), contents);
}

std::string ConcreteDataFileAgent::ReadFile(std::string_view path) {
    if (auto relative = RelativeTo(path, engine::Application::streamingAssetsPath())) return ReadPackaged(*relative);
    return ReadWhole(fs::path(std::string(path)));
}

void ConcreteDataFileAgent::WriteByte(std::string_view path, const std::vector<std::uint8_t>& contents) {
    if (!RelativeTo(path, engine::Application::persistentDataPath())) {
        engine::Debug::LogError("非编辑器模式下只能向持久化数据目录写入数据：" + std::string(path));
        return;
    }
    WriteWhole(fs::path(std::string(path)), contents);
}

std::vector<std::uint8_t> ConcreteDataFileAgent::ReadByte(std::string_view path) {
    // Takes the same route as ReadFile, so a missing packaged asset gives an empty vector instead
    // of an exception.
    const auto relative = RelativeTo(path, engine::Application::streamingAssetsPath());
    const std::string bytes = relative ? ReadPackaged(*relative) : ReadWhole(fs::path(std::string(path)));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool ConcreteDataFileAgent::Exists(std::string_view path) {
    std::error_code ec;
    // A directory gives false, and so does a path that cannot be examined, because the error code
    // is dropped.
    return fs::is_regular_file(fs::path(std::string(path)), ec);
}

void ConcreteDataFileAgent::DeleteFile(std::string_view path) {
    std::error_code ec;
    fs::remove(fs::path(std::string(path)), ec);
    // Deleting a file that is already gone succeeds quietly; other failures, such as a directory
    // that is not empty, throw.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("cannot delete file", fs::path(std::string(path)), ec);
}

}  // namespace Tandelle::Services::Core::Libs
