#pragma once

// Per-game stored settings: every key is the caller's tag, "#" and CacheId (the game id). Runs on
// the main thread. Credentials (the last login's password, the stored session) are kept in the
// platform's secure-value store under the same key, never in the plain settings; a plain value
// left by an older version moves there on first read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/core/Libs/CacheAdaptor/DataHelper.h"

namespace Tandelle::Services::Core::Libs {

class SdkCache {
public:
    static constexpr std::string_view LastLoginSuccessAccountTag = "LastLoginSuccessAccount";
    static constexpr std::string_view LastLoginSuccessPasswordTag = "LastLoginSuccessPassword";
    static constexpr std::string_view UsedAccountsTag = "UsedAccounts";
    static constexpr std::string_view SdkStateCacheTag = "SdkStateCache";

    // Whether the tag's value is served by the secure store.
    static bool IsSecureTag(std::string_view tag);

    explicit SdkCache(std::string cacheId);

    std::string CacheId;

    // tag + "#" + CacheId.
    std::string Key(std::string_view tag) const;

    // Secure tags are served by the secure store here too.
    std::string GetString(std::string_view tag, std::string_view defaultValue = "");
    void SetString(std::string_view tag, std::string_view value);
    void Delete(std::string_view tag);

    // T's empty value when nothing is stored.
    template <class T>
    T GetObject(std::string_view tag) {
        return DataHelper::Instance().GetObject<T>(Key(tag));
    }
    template <class T>
    void SaveObject(std::string_view tag, const T& t) {
        DataHelper::Instance().SetObject(Key(tag), t);
    }

    std::string LastLoginSuccessAccount();
    void SetLastLoginSuccessAccount(std::string_view value);
    std::string LastLoginSuccessPassword();
    void SetLastLoginSuccessPassword(std::string_view value);

    // Read once, then kept; a fresh device gets an empty list, saved at once. Callers that change
    // the list in place call SaveUsedAccounts afterwards.
    std::vector<std::string>& UsedAccounts();
    void SetUsedAccounts(std::vector<std::string> accounts);
    void SaveUsedAccounts();

private:
    std::optional<std::string> ReadSecure(std::string_view tag);
    void WriteSecure(std::string_view tag, std::string_view value);
    void DropPlain(std::string_view tag);

    std::optional<std::vector<std::string>> _usedAccounts;
};

}  // namespace Tandelle::Services::Core::Libs
