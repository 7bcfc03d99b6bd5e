/*
 * Reads, writes, tests and hashes files, choosing the route by the folder a path lies in.
 * PackagedRelative makes that choice for reads: a value sends the call to the engine's asset
 * reader, nullopt to the ordinary file system. Writes check the folder first and then go through
 * WriteWhole. Disk errors are thrown by ThrowFileError, while a refused write is logged and simply
 * returns.
 */
#include "corekit/Utils/CommonUtils/FileUtil.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "android/CurrentActivity.h"
#include "android/JavaObject.h"
#include "crypto/Digest.h"
#include "engine/Application.h"
#include "engine/Debug.h"

namespace CoreKit::Util {

namespace fs = std::filesystem;

namespace {

// Works on the path text, without resolving symbolic links. The second normalisation is needed
// because joining can leave ".." inside: "../x" under "/a/b" becomes "/a/x".
fs::path Normalised(std::string_view path) {
    fs::path p = fs::path(path).lexically_normal();
    if (p.is_relative()) p = (fs::current_path() / p).lexically_normal();
    return p;
}

// The path of `path` relative to the packaged-assets folder, when it lies inside it.
std::optional<std::string> PackagedRelative(std::string_view path) {
    const std::string folder = engine::Application::streamingAssetsPath();
    if (!FileUtil::IsInFolder(path, folder)) return std::nullopt;
    return Normalised(path).lexically_relative(Normalised(folder)).generic_string();
}

// The generic category lets the code compare equal to std::errc values, which JsonUtil relies on
// to recognise a missing file.
[[noreturn]] void ThrowFileError(const char* what, std::string_view path, int error) {
    throw fs::filesystem_error(what, fs::path(path), std::error_code(error, std::generic_category()));
}

std::string ReadWhole(std::string_view path) {
    std::ifstream in{fs::path(path), std::ios::binary};
    // When the failed open leaves errno at zero, ENOENT stands in, since a zero code would mean
    // success.
    if (!in) ThrowFileError("cannot open file", path, errno ? errno : ENOENT);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) ThrowFileError("cannot read file", path, EIO);
    return data;
}

void WriteWhole(std::string_view path, std::string_view data) {
    std::ofstream out{fs::path(path), std::ios::binary | std::ios::trunc};
    if (!out) ThrowFileError("cannot open file for writing", path, errno ? errno : EACCES);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Flushing before the test brings out errors that buffering would otherwise hold back until
    // the destructor, which cannot report them.
    out.flush();
    if (!out) ThrowFileError("cannot write file", path, EIO);
}

std::string_view WithoutBom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

}  // namespace

// With folder "/data/app", "/data/app/x" is inside and so is the folder itself. "/data/app2" fails
// on the third component, and "/data" runs out of components first.
bool FileUtil::IsInFolder(std::string_view path, std::string_view folder) {
    if (path.empty() || folder.empty()) return false;
    const fs::path p = Normalised(path);
    fs::path f = Normalised(folder);
    if (!f.has_filename()) f = f.parent_path();  // "dir/" normalises to a trailing empty element
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi)
        if (pi == p.end() || *pi != *fi) return false;
    return true;
}

// An exception from any of the calls, from finding the player class to reading the folder's path,
// leads to the same fallback.
std::string FileUtil::InternalPersistentPath() {
    try {
        android::JavaClass player = android::JavaClass::Get(android::kPlayerClassName);
        const auto activity = player.GetStatic<android::JavaObject>(android::kCurrentActivityField);
        const auto filesDir = activity.Call<android::JavaObject>("getFilesDir");
        return filesDir.Call<std::string>("toString");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("InternalPersistentPath: ") + e.what());
        return engine::Application::persistentDataPath();
    }
}

// In the editor the folder test is skipped, so packaged assets can be written there.
void FileUtil::WriteFile(std::string_view path, std::string_view contents) {
    if (!engine::Application::isEditor() && PackagedRelative(path)) {
        engine::Debug::LogError("非编辑器环境下不能向安装包资源目录写入数据: " + std::string(path));
        return;
    }
    WriteWhole(path, contents);
}

std::string FileUtil::ReadFile(std::string_view path) {
    if (const auto relative = PackagedRelative(path)) {
        const auto text = engine::Application::ReadStreamingAsset(*relative);
        return text ? std::string(WithoutBom(*text)) : std::string();
    }
    return std::string(WithoutBom(ReadWhole(path)));
}

void FileUtil::WriteByte(std::string_view path, platform::ByteSpan contents) {
    if (!engine::Application::isEditor() && !IsInFolder(path, engine::Application::persistentDataPath())) {
        engine::Debug::LogError("非编辑器环境下不能向持久化数据目录以外的路径写入数据: " + std::string(path));
        return;
    }
    WriteWhole(path, platform::ToText(contents));
}

// Unlike ReadFile this keeps a leading byte-order mark, so the bytes match the stored file.
platform::Bytes FileUtil::ReadByte(std::string_view path) {
    if (const auto relative = PackagedRelative(path)) {
        const auto data = engine::Application::ReadStreamingAsset(*relative);
        return data ? platform::ToBytes(*data) : platform::Bytes();
    }
    return platform::ToBytes(ReadWhole(path));
}

// A packaged asset is read in full just to learn whether it is there. On disk, folders give false,
// and the error_code overload turns a failed lookup into false instead of an exception.
bool FileUtil::Exists(std::string_view path) {
    if (const auto relative = PackagedRelative(path))
        return engine::Application::ReadStreamingAsset(*relative).has_value();
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

std::string FileUtil::GetMD5HashFromFile(std::string_view fileName) {
    if (!Exists(fileName)) return {};
    // Packaged content comes from the engine in one piece, so it is hashed from memory instead of
    // through a stream.
    if (PackagedRelative(fileName))
        return platform::ToHex(platform::Digest::Md5(ReadByte(fileName)), true);

    std::ifstream in{fs::path(fileName), std::ios::binary};
    if (!in) ThrowFileError("cannot open file", fileName, errno ? errno : ENOENT);
    platform::Hasher hasher(platform::DigestAlgorithm::Md5);
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and ends the loop, but its bytes still count, hence
        // gcount. A file of 102400 bytes is hashed as 65536 and then 36864.
        hasher.Update({reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(in.gcount())});
    }
    if (in.bad()) ThrowFileError("cannot read file", fileName, EIO);
    return platform::ToHex(hasher.Finish(), true);
}

}  // namespace CoreKit::Util
