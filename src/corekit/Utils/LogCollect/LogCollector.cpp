/*
 * Turns log lines into batched HTTP posts without blocking the threads that log. Start picks one
 * source, and its handler hands each line to Enqueue, which masks and queues it and calls Flush
 * once the count or time limit is passed. Flush empties the queue and runs Upload on the pool,
 * where Attempt judges each try. Mutable data sits in State, which uploads hold strongly and
 * source handlers weakly, so an upload can outlive the collector while a handler cannot keep it
 * alive. No timer runs here: the time limit is tested only when a line arrives.
 */
#include "corekit/Utils/LogCollect/LogCollector.h"

#include <atomic>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "android/JavaException.h"
#include "corekit/Utils/CommonUtils/LogRedaction.h"
#include "corekit/Utils/LogCollect/LogcatListener.h"
#include "crypto/Gzip.h"
#include "engine/Debug.h"
#include "json/Json.h"
#include "net/HttpClient.h"
#include "net/HttpRequestException.h"
#include "net/SocketsHttpHandler.h"
#include "task/ThreadPool.h"
#include "task/VirtualClock.h"
#include "text/Format.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

constexpr std::size_t kGzipFrom = 500;
constexpr auto kFlushIntervalNs = static_cast<std::int64_t>(LogCollector::FLUSH_INTERVAL * 1e9);
constexpr int kAttempts = 3;
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr std::size_t kMaxQuoted = 128;

// A small number per thread, in order of first use, as the platform's managed thread ids are.
int ManagedThreadId() {
    // Atomic since threads may ask at the same moment. The thread_local below draws from it once
    // per thread, so a thread keeps its number and numbers of ended threads are not reused.
    static std::atomic<int> next{1};
    thread_local const int id = next.fetch_add(1);
    return id;
}

// Local time as "yyyy-MM-ddTHH:mm:ss".
std::string SortableNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own tm, where localtime would share one buffer between
    // logging threads. The text is 19 characters plus the terminator, within the 32 bytes.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

const char* LevelLetter(engine::LogType type) {
    switch (type) {
        case engine::LogType::Error: return "E";
        case engine::LogType::Assert: return "A";
        case engine::LogType::Warning: return "W";
        case engine::LogType::Log: return "I";
        case engine::LogType::Exception: return "E";
    }
    return "V";
}

platform::Task<void> DefaultPause(std::int64_t ms) {
    // Resume on the pool, not on the clock's timer thread.
    return platform::Delay(ms).Then([](platform::Task<void> waited) { waited.Result(); }, &platform::ThreadPool::Shared());
}

enum class Next { Done, RetryNow, RetryAfterPause };

}  // namespace

struct LogCollector::State {
    std::function<platform::Task<void>(std::int64_t)> pause;
    std::shared_ptr<platform::HttpClient> client =
        std::make_shared<platform::HttpClient>(std::make_shared<platform::HttpClientHandler>());

    std::mutex mutex;  // guards the fields up to the queue
    std::shared_ptr<LogcatListener> logcatListener;
    std::string serverURL;
    std::string sessionID;
    // In both token fields 0 means not subscribed. Start and Stop swap values under the mutex and
    // unsubscribe after releasing it.
    platform::Event<std::string>::Token lineHandler = 0;
    engine::LogCallbackList::Token engineHandler = 0;

    std::mutex queueMutex;
    std::deque<std::string> logLines;

    std::mutex uploadMutex;
    platform::Task<void> upload;  // the latest upload, for callers that wait for it

    // Nanoseconds of the process clock: whole-unit arithmetic keeps the interval test exact.
    std::atomic<std::int64_t> lastFlushTime{platform::VirtualClock::Instance().Now().count()};
    std::atomic<std::int32_t> logId{0};
    // Works as a lock without waiting: whoever changes 0 to 1 owns the upload and has to bring it
    // back to 0 on every path, or no later flush would start.
    std::atomic<std::int32_t> isFlushing{0};

    using Ptr = std::shared_ptr<State>;

    static void Enqueue(const Ptr& s, std::string_view line) {
        std::string masked = LogRedaction::Redact(line);
        std::size_t count = 0;
        {
            std::lock_guard lock(s->queueMutex);
            s->logLines.push_back(std::move(masked));
            count = s->logLines.size();
        }
        const std::int64_t now = platform::VirtualClock::Instance().Now().count();
        // Both tests are strict: with FLUSH_LINES at 500 the 501st waiting line starts a flush.
        // Several threads may pass the test together; the exchange in Flush lets one through.
        if (now - s->lastFlushTime.load() > kFlushIntervalNs || count > static_cast<std::size_t>(FLUSH_LINES)) Flush(s);
    }

