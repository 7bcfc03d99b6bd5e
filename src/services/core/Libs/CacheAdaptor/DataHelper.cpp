/*
 * Forwards every settings and file call to whichever two agents Init installed last. Data() and
 * Files() fetch the current agent for each call and throw when there is none, so Init has to come
 * first. The agents and the initialised flag are atomics, which lets calls from several threads
 * overlap with a forced replacement.
 */
#include "services/core/Libs/CacheAdaptor/DataHelper.h"

#include <stdexcept>

#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Core::Libs {

void DataHelper::Init(std::shared_ptr<IDataAgent> t, std::shared_ptr<IFileAgent> u, bool force) {
    if (IsInit() && !force) {
        LogHelper::Instance().LogError(
            "请勿重复设置数据代理，如果需要重置代理，请将force参数改为true强制设置，重复设置数据代理可能造成当前数据状态丢失");
        return;
    }
    // Both agents are stored before the flag is set, so a thread that sees IsInit() return true
    // also finds the agents in place.
    dataAgent.store(std::move(t));
    fileAgent.store(std::move(u));
    SetIsInit(true);
}

// Returns an owning copy, not a reference: the agent stays alive until the forwarded call ends,
// even if a forced Init replaces it meanwhile. A null agent given to Init ends in the same
// exception as no Init at all.
std::shared_ptr<IDataAgent> DataHelper::Data() const {
    if (auto agent = dataAgent.load()) return agent;
    throw std::logic_error("DataHelper is used before Init: no data agent");
}

std::shared_ptr<IFileAgent> DataHelper::Files() const {
    if (auto agent = fileAgent.load()) return agent;
    throw std::logic_error("DataHelper is used before Init: no file agent");
}

// The object templates inherited from IDataAgent and IFileAgent reach the agents too, as they are
// built on these string and file overrides.
bool DataHelper::HasKey(std::string_view key) { return Data()->HasKey(key); }
void DataHelper::SetInt(std::string_view key, int value) { Data()->SetInt(key, value); }
int DataHelper::GetInt(std::string_view key, int default_value) { return Data()->GetInt(key, default_value); }
void DataHelper::SetString(std::string_view key, std::string_view value) { Data()->SetString(key, value); }
std::string DataHelper::GetString(std::string_view key, std::string_view default_value) {
    return Data()->GetString(key, default_value);
}
void DataHelper::SetFloat(std::string_view key, float value) { Data()->SetFloat(key, value); }
float DataHelper::GetFloat(std::string_view key, float default_value) { return Data()->GetFloat(key, default_value); }
void DataHelper::DeleteKey(std::string_view key) { Data()->DeleteKey(key); }
void DataHelper::Save() { Data()->Save(); }
void DataHelper::DeleteData() { Data()->DeleteData(); }

std::string DataHelper::InternalPersistentPath() { return Files()->InternalPersistentPath(); }
void DataHelper::WriteFile(std::string_view path, std::string_view contents) { Files()->WriteFile(path, contents); }
std::string DataHelper::ReadFile(std::string_view path) { return Files()->ReadFile(path); }
void DataHelper::WriteByte(std::string_view path, const std::vector<std::uint8_t>& contents) {
    Files()->WriteByte(path, contents);
}
std::vector<std::uint8_t> DataHelper::ReadByte(std::string_view path) { return Files()->ReadByte(path); }
bool DataHelper::Exists(std::string_view path) { return Files()->Exists(path); }
void DataHelper::DeleteFile(std::string_view path) { Files()->DeleteFile(path); }

}  // namespace Tandelle::Services::Core::Libs
