#pragma once

// One row of the order history view.

#include <cstdint>
#include <string>

#include "corekit/Sdk/Module/Order/LocalOrderInfo.h"
#include "engine/Component.h"
#include "text/DateTimeOffset.h"
#include "ui/Button.h"
#include "ui/Text.h"

namespace CoreKit::Module {

class OrderItem : public engine::Cloneable<OrderItem> {
public:
    LocalOrderInfo orderInfo;

    // Fills the row: order id, date, product id and state; the done button for a paid order, the
    // check button otherwise.
    engine::Ref<OrderItem> Setup(const LocalOrderInfo& info);

    // The local clock reading of 1970-01-01 00:00:00 UTC plus timeStamp milliseconds.
    static platform::DateTimeOffset GetTime(std::int64_t timeStamp);
    // "YYYY-MM-DD HH:MM:SS" of that reading.
    static std::string FormatTime(const platform::DateTimeOffset& time);

protected:
    void Awake() override;

private:
    void OnClick_CheckOrder();

    engine::Ref<platform::Text> orderIdText_;
    engine::Ref<platform::Text> dateText_;
    engine::Ref<platform::Text> productNameText_;
    engine::Ref<platform::Text> stateText_;
    engine::Ref<platform::Button> checkButton_;
    engine::Ref<platform::Button> doneButton_;
};

}  // namespace CoreKit::Module
