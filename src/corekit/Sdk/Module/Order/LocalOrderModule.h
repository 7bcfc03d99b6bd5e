#pragma once

// The device's own list of the orders the player started and whether each was paid, kept in the
// file "historyOrders" of the internal files folder. The game's code reports each payment's start
// and confirmation and opens the list view. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corekit/Sdk/Agent/Param/ParamPay.h"
#include "corekit/Sdk/Module/Order/LocalOrderInfo.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "text/DateTimeOffset.h"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace CoreKit::Module {

class OrderHistoryPanel;

class LocalOrderModule {
public:
    static constexpr const char* kHistoryFileName = "historyOrders";

    // The one module of the process, loaded on first use.
    static LocalOrderModule& Instance();

    LocalOrderModule() = default;
    ~LocalOrderModule();
    LocalOrderModule(const LocalOrderModule&) = delete;
    LocalOrderModule& operator=(const LocalOrderModule&) = delete;

    std::vector<LocalOrderInfo> orders;
    // The payment the game marks as under way.
    std::optional<Agent::ParamPay> payingOrder;

    // Replaces `orders` with the stored history: the current file, else the old form; missing or
    // unreadable files give an empty history (the current file's failure logged).
    void Load();

    // One pending entry per order id (an earlier one of the same id is dropped, with an error
    // line); saved at once.
    void StartPay(const Agent::ParamPay& paramPay);
    // The first entry of that order id becomes paid and no longer pending; saved at once.
    void ConfirmOrder(const Agent::ParamPay& paramPay);
    void CheckOrder(const std::string& orderId);
    // Clears every pending flag and saves the whole list.
    void RestorePendingOrders();
    engine::Ref<OrderHistoryPanel> ShowHistoryOrders(engine::Transform* canvasRoot);
    // On focus: after 0.75 s of real time, forgets payingOrder (when it has an order id). Runs on
    // the agent hub; a newer call replaces a waiting one.
    void RestorePayingOrders(bool isFocus);

    // Milliseconds from the local clock reading of 1970-01-01 00:00:00 UTC to `time` read on the
    // local clock.
    static std::int64_t ConvertDateTimeToJava(const platform::DateTimeOffset& time);

    // The current file's path (internal files folder) and the old one's (the app's data folder).
    static std::string HistoryPath();
    static std::string OldHistoryPath();

private:
    void Save() const;

    engine::Ref<engine::Component> routineHost_;
    engine::Coroutine routine_;
};

}  // namespace CoreKit::Module
