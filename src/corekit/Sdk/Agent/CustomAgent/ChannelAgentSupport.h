#pragma once

// Pieces shared by the channel agents: the pending history request, the pre-pay JSON object and
// the text form of members of a Java answer. Pulls in no JSON library.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corekit/Sdk/Agent/Param/ParamPay.h"
#include "task/Task.h"
#include "task/ThreadPool.h"

namespace CoreKit::Agent {

// A history-order request of a pay agent: every waiter of a request, also of one replaced by a
// newer request, completes with the list the channel delivers. Main thread only.
class HistoryOrderRequest {
public:
    using Orders = std::vector<ParamPay>;

    // The task of the latest request, if any.
    std::optional<platform::Task<Orders>> recvHistoryOrderTask;
    // The list the waiters receive.
    Orders resultOrderList;

    // A new waiter, now the latest request.
    platform::Task<Orders> Begin();
    bool Pending() const { return !waiters_.empty(); }
    // Completes every waiter with resultOrderList (on a pool thread, outside the caller's hooks).
    void Complete();

private:
    std::vector<platform::TaskCompletionSource<Orders>> waiters_;
};

// Completes `source` with `value` on a pool thread (at once when the pool is gone).
template <class T>
void CompleteOnPool(platform::TaskCompletionSource<T> source, T value) {
    try {
        platform::ThreadPool::Shared().Post([source, value] { source.TrySetResult(value); });
    } catch (const std::exception&) {
        source.TrySetResult(std::move(value));
    }
}

// A whole decimal 32-bit number, or nothing.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// An indented JSON object of text members in the given order, absent ones as null.
std::string PrePayJson(std::initializer_list<std::pair<const char*, std::optional<std::string>>> members);

// The bilibili, 4399 and ZedazEva history answer: a JSON array whose elements give channelOrderId
// ("orderId") and productId ("productId"). Throws platform::JsonError when it is no such array.
std::vector<ParamPay> ParseChannelHistory(std::string_view orderList);

}  // namespace CoreKit::Agent