    static platform::Task<void> Flush(const Ptr& s) {
        if (s->isFlushing.exchange(1) == 1) {
            std::lock_guard lock(s->uploadMutex);
            return s->upload.Valid() ? s->upload : platform::Task<void>::CompletedTask();
        }
        s->lastFlushTime.store(platform::VirtualClock::Instance().Now().count());
        std::vector<std::string> lines;
        {
            std::lock_guard lock(s->queueMutex);
            lines.assign(std::make_move_iterator(s->logLines.begin()), std::make_move_iterator(s->logLines.end()));
            s->logLines.clear();
        }
        if (lines.empty()) {
            s->isFlushing.store(0);
            return platform::Task<void>::CompletedTask();
        }
        std::lock_guard lock(s->uploadMutex);
        // The continuation captures s as well, which keeps State alive until the flag is cleared,
        // even after the collector is destroyed. The stored task is this continuation, so whoever
        // waits for it finds the flag already released.
        s->upload = platform::Run([s, lines = std::move(lines)]() mutable { return Upload(s, std::move(lines)); })
                        .Then([s](platform::Task<void> upload) {
                            // Whatever ended the upload, later flushes must run.
                            s->isFlushing.store(0);
                            if (upload.IsFaulted()) engine::Debug::LogException(upload.Exception());
                        });
        return s->upload;
    }

    static platform::Task<void> Upload(Ptr s, std::vector<std::string> lines);
    static Next Attempt(const State& s, const std::shared_ptr<platform::HttpResponseMessage>& response,
                        std::exception_ptr failure);
};

platform::Task<void> LogCollector::State::Upload(Ptr s, std::vector<std::string> lines) {
    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) body += '\n';
        body += lines[i];
    }
    const bool gzip = body.size() >= kGzipFrom;
    if (gzip) body = platform::ToText(platform::Gzip::Compress(platform::AsByteSpan(body), 1));
    // Drawn before the loop, so repeated attempts carry the same LOG-ID; the first batch of a
    // collector is 1.
    const std::string batch = std::to_string(s->logId.fetch_add(1) + 1);
    std::string url, session;
    {
        // Copied once: a Start during the retries does not redirect this batch, and the mutex is
        // not held across a co_await.
        std::lock_guard lock(s->mutex);
        url = s->serverURL;
        session = s->sessionID;
    }

    int retry = kAttempts;
    while (retry > 0) {
        --retry;
        std::shared_ptr<platform::HttpResponseMessage> response;
        std::exception_ptr failure;
        try {
            auto request = std::make_shared<platform::HttpRequestMessage>("POST", url);
            // Request and content are built anew for each attempt, from a body that is passed by
            // name and not moved, so it is still there for the next one.
            auto content = std::make_shared<platform::ByteArrayContent>(body);
            content->Headers().SetContentType("text/plain");
            if (gzip) content->Headers().Add("Content-Encoding", "gzip");
            request->SetContent(std::move(content));
            request->Headers().Add("LOG-ID", batch);
            request->Headers().Add("SESSION-ID", session);
            auto send = s->client->SendAsync(std::move(request));
            response = co_await send;
        } catch (...) {
            // co_await is not allowed inside a catch handler, so the failure is carried out of it
            // and the pause happens below.
            failure = std::current_exception();
        }
        const Next next = Attempt(*s, response, failure);
        if (next == Next::Done) co_return;
        if (next == Next::RetryNow) continue;
        // retry has already been lowered: the three attempts leave 2, 1 and 0, giving pauses of
        // 339, 452 and 565 ms.
        auto paused = s->pause(static_cast<std::int64_t>(5 - retry) * 113);
        co_await paused;
    }
    engine::Debug::Log("Failed to upload log " + batch + " to " + url + "/" + session + ", log Lost");
}

Next LogCollector::State::Attempt(const State&, const std::shared_ptr<platform::HttpResponseMessage>& response,
                                  std::exception_ptr failure) {
    try {
        // Rethrown so that transport failures and the errors raised while reading the reply share
        // the catch clauses below. With a failure set, response is null and must not be touched.
        if (failure) std::rethrow_exception(failure);
        if (!response->IsSuccessStatusCode()) {
            engine::Debug::Log(platform::Format("failed post to log server, err {0}: {1}", response->StatusCode(),
                                                platform::Utf16Truncate(response->ReasonPhrase(), kMaxQuoted)));
            return Next::Done;
        }
        const std::string& raw = response->Content()->Buffer();
        if (raw.size() > kMaxReplyBytes) throw std::runtime_error("The log server's reply is too large.");
        const std::string text = platform::FromUtf16(platform::ToUtf16(raw));
        // A blank reply, like a JSON null below, confirms nothing, so the batch is sent again at
        // once.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) return Next::RetryNow;
        const platform::JsonValue value = platform::ParseJsonDocument(text);
        if (value.is_null()) return Next::RetryNow;
        LogPostResult result;
        platform::FromJsonValue(value, result, {.ignoreCase = true});
        // An error reported in the reply is logged but still ends the batch: the server did
        // receive it.
        if (result.err != 0)
            engine::Debug::Log(platform::Format("failed post to log server, err {0}: {1}", result.err,
                                                platform::Utf16Truncate(result.msg, kMaxQuoted)));
        return Next::Done;
    } catch (const platform::HttpRequestException& e) {
        switch (e.Error()) {
            case platform::HttpRequestError::NameResolutionError:
            case platform::HttpRequestError::ConnectionError:
            case platform::HttpRequestError::ResponseEnded:
                return Next::RetryAfterPause;
            default:
                return Next::Done;  // refused certificate, bad reply, ...: not worth another try
        }
    } catch (const platform::TaskCanceledException&) {
        return Next::Done;  // timed out
    } catch (const std::exception& e) {
        // Includes the oversized reply thrown above, which therefore costs a pause and another
        // attempt.
        engine::Debug::LogException(e);
        return Next::RetryAfterPause;
    }
}

