/*
 * Keeps a stored list of the orders whose claims went out, each flagged once the game has the
 * order, so that a lost reply can be settled later. Sent adds entries before the requests,
 * HandedOver closes them, and the two Awaiting queries read what is still open. Each public method
 * takes the mutex and works on a freshly loaded copy; the Locked helpers need that mutex held and
 * do not take it themselves. After a failed write, unsaved_ takes precedence over the stored list.
 */
#include "services/accounts/Features/Payments/ClaimJournal.h"

#include <algorithm>
#include <string>

#include "engine/Debug.h"
#include "services/accounts/Features/Payments/StoredList.h"

namespace Tandelle::Services::Accounts::Features::detail {

void ClaimJournal::Sent(Core::Libs::SdkCache& cache, const std::vector<std::int64_t>& orderIds) {
    std::lock_guard lock(mutex_);
    auto entries = LoadLocked(cache);
    const std::size_t before = entries.size();
    // The check runs against the growing list, so a repeated id is added once: with 5 already
    // handed over and ids 5, 7, 7, a single open entry for 7 is added.
    for (const std::int64_t id : orderIds)
        if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.Order_id == id; }))
            entries.push_back(Entry{id, false});
    if (entries.size() != before) StoreLocked(cache, std::move(entries));
}

void ClaimJournal::HandedOver(Core::Libs::SdkCache& cache, std::int64_t orderId) {
    std::lock_guard lock(mutex_);
    auto entries = LoadLocked(cache);
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.Order_id == orderId && e.Handed_over; }))
        return;
    // Removed and added again at the back, so the list is ordered by hand-over; an order that Sent
    // never noted is recorded as well.
    std::erase_if(entries, [&](const Entry& e) { return e.Order_id == orderId; });
    entries.push_back(Entry{orderId, true});
    std::size_t handed = std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.Handed_over; });
    // The oldest handed-over entries go first: with 257 of them the first is dropped, the count
    // falls to 256 and the rest stay. Open entries are not touched, however many there are.
    std::erase_if(entries, [&](const Entry& e) { return e.Handed_over && handed > HandedOverKept && handed-- > 0; });
    StoreLocked(cache, std::move(entries));
}

bool ClaimJournal::Awaiting(Core::Libs::SdkCache& cache, std::int64_t orderId) {
    std::lock_guard lock(mutex_);
    const auto entries = LoadLocked(cache);
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.Order_id == orderId && !e.Handed_over; });
}

std::set<std::int64_t> ClaimJournal::AwaitingOrders(Core::Libs::SdkCache& cache) {
    std::lock_guard lock(mutex_);
    std::set<std::int64_t> ids;
    for (const Entry& e : LoadLocked(cache))
        if (!e.Handed_over) ids.insert(e.Order_id);
    return ids;
}

std::vector<ClaimJournal::Entry> ClaimJournal::LoadLocked(Core::Libs::SdkCache& cache) {
    if (unsaved_) {
        // Copied first, because StoreLocked either clears unsaved_ or replaces it.
        auto entries = *unsaved_;
        StoreLocked(cache, entries);  // a write that failed is tried again at every use
        return entries;
    }
    return ReadStoredList<Entry>(cache, Tag, std::string(Tag) + ".unreadable");
}

void ClaimJournal::StoreLocked(Core::Libs::SdkCache& cache, std::vector<Entry> entries) {
    try {
        SaveStoredList(cache, Tag, entries);
        unsaved_.reset();
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("the claim journal cannot be written; kept for the next write: ") + e.what());
        unsaved_ = std::move(entries);
    }
}

}  // namespace Tandelle::Services::Accounts::Features::detail
