#pragma once

// What the fuzz targets share: an input split into a case and its bytes, quiet logs, a scratch folder.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Debug.h"

namespace fuzz {

// The first byte picks one of `cases`; the rest is that case's input.
struct Input {
    std::size_t pick = 0;
    std::string_view bytes;
};

inline Input Split(const std::uint8_t* data, std::size_t size, std::size_t cases) {
    if (size == 0) return {};
    return {data[0] % cases, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
}

// Loaders log every refusal; at a few thousand inputs a second the console is only noise.
inline void QuietLogs() { engine::Debug::SetConsoleOutput(false); }

// A fresh folder of this process under the system's temporary folder, removed at exit.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "appmain-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace fuzz
