#pragma once

// Gathers the app's log lines (from logcat through LogcatListener when the Java reader can read
// it, else from the engine log) and posts them in batches to a log server as "text/plain", gzip
// from 500 bytes on, with a running "LOG-ID" and the "SESSION-ID". Lines are masked by
// LogRedaction before they are queued. A batch starts when more than FLUSH_LINES lines wait or
// FLUSH_INTERVAL seconds of the process clock have passed; at most one upload runs at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "json/JsonFields.h"
#include "task/Task.h"

namespace CoreKit::Util {

class LogCollector {
public:
    static constexpr double FLUSH_INTERVAL = 60.0;
    static constexpr int FLUSH_LINES = 500;

    struct LogPostResult {
        std::int32_t err = 0;
        std::string msg;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("err", &LogPostResult::err), JsonMember("msg", &LogPostResult::msg)};
        }
    };

    struct Options {
        // The pause before another attempt of a failed upload; the process clock by default.
        std::function<platform::Task<void>(std::int64_t ms)> pause;
    };

    LogCollector();
    explicit LogCollector(Options options);
    ~LogCollector();  // stops
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    // Stops (flushing what waits), then collects for this server and session.
    void Start(std::string serverPostURL, std::string sessionID);
    // Stops the Java reader, unsubscribes from both sources and flushes.
    void Stop();
    // Starts an upload of everything queued; while one runs, starts nothing (the lines wait for a
    // later flush). The task completes when the running upload has ended, at once when nothing
    // was queued; it never faults.
    platform::Task<void> Flush();
    // Queues a marker line.
    void Label(std::string_view text);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace CoreKit::Util
