/*
 * Collects engine log messages in memory and appends them in batches to a file until a size cap is
 * reached. Start moves the previous file to the backup, registers the log callback and posts the
 * first pass. From then on RunPass writes what Collect has gathered and WaitThenPass schedules the
 * next pass. The chain ends on a stop request, at the cap or on a write error, and each of these
 * exits completes the task that Stop waits for.
 */
#include "corekit/Utils/CommonUtils/LogCache.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <utility>

#include "corekit/Utils/CommonUtils/LogRedaction.h"
#include "crypto/Base64.h"
#include "engine/Debug.h"
#include "task/Task.h"
#include "task/VirtualClock.h"
#include "text/Format.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

namespace fs = std::filesystem;

// Held by shared pointer because posted passes and delay continuations use it independently of the
// LogCache object. Collected text and control fields have separate locks, so logging threads do
// not contend with Start and Stop.
struct LogCache::State {
    std::string logPath;
    std::string backupPath;
    // Not owned, so the executor given to the constructor must outlive the passes queued on it.
    platform::Executor* executor = nullptr;

    std::mutex logLock;  // guards logStr and logUnits
    std::string logStr;
    // UTF-16 length of logStr. Size checks double it, counting two bytes per unit.
    std::int64_t logUnits = 0;

    // Twice the UTF-16 units written so far. It is not the file's size, because the file holds
    // Base64 of the UTF-8 text.
    std::atomic<std::int64_t> hasCacheCount{0};
    std::atomic<std::int64_t> maxLogSize{kDefaultMaxLogSize};
    std::atomic<std::int32_t> cacheInterval{0};
    std::atomic<bool> isWriting{false};
    // A writer ended at the cap or on a write error: nothing is written or collected any more.
    std::atomic<bool> finished{false};

    mutable std::mutex control;  // guards the fields below
    bool enabled = false;
    std::optional<std::stop_source> cts;
    std::optional<platform::TaskCompletionSource<bool>> tcs;
    engine::LogCallbackList::Token collector = 0;

    void Collect(const std::string& message, const std::string& stackTrace) {
        if (finished.load()) return;
        // Redaction and counting happen before the lock is taken, which keeps the locked section
        // short, and only redacted text ever enters the buffer.
        std::string entry = LogRedaction::Redact(message + "\n" + stackTrace + "\n");
        const auto units = static_cast<std::int64_t>(platform::Utf16Length(entry));
        std::lock_guard lock(logLock);
        // Text already past the cap is never written: keep no more of it.
        if (hasCacheCount.load() + 2 * logUnits >= maxLogSize.load()) return;
        // The entry that crosses the cap is still kept, which lets the next pass notice the limit.
        // With a cap of 1000, 600 written and 199 units buffered, 998 passes the test; 50 more
        // units make 1098 and the pass stops.
        logStr += entry;
        logUnits += units;
    }

    void Finish() {
        finished.store(true);
        std::lock_guard lock(logLock);
        // Swapping with a temporary frees the buffer's memory, which clear() need not do.
        std::string().swap(logStr);
        logUnits = 0;
    }

    using Ptr = std::shared_ptr<State>;
    static void RunPass(Ptr s, std::stop_source cts, platform::TaskCompletionSource<bool> tcs);
    static void WaitThenPass(Ptr s, std::stop_source cts, platform::TaskCompletionSource<bool> tcs);
};

namespace {

void AppendText(const std::string& path, const std::string& text) {
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::app);
    if (!out) throw fs::filesystem_error("cannot open log cache", fs::path(path), std::error_code(errno ? errno : EIO, std::generic_category()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) throw fs::filesystem_error("cannot write log cache", fs::path(path), std::error_code(EIO, std::generic_category()));
}

}  // namespace

void LogCache::State::WaitThenPass(Ptr s, std::stop_source cts, platform::TaskCompletionSource<bool> tcs) {
    // Copied out first because the lambda below takes `s` by move, and the order in which call
    // arguments are evaluated is not fixed.
    platform::Executor* executor = s->executor;
    // A negative pause waits for the stop alone.
    constexpr std::int64_t kForeverMs = 100LL * 365 * 24 * 3600 * 1000;
    // Read anew for each wait, so a changed interval takes effect from the next pause. 500 waits
    // 500 ms, while -1 waits until a stop is requested.
    const std::int32_t interval = s->cacheInterval.load();
    platform::Delay(interval < 0 ? kForeverMs : interval, cts.get_token())
        .Then(
            [s = std::move(s), cts, tcs](platform::Task<void> waited) mutable {
                // Both early exits complete `tcs`; without that, Stop would block for good. No
                // further pass runs, so text collected since the last one stays in the buffer.
                if (waited.IsCanceled()) {
                    engine::Debug::LogWarning("[MT] Waiting cancelled.");
                    tcs.TrySetResult(true);
                    return;
                }
                // A stop can arrive after the delay has run out but before this continuation
                // starts.
                if (cts.stop_requested()) {
                    tcs.TrySetResult(true);
                    return;
                }
                RunPass(std::move(s), std::move(cts), std::move(tcs));
            },
            executor);
}

