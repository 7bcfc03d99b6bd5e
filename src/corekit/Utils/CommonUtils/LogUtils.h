#pragma once

// The core kit's debug-log front: per-module switches for "[MT] <module> <message>" lines, and the
// process's local log cache ("mt" and "mt_last" in the persistent-data folder).

#include <cstdint>
#include <string_view>

namespace CoreKit::Util {

class LogUtils {
public:
    // Sets (or adds) the switch of a module.
    static void SetLogEnbale(std::string_view moduleName, bool state);
    // Prints "[MT] " + module + " " + msg unless the module's switch is off ("StageIAP" starts off).
    static void ShowLog(std::string_view moduleName, std::string_view msg);
    // Prints only while the general switch is on, and nothing turns it on.
    static void ShowLog(std::string_view msg);

    // cacheInterval: ms between write passes (negative: no pass after the first until stopped);
    // cacheSize: the cap.
    static void StartLogCache(std::int32_t cacheInterval, std::int64_t cacheSize);
    static void StopLogCache();
    static void ClearLogCache();
};

}  // namespace CoreKit::Util
