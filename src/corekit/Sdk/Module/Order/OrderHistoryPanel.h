#pragma once

// The list view of the local order history, cloned from the resource "OrderHistoryPanel". It reads
// the module's list once, when it starts, and closes with its back button.

#include "corekit/Sdk/Module/Order/OrderItem.h"
#include "engine/Component.h"
#include "engine/Transform.h"

namespace CoreKit::Module {

class OrderHistoryPanel : public engine::Cloneable<OrderHistoryPanel> {
public:
    static constexpr const char* kResourcePath = "OrderHistoryPanel";

    // Under `root`, or under the first canvas of the scene when root is null; null (logged) when
    // there is neither or the resource is missing.
    static engine::Ref<OrderHistoryPanel> Show(engine::Transform* root);

    const engine::Ref<engine::Transform>& itemContainer() const { return container_; }

protected:
    void Awake() override;
    void Start() override;

private:
    void Refresh();
    // The row showing that order (from the second child on), or a new one.
    engine::Ref<OrderItem> FindItem(const std::optional<std::string>& orderId);

    engine::Ref<engine::Transform> container_;
    engine::Ref<OrderItem> itemTemplate_;
};

}  // namespace CoreKit::Module
