#pragma once

// The process-wide log facade. Without an agent everything logged is dropped; the service front
// installs a ConcreteLog at its construction.

#include <atomic>
#include <memory>

#include "services/core/Libs/InitContracts.h"
#include "services/core/Libs/Logger/ILog.h"
#include "services/core/Libs/Singleton.h"

namespace Tandelle::Services::Core::Libs {

class LogHelper : public Singleton<LogHelper>, public ILog, public IInitEx<std::shared_ptr<ILog>> {
public:
    // Whether the agent prints new entries to the engine log.
    static inline std::atomic<bool> IsShowLog{false};

    bool IsInit() const override { return isInit_; }
    void SetIsInit(bool value) override { isInit_ = value; }
    // A second Init without force logs an error and keeps the first agent.
    void Init(std::shared_ptr<ILog> t, bool force) override;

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
    // No agent: nullopt.
    LogLines GetAllLog() override;
    void ClearLog() override;
    void AddLog(const LogObject& data, LogType logType, std::string_view tag1, int tag2) override;
    void ReadLog(std::string_view data) override;
    // No agent: false with an empty list.
    bool FindLog(std::string_view keyword, LogLines& result) override;
    bool FindTagLog(std::string_view tag, LogLines& result) override;
    bool FindTagLog(int tag, LogLines& result) override;

protected:
    LogHelper() = default;
    friend class Singleton<LogHelper>;

private:
    std::shared_ptr<ILog> Agent() const { return _agent.load(); }

    std::atomic<std::shared_ptr<ILog>> _agent;
    std::atomic<bool> isInit_{false};
};

}  // namespace Tandelle::Services::Core::Libs
