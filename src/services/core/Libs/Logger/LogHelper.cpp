/*
 * Forwards every logging call to the installed agent and does nothing, or returns an empty answer,
 * while there is none. Each call takes its own reference to the agent once, so the null check and
 * the call see the same object even if Init replaces it meanwhile. The agent and the init flag are
 * separate atomics, written only in a fixed order by Init.
 */
#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Core::Libs {

void LogHelper::Init(std::shared_ptr<ILog> t, bool force) {
    if (IsInit() && !force) {
        // The refusal is logged through the agent that stays in place, and the new one is released
        // unused.
        LogError(
            "请勿重复设置log代理，如果需要重置代理，请将force参数改为true强制设置，重置log代理可能造成当前日志数据丢失");
        return;
    }
    // The agent is stored before the flag is set, so a thread that sees the flag set by this call
    // also finds the agent. With force, a replaced agent lives on until calls already running in
    // it finish; its entries are not carried over.
    _agent.store(std::move(t));
    SetIsInit(true);
}

void LogHelper::ShowLog(std::string_view data, LogType logType) {
    if (auto agent = Agent()) agent->ShowLog(data, logType);
}

void LogHelper::Log(const LogObject& data) {
    if (auto agent = Agent()) agent->Log(data);
}
void LogHelper::Log(const LogObject& data, std::string_view tag) {
    if (auto agent = Agent()) agent->Log(data, tag);
}
void LogHelper::Log(const LogObject& data, int tag) {
    if (auto agent = Agent()) agent->Log(data, tag);
}
void LogHelper::LogWarning(const LogObject& message) {
    if (auto agent = Agent()) agent->LogWarning(message);
}
void LogHelper::LogWarning(const LogObject& message, std::string_view tag) {
    if (auto agent = Agent()) agent->LogWarning(message, tag);
}
void LogHelper::LogWarning(const LogObject& message, int tag) {
    if (auto agent = Agent()) agent->LogWarning(message, tag);
}
void LogHelper::LogError(const LogObject& message) {
    if (auto agent = Agent()) agent->LogError(message);
}
void LogHelper::LogError(const LogObject& message, std::string_view tag) {
    if (auto agent = Agent()) agent->LogError(message, tag);
}
void LogHelper::LogError(const LogObject& message, int tag) {
    if (auto agent = Agent()) agent->LogError(message, tag);
}

LogLines LogHelper::GetAllLog() {
    if (auto agent = Agent()) return agent->GetAllLog();
    return std::nullopt;
}

void LogHelper::ClearLog() {
    if (auto agent = Agent()) agent->ClearLog();
}

void LogHelper::AddLog(const LogObject& data, LogType logType, std::string_view tag1, int tag2) {
    if (auto agent = Agent()) agent->AddLog(data, logType, tag1, tag2);
}

void LogHelper::ReadLog(std::string_view data) {
    if (auto agent = Agent()) agent->ReadLog(data);
}

bool LogHelper::FindLog(std::string_view keyword, LogLines& result) {
    if (auto agent = Agent()) return agent->FindLog(keyword, result);
    // Gives the caller a list that can be read without a null check, overwriting whatever result
    // held before.
    result.emplace();
    return false;
}

bool LogHelper::FindTagLog(std::string_view tag, LogLines& result) {
    if (auto agent = Agent()) return agent->FindTagLog(tag, result);
    result.emplace();
    return false;
}

bool LogHelper::FindTagLog(int tag, LogLines& result) {
    if (auto agent = Agent()) return agent->FindTagLog(tag, result);
    result.emplace();
    return false;
}

}  // namespace Tandelle::Services::Core::Libs
