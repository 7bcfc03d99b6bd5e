/*
 * Holds the identity service's data in memory, in maps keyed by account id, with country or
 * session id added where an account can have several entries. Every method takes the one mutex for
 * its whole body, and the readers return copies, so no caller keeps a reference into a map that
 * another thread may change.
 */
#include "emulator/Identities.h"

#include <limits>

namespace emulator {
namespace {

// Copies the value out and never inserts; call it with the mutex held.
template <class Map, class Key>
std::optional<typename Map::mapped_type> Lookup(const Map& map, const Key& key) {
    auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional(it->second);
}

}  // namespace

void Identities::SetIdentity(int64_t uid, IdentityRecord identity) {
    std::lock_guard lock(mutex_);
    identities_[uid] = std::move(identity);
}

std::optional<IdentityRecord> Identities::Identity(int64_t uid) const {
    std::lock_guard lock(mutex_);
    return Lookup(identities_, uid);
}

void Identities::SetVNIdentity(int64_t uid, VNIdentityRecord identity) {
    std::lock_guard lock(mutex_);
    vnIdentities_[uid] = std::move(identity);
}

std::optional<VNIdentityRecord> Identities::VNIdentity(int64_t uid) const {
    std::lock_guard lock(mutex_);
    return Lookup(vnIdentities_, uid);
}

void Identities::SetPurchasedAmount(int64_t uid, double amount) {
    std::lock_guard lock(mutex_);
    amounts_[uid] = amount;
}

double Identities::PurchasedAmount(int64_t uid) const {
    std::lock_guard lock(mutex_);
    // An account with no amount set reads as 0, and no entry is created.
    return Lookup(amounts_, uid).value_or(0);
}

bool Identities::AddGameTime(int64_t uid, const std::string& country, int64_t seconds) {
    std::lock_guard lock(mutex_);
    int64_t& total = gameTime_[{uid, country}];
    // Compares against the room left, because adding first could itself overflow. With a total 5
    // below the maximum, 5 more seconds fit and 6 are refused, leaving the total as it was.
    if (seconds > std::numeric_limits<int64_t>::max() - total) return false;
    total += seconds;
    return true;
}

int64_t Identities::GameTime(int64_t uid, const std::string& country) const {
    std::lock_guard lock(mutex_);
    return Lookup(gameTime_, std::pair(uid, country)).value_or(0);
}

void Identities::BeginSession(int64_t uid, const std::string& sessionId, const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    // Beginning an id again replaces its record: the session is open once more and its heartbeat
    // count and last beat return to 0.
    sessions_[{uid, sessionId}] = PlaySession{deviceId, true};
}

void Identities::EndSession(int64_t uid, const std::string& sessionId) {
    std::lock_guard lock(mutex_);
    // The entry stays with its counts, so Session can still report it; an unknown id is ignored.
    if (auto it = sessions_.find({uid, sessionId}); it != sessions_.end()) it->second.open = false;
}

bool Identities::HeartBeat(int64_t uid, const std::string& sessionId, int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find({uid, sessionId});
    if (it == sessions_.end() || !it->second.open) return false;
    ++it->second.heartBeats;
    it->second.lastBeat = now;
    return true;
}

std::optional<PlaySession> Identities::Session(int64_t uid, const std::string& sessionId) const {
    std::lock_guard lock(mutex_);
    return Lookup(sessions_, std::pair(uid, sessionId));
}

}  // namespace emulator
