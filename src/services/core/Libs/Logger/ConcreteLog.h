#pragma once

// The log agent the front installs: keeps every entry in memory, in order, until ClearLog, and
// prints each new one to the engine log while LogHelper::IsShowLog is on. Safe from any thread.

#include <functional>
#include <mutex>
#include <vector>

#include "services/core/Libs/Logger/ILog.h"

namespace Tandelle::Services::Core::Libs {

class ConcreteLog : public ILog {
public:
    void ShowLog(std::string_view data, LogType logType) override;
    void Log(const LogObject& data) override;
    void Log(const LogObject& data, std::string_view tag) override;
    void Log(const LogObject& data, int tag) override;
    void LogWarning(const LogObject& message) override;
    void LogWarning(const LogObject& message, std::string_view tag) override;
    void LogWarning(const LogObject& message, int tag) override;
    void LogError(const LogObject& message) override;
    void LogError(const LogObject& message, std::string_view tag) override;
    void LogError(const LogObject& message, int tag) override;
    LogLines GetAllLog() override;
    void ClearLog() override;
    void AddLog(const LogObject& data, LogType logType, std::string_view tag1, int tag2) override;
    // A JSON array of entries ("logType", "Tag1", "Tag2", "data", "UnixTick"), appended in order.
    void ReadLog(std::string_view data) override;
    bool FindLog(std::string_view keyword, LogLines& result) override;
    bool FindTagLog(std::string_view tag, LogLines& result) override;
    bool FindTagLog(int tag, LogLines& result) override;

    // A copy of the entries, oldest first.
    std::vector<LogData> Entries() const;

private:
    bool Find(const std::function<bool(const LogData&)>& match, LogLines& result) const;

    mutable std::mutex mutex_;
    std::vector<LogData> logDatas;
};

}  // namespace Tandelle::Services::Core::Libs
