#pragma once

// File access with one rule per folder. Paths inside the packaged-assets folder are read through
// the engine (blocking until the data is there) and never written outside the editor; bytes are
// written only inside the persistent-data folder. Folder membership is decided on normalised
// paths by whole components, so ".../persistent/../x" and ".../persistentX" are outside.

#include <string>
#include <string_view>

#include "crypto/Bytes.h"

namespace CoreKit::Util {

class FileUtil {
public:
    // The app's private files folder, asked of the current Android activity on every read; the
    // persistent-data folder (after logging an error) when that fails.
    static std::string InternalPersistentPath();

    // Whole text, UTF-8 without byte-order mark, replacing the file. Refused (logged) inside the
    // packaged-assets folder.
    static void WriteFile(std::string_view path, std::string_view contents);
    // Whole file as text (a leading byte-order mark dropped). File-system errors throw
    // std::filesystem::filesystem_error; a packaged asset that is missing reads as empty.
    static std::string ReadFile(std::string_view path);
    // Refused (logged) for any path outside the persistent-data folder.
    static void WriteByte(std::string_view path, platform::ByteSpan contents);
    static platform::Bytes ReadByte(std::string_view path);
    static bool Exists(std::string_view path);
    // MD5 of the file's bytes as 32 upper-case hex digits; empty text when the file is missing.
    static std::string GetMD5HashFromFile(std::string_view fileName);

    // Whether `path` lies inside `folder` (both normalised, compared by whole components).
    static bool IsInFolder(std::string_view path, std::string_view folder);
};

}  // namespace CoreKit::Util
