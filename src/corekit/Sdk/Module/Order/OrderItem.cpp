/*
 * Shows one stored order as a row of texts and buttons. Awake looks up the parts and hides both
 * buttons; Setup then stores the order, writes the texts and shows one of the two buttons. Awake
 * has to come first, since Setup writes through the references it fills, and a later Awake would
 * hide the button Setup chose.
 */
#include "corekit/Sdk/Module/Order/OrderItem.h"

#include <cstdio>

#include "corekit/Sdk/Module/UiParts.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace CoreKit::Module {

namespace {

void SetShown(const engine::Ref<platform::Button>& button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

}  // namespace

void OrderItem::Awake() {
    const engine::Transform& root = transform();
    orderIdText_ = FindPart<platform::Text>(root, "OrderIdText");
    dateText_ = FindPart<platform::Text>(root, "DateText");
    productNameText_ = FindPart<platform::Text>(root, "ProductNameText");
    stateText_ = FindPart<platform::Text>(root, "StateText");
    checkButton_ = FindPart<platform::Button>(root, "Operation/CheckButton");
    doneButton_ = FindPart<platform::Button>(root, "Operation/DoneButton");
    SetShown(checkButton_, false);
    SetShown(doneButton_, false);
    if (checkButton_) {
        const engine::Ref<OrderItem> self(this);
        checkButton_->onClick.AddListener([self] {
            if (self) self->OnClick_CheckOrder();
        });
    }
}

engine::Ref<OrderItem> OrderItem::Setup(const LocalOrderInfo& info) {
    // Kept because OrderHistoryPanel::FindItem recognises a row by the order id stored here.
    orderInfo = info;
    SetPartText(orderIdText_, info.orderId.value_or(""));
    SetPartText(dateText_, FormatTime(GetTime(info.timeTick)));
    SetPartText(productNameText_, info.productName.value_or(""));
    SetPartText(stateText_, info.isPayed ? "支付成功" : "支付失败");
    SetShown(doneButton_, info.isPayed);
    SetShown(checkButton_, !info.isPayed);
    return engine::Ref<OrderItem>(this);
}

void OrderItem::OnClick_CheckOrder() { engine::Debug::Log("OnClick_CheckOrder : " + orderInfo.orderId.value_or("")); }

platform::DateTimeOffset OrderItem::GetTime(std::int64_t timeStamp) {
    // Uses the local offset in force in 1970, not the one at timeStamp. At UTC+8 the reading is
    // 1970-01-01 08:00:00, so a timeStamp of 86,400,000 gives 1970-01-02 08:00:00.
    const auto epochReading = platform::DateTimeOffset::FromUnixTimeSeconds(0, platform::DateTimeOffset::LocalOffsetAt(0));
    // Out of the calendar's range (a damaged file): the epoch reading itself.
    constexpr std::int64_t kTicksPerMs = platform::DateTimeOffset::TicksPerSecond / 1000;
    constexpr std::int64_t kLimitMs = 250'000'000'000'000;  // about 7900 years either way
    // Tested before the multiplication below, because signed overflow is undefined. AddTicks may
    // still throw for a value within the limit, hence the catch.
    if (timeStamp > kLimitMs || timeStamp < -kLimitMs) return epochReading;
    try {
        return epochReading.AddTicks(timeStamp * kTicksPerMs);
    } catch (const std::out_of_range&) {
        return epochReading;
    }
}

std::string OrderItem::FormatTime(const platform::DateTimeOffset& time) {
    // A four-digit year needs 19 characters and the terminator; snprintf cuts longer text to the
    // buffer's size.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.Year(), time.Month(), time.Day(), time.Hour(),
                  time.Minute(), time.Second());
    return text;
}

}  // namespace CoreKit::Module
