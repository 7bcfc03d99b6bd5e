/*
 * Stores log entries in a vector guarded by one mutex and searches or copies them on request.
 * Every Log, LogWarning and LogError overload ends in AddLog, which stores the entry first and
 * then prints it if printing is on. Readers get copies, so nothing they hold refers to the guarded
 * vector.
 */
#include "services/core/Libs/Logger/ConcreteLog.h"

#include "engine/Debug.h"
#include "services/core/Libs/JsonHelper.h"
#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Core::Libs {

// Prints without storing and without looking at IsShowLog; that check is made in AddLog.
void ConcreteLog::ShowLog(std::string_view data, LogType logType) {
    switch (logType) {
        case LogType::Error: engine::Debug::LogError(std::string(data)); break;
        case LogType::Warning: engine::Debug::LogWarning(std::string(data)); break;
        default: engine::Debug::Log(std::string(data)); break;
    }
}

void ConcreteLog::AddLog(const LogObject& data, LogType logType, std::string_view tag1, int tag2) {
    {
        // The entry is built in place under the lock, so its time stamp is taken in the same order
        // as it is stored. The lock ends before ShowLog, which keeps other threads from waiting on
        // engine output.
        std::lock_guard lock(mutex_);
        logDatas.emplace_back(data.Text(), logType, std::string(tag1), tag2);
    }
    if (LogHelper::IsShowLog) ShowLog(data.Text(), logType);
}

// An empty text tag and -1 stand for "no tag" in this and the following overloads.
void ConcreteLog::Log(const LogObject& data) { AddLog(data, LogType::Log, "", -1); }
void ConcreteLog::Log(const LogObject& data, std::string_view tag) { AddLog(data, LogType::Log, tag, -1); }
void ConcreteLog::Log(const LogObject& data, int tag) { AddLog(data, LogType::Log, "", tag); }
void ConcreteLog::LogWarning(const LogObject& message) { AddLog(message, LogType::Warning, "", -1); }
void ConcreteLog::LogWarning(const LogObject& message, std::string_view tag) {
    AddLog(message, LogType::Warning, tag, -1);
}
void ConcreteLog::LogWarning(const LogObject& message, int tag) { AddLog(message, LogType::Warning, "", tag); }
void ConcreteLog::LogError(const LogObject& message) { AddLog(message, LogType::Error, "", -1); }
void ConcreteLog::LogError(const LogObject& message, std::string_view tag) { AddLog(message, LogType::Error, tag, -1); }
void ConcreteLog::LogError(const LogObject& message, int tag) { AddLog(message, LogType::Error, "", tag); }

// With nothing logged this is an empty list, not nullopt; LogHelper gives nullopt when it has no
// agent.
LogLines ConcreteLog::GetAllLog() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    lines.reserve(logDatas.size());
    for (const auto& entry : logDatas) lines.push_back(entry.ToString());
    return lines;
}

void ConcreteLog::ClearLog() {
    std::lock_guard lock(mutex_);
    logDatas.clear();
}

void ConcreteLog::ReadLog(std::string_view data) {
    // Parsing must stay ahead of the lock: without a JSON implementation JsonHelper logs an error,
    // which can come back to this object's AddLog and would block on the mutex already held. Text
    // that fails to parse throws here, before any entry is added.
    auto entries = JsonHelper::Instance().ParseJson<std::vector<LogData>>(data);
    std::lock_guard lock(mutex_);
    for (auto& entry : entries) logDatas.push_back(std::move(entry));
}

// The match runs under the non-recursive mutex, so it must not log or call back into this object.
bool ConcreteLog::Find(const std::function<bool(const LogData&)>& match, LogLines& result) const {
    std::vector<std::string> found;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : logDatas)
            if (match(entry)) found.push_back(entry.ToString());
    }
    if (found.empty()) {
        result.reset();
        return false;
    }
    result = std::move(found);
    return true;
}

// The comparison is case-sensitive and looks at the message only, not the tags; an empty keyword
// matches every entry.
bool ConcreteLog::FindLog(std::string_view keyword, LogLines& result) {
    return Find([keyword](const LogData& e) { return e.data.find(keyword) != std::string::npos; }, result);
}

bool ConcreteLog::FindTagLog(std::string_view tag, LogLines& result) {
    return Find([tag](const LogData& e) { return e.Tag1 == tag; }, result);
}

// Searching for -1 finds the entries logged without a number tag.
bool ConcreteLog::FindTagLog(int tag, LogLines& result) {
    return Find([tag](const LogData& e) { return e.Tag2 == tag; }, result);
}

std::vector<LogData> ConcreteLog::Entries() const {
    std::lock_guard lock(mutex_);
    return logDatas;
}

}  // namespace Tandelle::Services::Core::Libs
