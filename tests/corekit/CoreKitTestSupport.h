/*
 * Gives the tests of this folder a temporary place on disk, a Java activity to ask for it, and
 * whole-file reads and writes. TestFolders makes the tree on first use and keeps it until the
 * process exits, so files stay between tests unless a test removes them. The activity helpers
 * change the process-wide JavaRegistry and are meant to be used as a pair.
 */
#pragma once

// The app folders of the test process: one temporary tree, applied to the engine stand-in before
// each test (an engine reset puts the defaults back).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "android/CurrentActivity.h"
#include "android/JavaRegistry.h"
#include "engine/Application.h"

namespace corekit_test {

struct Folders {
    std::string root, persistent, streaming, internal;
};

inline const Folders& TestFolders() {
    // Never destroyed: the exit handler below still reads it.
    static const Folders* folders = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corekit-test-XXXXXX").string();
        // mkdtemp writes the final name into pattern itself and returns a pointer to it, so the
        // name is copied into Folders before pattern goes out of scope.
        const char* made = mkdtemp(pattern.data());
        if (!made) std::abort();
        auto* f = new Folders{made, std::string(made) + "/persistent", std::string(made) + "/streaming",
                              std::string(made) + "/internal"};
        for (const auto* dir : {&f->persistent, &f->streaming, &f->internal}) std::filesystem::create_directories(*dir);
        std::atexit([] {
            // An exception that leaves an exit handler ends the process through std::terminate;
            // with the error code, a failed clean-up is ignored.
            std::error_code ec;
            std::filesystem::remove_all(TestFolders().root, ec);
        });
        return f;
    }();
    return *folders;
}

inline void ApplyFolders() {
    const Folders& f = TestFolders();
    engine::Application::SetPersistentDataPath(f.persistent);
    engine::Application::SetStreamingAssetsPath(f.streaming);
    engine::Application::SetInternalFilesPath(f.internal);
    engine::Application::SetIsEditor(false);
}

// A current Java activity whose getFilesDir().toString() answers `filesDir`; ClearActivity
// undoes it.
inline void SetFilesDirActivity(const std::string& filesDir) {
    auto& registry = android::JavaRegistry::Instance();
    auto fileClass = registry.Define("java.io.File");
    // The path is captured by value because the method can be called long after this function has
    // returned.
    fileClass->AddMethod("toString", [filesDir](android::FakeObject&, const android::JavaArgs&) {
        return android::JavaValue(filesDir);
    });
    auto activityClass = registry.Define("android.app.Activity");
    activityClass->AddMethod("getFilesDir", [fileClass](android::FakeObject&, const android::JavaArgs&) {
        return android::JavaValue(fileClass->NewInstance());
    });
    android::SetCurrentActivity(activityClass->NewInstance());
}

inline void ClearActivity() {
    android::SetCurrentActivity(nullptr);
    // Resets the whole registry, so classes that a test defined itself are gone too.
    android::JavaRegistry::Instance().Reset();
}

inline std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes as they are, NUL and line ends included. A missing file reads as
    // empty.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& data) {
    // The stream is a temporary, closed at the end of the statement, so the data can be read back
    // at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

}  // namespace corekit_test
