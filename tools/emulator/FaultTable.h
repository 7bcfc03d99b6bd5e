#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace emulator {

// What to do to the requests of one path in place of (or on top of) the real answer.
struct Fault {
    int status = 0;            // non-zero: answer with this status and `body`, the service is not asked
    std::string body;          // sent as is with `status` (empty: no content)
    std::string contentType = "application/json; charset=utf-8";
    std::chrono::milliseconds delay{0};  // waited on the server thread before answering
    bool dropConnection = false;         // close the connection without any reply
    bool serveThenDrop = false;          // the service handles the request, then the connection closes unanswered
    bool serveThenReset = false;         // the service handles the request, then the connection is reset unanswered
    bool serveThenHold = false;          // the service handles the request, then the reply waits until Stop
    bool gzipReply = false;              // gzip the reply body and say so in "Content-Encoding"
    std::optional<std::string> traceId;  // "x-trace-id" (an empty value is sent as such)
    std::vector<std::string> retryAfter; // one "Retry-After" header per value
    std::vector<std::pair<std::string, std::string>> headers;  // further reply headers
    int times = -1;                      // how many requests it applies to; -1: until cleared

    static Fault Answer(int status, std::string body = {}, int times = -1);
    static Fault Delayed(std::chrono::milliseconds delay, int times = -1);
    static Fault Dropped(int times = -1);
    static Fault ServedThenDropped(int times = -1);
    static Fault ServedThenReset(int times = -1);
    static Fault ServedThenHeld(int times = -1);
};

// Faults by exact path; the path "*" applies to every path that has no fault of its own. A path's
// faults apply in turn: the next one once the one before is used up.
class FaultTable {
public:
    static constexpr std::string_view AnyPath = "*";

    // Replaces every fault of the path.
    void Set(std::string path, Fault fault);
    // Applies after the path's faults set so far are used up.
    void Add(std::string path, Fault fault);
    void Clear(std::string_view path);
    void ClearAll();
    // The fault for this request, counting one use of it.
    std::optional<Fault> Take(std::string_view path);

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<Fault>, std::less<>> faults_;
};

}  // namespace emulator
