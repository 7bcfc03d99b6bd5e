#pragma once

// The engine log. Every entry from every thread reaches each registered callback, on the thread
// that logged it. An entry logged inside a callback reaches the other callbacks, but never one
// that is already running on this thread (no feedback loops).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

// "Error", "Assert", "Warning", "Log", "Exception".
const char* LogTypeName(LogType type);

using LogCallback = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

// A thread-safe list of log callbacks. Removing a callback while another thread is inside it is
// safe: that call finishes, later entries no longer reach it.
class LogCallbackList {
public:
    using Token = std::uint64_t;
    Token Add(LogCallback callback);
    bool Remove(Token token);
    std::size_t Count() const;
    // Calls every callback (a snapshot: callbacks may add or remove during the call).
    void Raise(const std::string& message, const std::string& stackTrace, LogType type) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Token, std::shared_ptr<const LogCallback>>> callbacks_;
    Token next_ = 1;
};

class Debug {
public:
    static void Log(std::string message);
    static void LogWarning(std::string message);
    static void LogError(std::string message);
    static void LogAssertion(std::string message);
    // Message: "<type>: <what>"; the stack trace text names the exception type.
    static void LogException(const std::exception& exception);
    static void LogException(std::exception_ptr exception);
    static void LogMessage(LogType type, std::string message, std::string stackTrace = {});

    // The list behind Application::logMessageReceivedThreaded().
    static LogCallbackList& Callbacks();
    static LogCallbackList::Token AddLogCallback(LogCallback callback);
    static bool RemoveLogCallback(LogCallbackList::Token token);

    // Echo of each entry to stderr ("[Warning] text"); off by default, the player turns it on.
    static void SetConsoleOutput(bool enabled);
    static bool ConsoleOutput();
};

struct LogEntry {
    LogType type;
    std::string message;
    std::string stackTrace;
    std::thread::id thread;
};

// Records every entry logged while it is alive (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages(LogType type) const;
    bool Contains(std::string_view text) const;
    bool Contains(LogType type, std::string_view text) const;
    std::size_t Count(LogType type) const;
    std::size_t Size() const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    LogCallbackList::Token token_ = 0;
};

}  // namespace engine
