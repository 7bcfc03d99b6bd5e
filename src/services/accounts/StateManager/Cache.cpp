/*
 * Turns the user and session records into JSON text for the settings store and back, and keeps
 * each distribution's guest id there. The Stored types derive from the state records only to add
 * the JSON member tables, so saving copies a record into its stored form and reading copies the
 * base part back out. Text that cannot be read counts as nothing stored. Saving or clearing the
 * pair leaves the flush to the caller, while saving a guest id flushes at once.
 */
#include "services/accounts/StateManager/Cache.h"

#include <type_traits>

#include "json/Json.h"
#include "json/JsonDateTimeOffset.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Accounts {
namespace {

using platform::DateTimeOffset;
using platform::JsonMember;
using platform::JsonValue;

// The UTC clock reading without a zone designator: "2024-05-01T00:00:00". Text with a designator
// is read as it says.
struct UtcClockText {
    // Limits the converter to DateTimeOffset members.
    template <class V>
    static constexpr bool Converts = std::is_same_v<V, DateTimeOffset>;
    static void Write(const DateTimeOffset& value, JsonValue& out, platform::JsonWriteContext&) {
        // 08:00 on 2024-05-01 at +08:00 becomes "2024-05-01T00:00:00+00:00", and cutting the last
        // six characters leaves "2024-05-01T00:00:00". The conversion to UTC must come first: the
        // cut drops the offset, so any other offset would be lost.
        std::string text = value.ToUniversalTime().ToString();
        text.resize(text.size() - 6);  // "+00:00"
        out = std::move(text);
    }
    static void Read(const JsonValue& in, DateTimeOffset& value, platform::JsonReadContext& context) {
        // A null leaves the value as it was, which is the default date for a freshly made session.
        if (in.is_null()) return;
        if (!in.is_string()) context.Fail("A date-time must be text.");
        const std::string& text = in.get_ref<const std::string&>();
        // "2024-05-01T00:00:00" is tried with a Z added and so reads as UTC. Text that already
        // ends in a designator, such as "+08:00", does not parse with the extra Z and is read
        // unchanged by the second try.
        auto parsed = DateTimeOffset::Parse(text + "Z");
        if (!parsed) parsed = DateTimeOffset::Parse(text);
        // The dereference below relies on Fail not returning.
        if (!parsed) context.Fail("Not a date-time.");
        value = *parsed;
    }
};

// The stored forms: the state records with the member tables of the stored pair.
struct StoredUser : User {
    // The default constructor is for reading, where the members are filled in afterwards; the
    // other one copies a state record for writing.
    StoredUser() = default;
    explicit StoredUser(const User& user) : User(user) {}

    // These names are the stored format. Renaming one means that values saved under the old name
    // are no longer found.
    static constexpr auto JsonMembers() {
        using platform::JsonPresence;
        constexpr auto Value = JsonPresence::NeverNull;
        return std::tuple{
            JsonMember("Id", &StoredUser::Id, Value),
            JsonMember("CreatedAt", &StoredUser::CreatedAt, JsonPresence::NeverNull),
            JsonMember("AccountName", &StoredUser::AccountName),
            JsonMember("Email", &StoredUser::Email),
            JsonMember("Phone", &StoredUser::Phone),
            JsonMember("IsEmailValidated", &StoredUser::IsEmailValidated, Value),
            JsonMember("GooglePlay", &StoredUser::GooglePlay),
            JsonMember("Apple", &StoredUser::Apple),
            JsonMember("AppleGameCenter", &StoredUser::AppleGameCenter),
            JsonMember("NativeUserInfo", &StoredUser::NativeUserInfo),
            JsonMember("LegacyGateway", &StoredUser::LegacyGateway),
            JsonMember("PlayerId", &StoredUser::PlayerId, Value),
            JsonMember("BetaAccess", &StoredUser::BetaAccess, Value),
            JsonMember("Banned", &StoredUser::Banned, Value),
            JsonMember("RemainingBanTime", &StoredUser::RemainingBanTime, Value),
            JsonMember("IsNewUser", &StoredUser::IsNewUser, Value),
        };
    }
};

// Expire is written as a bare UTC clock reading through UtcClockText, unlike the user's CreatedAt,
// which uses the default date form.
struct StoredSession : Session {
    StoredSession() = default;
    explicit StoredSession(const Session& session) : Session(session) {}

