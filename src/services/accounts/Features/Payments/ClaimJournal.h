#pragma once

// The claims this device sent. Each order is written down, flushed, before its claim request goes
// out, and marked handed over once the game has it. A claim whose reply never arrived (dropped,
// resent by the transport and answered "already claimed", retries run out, the app killed) is then
// told apart from an old delivery: the order is read back and handed over once, in this run or a
// later one. Thread-safe.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "services/accounts/Features/Payments/WireRules.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"

namespace Tandelle::Services::Accounts::Features::detail {

class ClaimJournal {
public:
    static constexpr const char* Tag = "OrderClaims";
    // Handed-over entries kept to tell a repeated claim of a delivered order; older ones go.
    static constexpr std::size_t HandedOverKept = 256;

    struct Entry {
        std::int64_t Order_id = 0;
        bool Handed_over = false;

        static constexpr auto JsonMembers() {
            using namespace Tandelle::Payment::V1::Wire;
            return std::tuple{JsonMember("order_id", &Entry::Order_id, Required, JsonInt64AsString{}),
                              JsonMember("handed_over", &Entry::Handed_over, NeverNull)};
        }
    };

    // Before the claims of the orders are sent. An order handed over already stays so.
    void Sent(Core::Libs::SdkCache& cache, const std::vector<std::int64_t>& orderIds);
    // The game has the order.
    void HandedOver(Core::Libs::SdkCache& cache, std::int64_t orderId);
    // Claimed by this device, perhaps without its reply, and not handed over yet.
    bool Awaiting(Core::Libs::SdkCache& cache, std::int64_t orderId);
    std::set<std::int64_t> AwaitingOrders(Core::Libs::SdkCache& cache);

private:
    std::vector<Entry> LoadLocked(Core::Libs::SdkCache& cache);
    // A write that fails is logged and kept here, tried again at the next use.
    void StoreLocked(Core::Libs::SdkCache& cache, std::vector<Entry> entries);

    std::mutex mutex_;
    std::optional<std::vector<Entry>> unsaved_;
};

}  // namespace Tandelle::Services::Accounts::Features::detail
