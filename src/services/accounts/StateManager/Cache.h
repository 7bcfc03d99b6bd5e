#pragma once

// The account SDK's entries in the per-game stored settings: the session pair of the last full
// login (a credential: kept in the secure store) and the guest id of each distribution (plain).

#include <optional>
#include <string>
#include <string_view>

#include "services/accounts/StateManager/SdkState.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"

namespace Tandelle::Services::Accounts {

// The stored pair.
class SdkStateCache {
public:
    std::optional<Accounts::User> User;
    std::optional<Accounts::Session> Session;

    // Indented JSON: {"User": {...} or null, "Session": {...} or null}.
    std::string ToJson() const;
    // Throws platform::JsonError for text that is no such pair.
    static SdkStateCache FromJson(std::string_view json);
};

class Cache {
public:
    static constexpr std::string_view SdkStateCacheTag = Core::Libs::SdkCache::SdkStateCacheTag;

    // Null when nothing (or empty text) is stored, or the stored text is no pair (logged).
    static std::optional<SdkStateCache> GetSdkStateCache(Core::Libs::SdkCache& cache);
    // Writes the pair; the caller flushes.
    static void SaveSdkStateCache(Core::Libs::SdkCache& cache, const SdkStateCache& sessionInfo);
    static void ClearSdkStateCache(Core::Libs::SdkCache& cache);

    // "GUEST_ID#" + distro id.
    static std::string GuestIdCacheKey(std::string_view distroId);
    // Empty text when absent.
    static std::string GetGuestId(Core::Libs::SdkCache& cache, std::string_view distroId);
    // Written and flushed: a guest id lost to a crash would make a new guest account next time.
    static void SaveGuestId(Core::Libs::SdkCache& cache, std::string_view distroId, std::string_view guestId);
};

}  // namespace Tandelle::Services::Accounts
