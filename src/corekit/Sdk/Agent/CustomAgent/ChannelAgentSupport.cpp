/*
 * Gives the channel agents their shared plumbing: waiters for an order history, strict number
 * parsing, pre-pay JSON and the parsing of a history answer. An agent calls Begin for each
 * request, stores the parsed orders in resultOrderList and then calls Complete, which hands that
 * list to the waiters gathered so far.
 */
#include "corekit/Sdk/Agent/CustomAgent/ChannelAgentSupport.h"

#include <charconv>

#include "corekit/Sdk/Agent/CustomAgent/JsonText.h"
#include "json/Json.h"
#include "json/JsonError.h"

namespace CoreKit::Agent {

platform::Task<HistoryOrderRequest::Orders> HistoryOrderRequest::Begin() {
    platform::TaskCompletionSource<Orders> source;
    waiters_.push_back(source);
    recvHistoryOrderTask = source.GetTask();
    return *recvHistoryOrderTask;
}

void HistoryOrderRequest::Complete() {
    // The waiter list is emptied before the first completion, so Pending is already false and a
    // new Begin starts a fresh list. Each waiter gets its own copy of the orders.
    for (auto& waiter : std::exchange(waiters_, {})) CompleteOnPool(waiter, resultOrderList);
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12" gives 12, while "12a", "+5", " 5" and 2147483648 give
    // nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string PrePayJson(std::initializer_list<std::pair<const char*, std::optional<std::string>>> members) {
    platform::JsonValue object = platform::JsonValue::object();
    for (const auto& [name, value] : members) object[name] = value ? platform::JsonValue(*value) : platform::JsonValue();
    return platform::DumpJson(object, 2);
}

std::vector<ParamPay> ParseChannelHistory(std::string_view orderList) {
    const platform::JsonValue list = platform::ParseJsonDocument(orderList);
    if (!list.is_array()) throw platform::JsonError("history orders: not a JSON array");
    std::vector<ParamPay> orders;
    for (const auto& element : list) {
        if (!element.is_object()) throw platform::JsonError("history orders: an element is not an object");
        ParamPay order;
        order.channelOrderId = MemberText(element, "orderId");
        order.productId = MemberText(element, "productId");
        orders.push_back(std::move(order));
    }
    return orders;
}

}  // namespace CoreKit::Agent
