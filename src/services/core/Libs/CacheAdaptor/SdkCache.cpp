#include "services/core/Libs/CacheAdaptor/SdkCache.h"

#include "prefs/SecureStore.h"

namespace Tandelle::Services::Core::Libs {

SdkCache::SdkCache(std::string cacheId) : CacheId(std::move(cacheId)) {}

std::string SdkCache::Key(std::string_view tag) const { return std::string(tag) + "#" + CacheId; }

std::string SdkCache::GetString(std::string_view tag, std::string_view defaultValue) {
    return DataHelper::Instance().GetString(Key(tag), defaultValue);
}

void SdkCache::SetString(std::string_view tag, std::string_view value) {
    DataHelper::Instance().SetString(Key(tag), value);
}

void SdkCache::Delete(std::string_view tag) { DataHelper::Instance().DeleteKey(Key(tag)); }

std::string SdkCache::LastLoginSuccessAccount() { return GetString(LastLoginSuccessAccountTag); }

void SdkCache::SetLastLoginSuccessAccount(std::string_view value) { SetString(LastLoginSuccessAccountTag, value); }

std::string SdkCache::LastLoginSuccessPassword() {
    const std::string key = Key(LastLoginSuccessPasswordTag);
    auto& secure = platform::SecureStore::Default();
    if (auto value = secure.GetString(key)) return *value;
    DataHelper& data = DataHelper::Instance();
    if (!data.HasKey(key)) return "";
    // A password an older version kept in the clear: move it, and flush so no copy stays behind.
    std::string legacy = data.GetString(key, "");
    secure.SetString(key, legacy);
    data.DeleteKey(key);
    data.Save();
    return legacy;
}

void SdkCache::SetLastLoginSuccessPassword(std::string_view value) {
    const std::string key = Key(LastLoginSuccessPasswordTag);
    platform::SecureStore::Default().SetString(key, value);
    DataHelper& data = DataHelper::Instance();
    if (data.HasKey(key)) {
        data.DeleteKey(key);
        data.Save();
    }
}

std::vector<std::string>& SdkCache::UsedAccounts() {
    if (!_usedAccounts) {
        auto stored = GetObject<std::optional<std::vector<std::string>>>(UsedAccountsTag);
        if (stored) {
            _usedAccounts = std::move(stored);
        } else {
            _usedAccounts.emplace();
            SaveUsedAccounts();
        }
    }
    return *_usedAccounts;
}

void SdkCache::SetUsedAccounts(std::vector<std::string> accounts) {
    _usedAccounts = std::move(accounts);
    SaveUsedAccounts();
}

void SdkCache::SaveUsedAccounts() { SaveObject(UsedAccountsTag, _usedAccounts.value_or(std::vector<std::string>{})); }

}  // namespace Tandelle::Services::Core::Libs