LogCollector::LogCollector() : LogCollector(Options{}) {}

LogCollector::LogCollector(Options options) : state_(std::make_shared<State>()) {
    state_->pause = options.pause ? std::move(options.pause) : DefaultPause;
}

LogCollector::~LogCollector() {
    Stop();
    // The Java reader is released here, on the owner's thread, not by the last upload.
    std::shared_ptr<LogcatListener> listener;
    {
        std::lock_guard lock(state_->mutex);
        listener = std::move(state_->logcatListener);
    }
}

void LogCollector::Start(std::string serverPostURL, std::string sessionID) {
    Stop();
    std::shared_ptr<LogcatListener> listener;
    {
        std::lock_guard lock(state_->mutex);
        state_->serverURL = std::move(serverPostURL);
        state_->sessionID = std::move(sessionID);
        if (!state_->logcatListener) state_->logcatListener = std::make_shared<LogcatListener>();
        listener = state_->logcatListener;
    }
    std::weak_ptr<State> weak = state_;
    bool fromLogcat = false;
    try {
        fromLogcat = listener->canReadFromLogcat();
    } catch (const android::JavaException& e) {
        engine::Debug::LogWarning(std::string("LogCollector: logcat reader unavailable, using the engine log: ") + e.what());
    }
    if (fromLogcat) {
        // Subscribed before the reader starts, so its first lines find a handler. The weak capture
        // avoids a cycle, since State owns the listener, whose event owns this handler.
        const auto token = listener->logMessageReceivedThreaded.Add([weak](std::string line) {
            if (auto s = weak.lock()) State::Enqueue(s, line);
        });
        platform::Event<std::string>::Token previous = 0;
        {
            std::lock_guard lock(state_->mutex);
            // Non-zero when another Start got in after our Stop; its handler is removed so that
            // lines are not queued twice.
            previous = std::exchange(state_->lineHandler, token);
        }
        if (previous) listener->logMessageReceivedThreaded.Remove(previous);
        try {
            listener->Start();
            return;
        } catch (const android::JavaException& e) {
            engine::Debug::LogWarning(std::string("LogCollector: logcat reader did not start, using the engine log: ") + e.what());
            listener->logMessageReceivedThreaded.Remove(token);
            std::lock_guard lock(state_->mutex);
            // Cleared only while it is still our token, as an overlapping Start may have stored
            // its own.
            if (state_->lineHandler == token) state_->lineHandler = 0;
        }
    }
    const auto token = engine::Debug::AddLogCallback(
        [weak](const std::string& message, const std::string& stackTrace, engine::LogType type) {
            auto s = weak.lock();
            if (!s) return;
            std::string line = platform::Format("[{0}] {1} {2} {3}", ManagedThreadId(), SortableNow(), LevelLetter(type), message);
            // The trace joins the same queue entry, so it does not count as a line of its own
            // towards FLUSH_LINES. Plain Log messages go without one.
            if (type != engine::LogType::Log && !stackTrace.empty()) line += "\n" + stackTrace;
            State::Enqueue(s, line);
        });
    engine::LogCallbackList::Token previous = 0;
    {
        std::lock_guard lock(state_->mutex);
        previous = std::exchange(state_->engineHandler, token);
    }
    if (previous) engine::Debug::RemoveLogCallback(previous);
}

void LogCollector::Stop() {
    std::shared_ptr<LogcatListener> listener;
    platform::Event<std::string>::Token line = 0;
    engine::LogCallbackList::Token engineLog = 0;
    {
        std::lock_guard lock(state_->mutex);
        listener = state_->logcatListener;
        // Taken and zeroed in one step, so a second Stop, or the one in the destructor, has
        // nothing left to remove.
        line = std::exchange(state_->lineHandler, 0);
        engineLog = std::exchange(state_->engineHandler, 0);
    }
    if (listener) {
        try {
            listener->Stop();
        } catch (const android::JavaException& e) {
            // Caught here so that the unsubscribing and the flush below still happen.
            engine::Debug::LogException(e);
        }
        if (line) listener->logMessageReceivedThreaded.Remove(line);
    }
    if (engineLog) engine::Debug::RemoveLogCallback(engineLog);
    // Comes after the sources are cut. The task is dropped, so Stop returns without waiting for
    // the upload.
    Flush();
}

platform::Task<void> LogCollector::Flush() { return State::Flush(state_); }

void LogCollector::Label(std::string_view text) {
    // Takes the ordinary path, so a marker is masked, counted and can itself start a flush.
    State::Enqueue(state_, platform::Format("[{0}] {1} L {2}", ManagedThreadId(), SortableNow(), std::string(text)));
}

}  // namespace CoreKit::Util