    static constexpr auto JsonMembers() {
        return std::tuple{
            JsonMember("Token", &StoredSession::Token),
            JsonMember("Expire", &StoredSession::Expire, UtcClockText{}),
            JsonMember("LoginBy", &StoredSession::LoginBy, platform::JsonPresence::NeverNull),
        };
    }
};

// Each half is optional by itself, so a pair with only a session can be stored and read back.
struct StoredPair {
    std::optional<StoredUser> User;
    std::optional<StoredSession> Session;

    static constexpr auto JsonMembers() {
        return std::tuple{JsonMember("User", &StoredPair::User), JsonMember("Session", &StoredPair::Session)};
    }
};

// Member names match in any letter case when read, so "session" fills Session as well.
constexpr platform::JsonReadOptions ReadOptions{.ignoreCase = true};

}  // namespace

// The stored types' constructors from a record are explicit, so each half is built in place with
// emplace; an absent half stays empty.
std::string SdkStateCache::ToJson() const {
    StoredPair pair;
    if (User) pair.User.emplace(*User);
    if (Session) pair.Session.emplace(*Session);
    return platform::ToJson(pair);
}

SdkStateCache SdkStateCache::FromJson(std::string_view json) {
    const JsonValue document = platform::ParseJsonDocument(json);
    // Valid JSON of another kind, such as "[]" or a number, is refused here, before the members
    // are read.
    if (!document.is_object()) throw platform::JsonError("The stored session pair is not an object.");
    const auto pair = platform::FromJsonValue<StoredPair>(document, ReadOptions);
    SdkStateCache cache;
    // Copies only the base record out of the stored form. The Accounts qualifier is needed because
    // inside this class User and Session name the members, not the types.
    if (pair.User) cache.User = static_cast<const Accounts::User&>(*pair.User);
    if (pair.Session) cache.Session = static_cast<const Accounts::Session&>(*pair.Session);
    return cache;
}

// Reading never passes a parse error on to the caller: an unreadable entry gives null, just like
// an absent one, so start-up and renewal go on without a session. The entry itself is left in the
// store.
std::optional<SdkStateCache> Cache::GetSdkStateCache(Core::Libs::SdkCache& cache) {
    const std::string stored = cache.GetString(SdkStateCacheTag);
    if (stored.empty()) return std::nullopt;
    try {
        return SdkStateCache::FromJson(stored);
    } catch (const std::exception&) {
        // The text itself may hold the token: only the fact is logged.
        Core::Libs::LogHelper::Instance().LogWarning("GetSdkStateCache: the stored session does not read, ignored");
        return std::nullopt;
    }
}

void Cache::SaveSdkStateCache(Core::Libs::SdkCache& cache, const SdkStateCache& sessionInfo) {
    cache.SetString(SdkStateCacheTag, sessionInfo.ToJson());
}

// Not flushed here; AccountStateManager::Empty saves right after calling it.
void Cache::ClearSdkStateCache(Core::Libs::SdkCache& cache) { cache.Delete(SdkStateCacheTag); }

// The id is part of the key, so distributions using the same settings keep separate guests.
std::string Cache::GuestIdCacheKey(std::string_view distroId) { return "GUEST_ID#" + std::string(distroId); }

std::string Cache::GetGuestId(Core::Libs::SdkCache& cache, std::string_view distroId) {
    return cache.GetString(GuestIdCacheKey(distroId), "");
}

void Cache::SaveGuestId(Core::Libs::SdkCache& cache, std::string_view distroId, std::string_view guestId) {
    cache.SetString(GuestIdCacheKey(distroId), guestId);
    Core::Libs::DataHelper::Instance().Save();
}

}  // namespace Tandelle::Services::Accounts
