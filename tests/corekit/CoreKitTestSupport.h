#pragma once

// The app folders of the test process: one temporary tree, applied to the engine stand-in before
// each test (an engine reset puts the defaults back).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Application.h"

namespace corekit_test {

struct Folders {
    std::string root, persistent, streaming, internal;
};

inline const Folders& TestFolders() {
    // Never destroyed: the exit handler below still reads it.
    static const Folders* folders = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corekit-test-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (!made) std::abort();
        auto* f = new Folders{made, std::string(made) + "/persistent", std::string(made) + "/streaming",
                              std::string(made) + "/internal"};
        for (const auto* dir : {&f->persistent, &f->streaming, &f->internal}) std::filesystem::create_directories(*dir);
        std::atexit([] {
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

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

}  // namespace corekit_test
