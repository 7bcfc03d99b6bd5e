/*
 * Holds the process-wide state behind the messenger templates: the loom in an atomic slot, and the
 * listener table, which is used under Mutex().
 */
#include "services/accounts/Utils/EventSystem.h"

#include <atomic>

namespace Tandelle::Services::Accounts::Utils {
namespace {

std::atomic<std::shared_ptr<ILoom>>& LoomSlot() {
    static std::atomic<std::shared_ptr<ILoom>> slot;
    return slot;
}

}  // namespace

void EventSystem::SetLoom(std::shared_ptr<ILoom> loom) { LoomSlot().store(std::move(loom)); }
// Returns an owning copy, so a loom replaced meanwhile stays alive while the caller uses it.
std::shared_ptr<ILoom> EventSystem::Loom() { return LoomSlot().load(); }

std::mutex& EventSystem::Mutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<std::uint32_t, EventSystem::Entry>& EventSystem::Table() {
    // Allocated and not deleted, so it stays usable during static destruction.
    static auto* table = new std::unordered_map<std::uint32_t, Entry>();
    return *table;
}

std::string EventSystem::SignatureName(std::size_t arity) {
    // Two arguments give "Action`2".
    return arity == 0 ? "Action" : "Action`" + std::to_string(arity);
}

EventSystem::BroadcastException EventSystem::CreateBroadcastSignatureException(std::uint32_t key) {
    return BroadcastException("Broadcasting message \"" + std::to_string(key) +
                              "\" but listeners have a different signature than the broadcaster.");
}

void EventSystem::Clear() {
    std::lock_guard lock(Mutex());
    Table().clear();
}

}  // namespace Tandelle::Services::Accounts::Utils
