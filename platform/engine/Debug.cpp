/*
 * Echoes each log entry to stderr when enabled, then passes it synchronously to the registered
 * callbacks on the logging thread. The typed entry points and both exception overloads end in
 * Debug::LogMessage, which does the echo and then calls Raise on the process-wide callback list.
 * Two mutexes are kept apart: one orders console output, the other guards the list and is released
 * before callbacks run. LogCapture is itself such a callback, registered for its own lifetime and
 * writing to state it shares with that callback.
 */
#include "engine/Debug.h"
#include "engine/detail/TypeName.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace engine {

namespace {

// Guards no other data, so LogMessage reads it with relaxed order; an entry racing with the switch
// is either echoed or not.
std::atomic<bool> g_console{false};
// Keeps a message and its stack trace together on stderr, since they are written by two separate
// calls.
std::mutex g_consoleMutex;
// The callbacks running on this thread, innermost last: an entry they log skips them.
thread_local std::vector<const LogCallback*> t_running;

// Falls back to the raw name when demangling fails. The ABI function allocates its result with
// malloc, hence the free, which does nothing on null. Example: "St13runtime_error" becomes
// "std::runtime_error".
std::string Demangle(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

// Has a result only inside a catch handler, where the ABI knows the exception being handled.
std::string CurrentExceptionType() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? Demangle(type->name()) : std::string("unknown exception");
}

}  // namespace

std::string detail::TypeName(const std::type_info& type) { return Demangle(type.name()); }

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Log";
}

// Tokens count up from 1 and are not reused after a removal, so a stale token cannot remove a
// later callback. The shared pointer lets a snapshot in Raise keep a callback alive after it is
// removed.
LogCallbackList::Token LogCallbackList::Add(LogCallback callback) {
    std::lock_guard lock(mutex_);
    const Token token = next_++;
    callbacks_.emplace_back(token, std::make_shared<const LogCallback>(std::move(callback)));
    return token;
}

// Answers false for an unknown or already removed token. It does not wait for other threads: one
// that took its snapshot earlier may still call the callback after this returns.
bool LogCallbackList::Remove(Token token) {
    std::lock_guard lock(mutex_);
    for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
        if (it->first == token) {
            callbacks_.erase(it);
            return true;
        }
    }
    return false;
}

std::size_t LogCallbackList::Count() const {
    std::lock_guard lock(mutex_);
    return callbacks_.size();
}

void LogCallbackList::Raise(const std::string& message, const std::string& stackTrace, LogType type) const {
    std::vector<std::shared_ptr<const LogCallback>> snapshot;
    {
        // Held only while copying. The mutex is not recursive, so a callback that adds, removes or
        // logs would deadlock if it were still locked below.
        std::lock_guard lock(mutex_);
        snapshot.reserve(callbacks_.size());
        for (const auto& entry : callbacks_) snapshot.push_back(entry.second);
    }
    for (const auto& callback : snapshot) {
        // Callbacks are told apart by address. Example: with A and B registered, an entry logged
        // by A reaches only B; if B then logs too, both are running and neither is called.
        if (std::find(t_running.begin(), t_running.end(), callback.get()) != t_running.end()) continue;
        t_running.push_back(callback.get());
        try {
            (*callback)(message, stackTrace, type);
        } catch (...) {
            // A failing listener must not take the logging code down with it.
            std::fprintf(stderr, "engine log: a log callback threw\n");
        }
        // Also reached after a throw, because the handler above swallows it. Otherwise the
        // callback would count as running and be skipped on this thread from then on.
        t_running.pop_back();
    }
}

LogCallbackList& Debug::Callbacks() {
    static LogCallbackList* list = new LogCallbackList();  // never destroyed: static destructors may log
    return *list;
}

void Debug::LogMessage(LogType type, std::string message, std::string stackTrace) {
    if (g_console.load(std::memory_order_relaxed)) {
        // Released before Raise, so a callback that logs can take it again.
        std::lock_guard lock(g_consoleMutex);
        std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), message.c_str());
        // Plain Log entries are echoed without their trace; callbacks still receive it.
        if (!stackTrace.empty() && type != LogType::Log) std::fprintf(stderr, "%s\n", stackTrace.c_str());
    }
    Callbacks().Raise(message, stackTrace, type);
}

void Debug::Log(std::string message) { LogMessage(LogType::Log, std::move(message)); }
void Debug::LogWarning(std::string message) { LogMessage(LogType::Warning, std::move(message)); }
void Debug::LogError(std::string message) { LogMessage(LogType::Error, std::move(message)); }
void Debug::LogAssertion(std::string message) { LogMessage(LogType::Assert, std::move(message)); }

void Debug::LogException(const std::exception& exception) {
    // typeid on the reference gives the dynamic type, so a std::out_of_range passed as
    // std::exception is logged under its own name.
    const std::string type = Demangle(typeid(exception).name());
    LogMessage(LogType::Exception, type + ": " + exception.what(), "  at " + type);
}

void Debug::LogException(std::exception_ptr exception) {
    // A null pointer must stop here, as rethrowing it is undefined.
    if (!exception) return;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        LogException(e);
    } catch (...) {
        // Without a what() text the type name is the whole message: a thrown int is logged as
        // "int".
        const std::string type = CurrentExceptionType();
        LogMessage(LogType::Exception, type, "  at " + type);
    }
}

LogCallbackList::Token Debug::AddLogCallback(LogCallback callback) { return Callbacks().Add(std::move(callback)); }
bool Debug::RemoveLogCallback(LogCallbackList::Token token) { return Callbacks().Remove(token); }
void Debug::SetConsoleOutput(bool enabled) { g_console.store(enabled); }
bool Debug::ConsoleOutput() { return g_console.load(); }

// Owned jointly by the capture and its callback; the mutex is needed because entries arrive on
// whichever thread logs.
struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    // The callback holds the state, so an entry racing with the destructor still lands somewhere valid.
    token_ = Debug::AddLogCallback([state = state_](const std::string& message, const std::string& stack, LogType type) {
        std::lock_guard lock(state->mutex);
        state->entries.push_back(LogEntry{type, message, stack, std::this_thread::get_id()});
    });
}

LogCapture::~LogCapture() { Debug::RemoveLogCallback(token_); }

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries;
}

std::vector<std::string> LogCapture::Messages(LogType type) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const auto& e : state_->entries)
        if (e.type == type) out.push_back(e.message);
    return out;
}

// An empty text is found in every message, so it then tells whether there are entries at all.
bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& e : state_->entries)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogType type, std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& e : state_->entries)
        if (e.type == type && e.message.find(text) != std::string::npos) return true;
    return false;
}

std::size_t LogCapture::Count(LogType type) const {
    std::lock_guard lock(state_->mutex);
    std::size_t n = 0;
    for (const auto& e : state_->entries)
        if (e.type == type) ++n;
    return n;
}

std::size_t LogCapture::Size() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

}  // namespace engine
