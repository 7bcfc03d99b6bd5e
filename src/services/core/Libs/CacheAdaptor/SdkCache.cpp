/*
 * Stores one cache's login data and account list under keys that carry its CacheId. Two tags are
 * secure and live in SecureStore, while the rest go through DataHelper, which must be initialised
 * first. Each secure read, write or delete also removes any plain copy under the same key.
 */
#include "services/core/Libs/CacheAdaptor/SdkCache.h"

#include "prefs/SecureStore.h"

namespace Tandelle::Services::Core::Libs {

SdkCache::SdkCache(std::string cacheId) : CacheId(std::move(cacheId)) {}

bool SdkCache::IsSecureTag(std::string_view tag) {
    return tag == LastLoginSuccessPasswordTag || tag == SdkStateCacheTag;
}

// Tag "abc" with CacheId "7" gives "abc#7", which keeps caches with different ids apart in the
// shared stores.
std::string SdkCache::Key(std::string_view tag) const { return std::string(tag) + "#" + CacheId; }

std::string SdkCache::GetString(std::string_view tag, std::string_view defaultValue) {
    // The default stands in only for a value absent from both stores; a stored empty string is
    // returned as it is.
    if (IsSecureTag(tag)) return ReadSecure(tag).value_or(std::string(defaultValue));
    return DataHelper::Instance().GetString(Key(tag), defaultValue);
}

void SdkCache::SetString(std::string_view tag, std::string_view value) {
    if (IsSecureTag(tag)) return WriteSecure(tag, value);
    DataHelper::Instance().SetString(Key(tag), value);
}

void SdkCache::Delete(std::string_view tag) {
    if (IsSecureTag(tag)) {
        platform::SecureStore::Default().DeleteKey(Key(tag));
        // Without this, a leftover plain copy would be picked up by the next ReadSecure and the
        // deleted value would come back.
        DropPlain(tag);
        return;
    }
    DataHelper::Instance().DeleteKey(Key(tag));
}

std::string SdkCache::LastLoginSuccessAccount() { return GetString(LastLoginSuccessAccountTag); }

void SdkCache::SetLastLoginSuccessAccount(std::string_view value) { SetString(LastLoginSuccessAccountTag, value); }

std::string SdkCache::LastLoginSuccessPassword() { return ReadSecure(LastLoginSuccessPasswordTag).value_or(""); }

void SdkCache::SetLastLoginSuccessPassword(std::string_view value) { WriteSecure(LastLoginSuccessPasswordTag, value); }

void SdkCache::WriteSecure(std::string_view tag, std::string_view value) {
    platform::SecureStore::Default().SetString(Key(tag), value);
    DropPlain(tag);
}

std::optional<std::string> SdkCache::ReadSecure(std::string_view tag) {
    const std::string key = Key(tag);
    auto& secure = platform::SecureStore::Default();
    std::optional<std::string> value = secure.GetString(key);
    DataHelper& data = DataHelper::Instance();
    if (!value && data.HasKey(key)) {
        // A value an older version kept in the clear: it moves to the secure store.
        value = data.GetString(key, "");
        // The secure copy is written before the plain one is dropped, so an exception here leaves
        // the old value readable.
        secure.SetString(key, *value);
    }
    DropPlain(tag);
    return value;
}

void SdkCache::DropPlain(std::string_view tag) {
    const std::string key = Key(tag);
    DataHelper& data = DataHelper::Instance();
    // Secure reads come through here each time, so this check spares them a Save when there is
    // nothing to remove.
    if (!data.HasKey(key)) return;
    data.DeleteKey(key);
    data.Save();  // folds the log into the file, so no copy of the old value stays behind
}

// Loads the list on first use and then hands out the cached list itself. Changes made through the
// reference are stored only when SaveUsedAccounts runs.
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

// If the list has not been loaded or set yet, this writes an empty one over whatever is stored, so
// call UsedAccounts first.
void SdkCache::SaveUsedAccounts() { SaveObject(UsedAccountsTag, _usedAccounts.value_or(std::vector<std::string>{})); }

}  // namespace Tandelle::Services::Core::Libs
