/*
 * Defines what a logger accepts and offers. Callers pass any value, which turns into a LogObject
 * holding its text, and an ILog receives that text with a severity and optional tags. ConcreteLog
 * implements the interface by storing entries, LogHelper by forwarding to another ILog.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/core/Libs/ADT/TextForm.h"
#include "services/core/Libs/Logger/LogData.h"

namespace Tandelle::Services::Core::Libs {

// What may be logged: any value, taken by its text form (a text as it is, an exception as
// "<type>: <message>").
class LogObject {
public:
    // The text is made at the call site, before the logger runs, so its cost is paid even when the
    // entry is then dropped.
    template <class V>
    LogObject(const V& value) : text_(TextForm(value)) {}  // NOLINT: implicit on purpose
    // String literals take this overload rather than the template; a null pointer becomes an empty
    // text.
    LogObject(const char* text) : text_(text ? text : "") {}

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

using LogLines = std::optional<std::vector<std::string>>;

class ILog {
public:
    virtual ~ILog() = default;
    virtual void ShowLog(std::string_view data, LogType logType) = 0;
    virtual void Log(const LogObject& data) = 0;
    virtual void Log(const LogObject& data, std::string_view tag) = 0;
    virtual void Log(const LogObject& data, int tag) = 0;
    virtual void LogWarning(const LogObject& message) = 0;
    virtual void LogWarning(const LogObject& message, std::string_view tag) = 0;
    virtual void LogWarning(const LogObject& message, int tag) = 0;
    virtual void LogError(const LogObject& message) = 0;
    virtual void LogError(const LogObject& message, std::string_view tag) = 0;
    virtual void LogError(const LogObject& message, int tag) = 0;
    virtual LogLines GetAllLog() = 0;
    virtual void ClearLog() = 0;
    virtual void AddLog(const LogObject& data, LogType logType, std::string_view tag1, int tag2) = 0;
    virtual void ReadLog(std::string_view data) = 0;
    // Test the return value rather than result: on false, ConcreteLog leaves nullopt while
    // LogHelper without an agent leaves an empty list.
    virtual bool FindLog(std::string_view keyword, LogLines& result) = 0;
    virtual bool FindTagLog(std::string_view tag, LogLines& result) = 0;
    virtual bool FindTagLog(int tag, LogLines& result) = 0;
};

}  // namespace Tandelle::Services::Core::Libs
