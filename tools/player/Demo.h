#pragma once

// The player's main job: boot the real boot scene on the demo content and stop once "Login" is
// open (exit code 0) or the boot has stopped (non-zero, with the reason).

#include <cstdint>
#include <optional>
#include <string>

namespace demo {

struct Settings {
    // Holds remote/ (the content source) and packaged/ (the app's packaged assets).
    std::string contentDir;
    // When set, the content source is this HTTP base URL (a server publishing remote/) instead.
    std::string contentUrl;
    // The content source's rate, so the download shows its progress for a few seconds.
    std::int64_t bytesPerSecond = 1 << 20;
    double timeoutSeconds = 60;
};

// Before the engine starts: a fresh device folder, the packaged assets and the asset catalogue
// over the demo content. False (and why printed) when the content is missing.
bool SetUp(const Settings& settings);
// The scene the demo boots.
std::string BootScene();
// After each frame: prints the new on-screen lines; nullopt while the boot goes on, else the
// exit code.
std::optional<int> AfterFrame();
// Removes the device folder.
void TearDown();

}  // namespace demo