void LogCache::State::RunPass(Ptr s, std::stop_source cts, platform::TaskCompletionSource<bool> tcs) {
    try {
        bool idle = false;
        // The exchange succeeds only when no write is in progress. Otherwise this pass writes
        // nothing and goes on to the next wait.
        if (!s->finished.load() && s->isWriting.compare_exchange_strong(idle, true)) {
            std::string log;
            std::int64_t units = 0;
            {
                // The batch and its count are taken together under the lock, and the slow file
                // write happens after it is released, so logging threads never wait for the disk.
                std::lock_guard lock(s->logLock);
                log.swap(s->logStr);
                units = std::exchange(s->logUnits, 0);
            }
            const std::int64_t has = s->hasCacheCount.load();
            const std::int64_t max = s->maxLogSize.load();
            // A batch that reaches the cap is dropped whole, not cut to fit: 600 written plus 200
            // units gives 1000, which already meets a cap of 1000.
            if (has + 2 * units >= max) {
                cts.request_stop();
                // Done before the message below is logged, so that Collect ignores it.
                s->Finish();
                engine::Debug::Log(platform::Format(
                    "[MT] Has Cache Limit.hasCacheCount:{0}log.Length:{1}MAX_LOG_SIZE:{2}", has, 2 * units, max));
                tcs.TrySetResult(true);
                return;  // isWriting stays set
            }
            if (!log.empty()) {
                // Each batch is encoded by itself and appended without a separator, so Base64
                // padding can occur in the middle of the file.
                AppendText(s->logPath, platform::Base64::Encode(std::string_view(log)));
                s->hasCacheCount.fetch_add(2 * units);
            }
            s->isWriting.store(false);
        }
    } catch (const std::exception& e) {
        s->Finish();
        engine::Debug::LogWarning(std::string("[MT] Write operation cancelled.") + e.what());
        tcs.TrySetResult(true);
        return;
    }
    WaitThenPass(std::move(s), std::move(cts), std::move(tcs));
}

LogCache::LogCache(std::string folder, platform::Executor& executor) : state_(std::make_shared<State>()) {
    state_->logPath = (fs::path(folder) / "mt").string();
    state_->backupPath = (fs::path(folder) / "mt_last").string();
    state_->executor = &executor;
}

LogCache::~LogCache() { Stop(); }

bool LogCache::IsEnabled() const {
    std::lock_guard lock(state_->control);
    return state_->enabled;
}

const std::string& LogCache::LogPath() const { return state_->logPath; }
const std::string& LogCache::BackupPath() const { return state_->backupPath; }

void LogCache::Start(std::int32_t cacheInterval, std::int64_t cacheSize) {
    State& s = *state_;
    // Stored before the enabled check, so calling Start on a running cache starts nothing new but
    // does change the pause and cap for later passes.
    s.cacheInterval.store(cacheInterval);
    s.maxLogSize.store(cacheSize);
    std::stop_source cts;
    platform::TaskCompletionSource<bool> tcs;
    {
        std::unique_lock lock(s.control);
        if (s.enabled) {
            // Unlocked before logging so that log callbacks do not run while `control` is held.
            lock.unlock();
            engine::Debug::Log("[MT] LogCache Has Enabled");
            return;
        }
        s.enabled = true;
        s.tcs = tcs;
        try {
            std::error_code missing;
            if (fs::exists(s.logPath, missing)) {
                // Keeps one earlier log: the old backup goes and the last file takes its place.
                fs::remove(s.backupPath);
                fs::rename(s.logPath, s.backupPath);
            }
            // A weak pointer keeps the registered callback from prolonging the state's life.
            std::weak_ptr<State> weak = state_;
            s.collector = engine::Debug::AddLogCallback(
                [weak](const std::string& message, const std::string& stackTrace, engine::LogType) {
                    if (auto state = weak.lock()) state->Collect(message, stackTrace);
                });
            s.cts = cts;
        } catch (const std::exception& e) {
            // A failed start leaves nothing running and can be tried again.
            if (s.collector) engine::Debug::RemoveLogCallback(std::exchange(s.collector, 0));
            s.enabled = false;
            // s.tcs already holds this source, so it must be completed or a later Stop would wait
            // for a pass that was never posted.
            tcs.TrySetResult(true);
            lock.unlock();
            engine::Debug::LogException(e);
            return;
        }
    }
    auto state = state_;
    s.executor->Post([state, cts, tcs]() mutable { State::RunPass(std::move(state), std::move(cts), std::move(tcs)); });
}

// Fields are copied under the lock and used after it, so the wait does not block IsEnabled. The
// stop request must come before the wait, or an endless pause would never finish. Calling this
// again is harmless: the collector token is then zero and the task already complete.
void LogCache::Stop() {
    State& s = *state_;
    std::optional<std::stop_source> cts;
    std::optional<platform::TaskCompletionSource<bool>> tcs;
    engine::LogCallbackList::Token collector = 0;
    {
        std::lock_guard lock(s.control);
        cts = s.cts;
        tcs = s.tcs;
        collector = std::exchange(s.collector, 0);
        s.enabled = false;
    }
    if (cts) cts->request_stop();
    if (collector) engine::Debug::RemoveLogCallback(collector);
    if (tcs) tcs->GetTask().Wait();
}

void LogCache::Clear() {
    // Stopping first ensures that no pass is still appending while the files are removed.
    Stop();
    try {
        for (const std::string* path : {&state_->logPath, &state_->backupPath}) {
            if (fs::exists(*path)) fs::remove(*path);
        }
    } catch (const std::exception& e) {
        engine::Debug::LogWarning(std::string("Exception occurred when trying to clear log cache: ") + e.what());
    }
}

}  // namespace CoreKit::Util
