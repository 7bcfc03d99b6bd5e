/*
 * Clones the order list view into the scene and gives it one row per order id from
 * LocalOrderModule's list. Show makes the clone; Awake finds the row container, keeps the row
 * inside it as a hidden template and binds the back button; Start calls Refresh. Refresh hides the
 * rows, then asks FindItem for a row for each order and lets OrderItem::Setup fill it.
 */
#include "corekit/Sdk/Module/Order/OrderHistoryPanel.h"

#include "corekit/Sdk/Module/Order/LocalOrderModule.h"
#include "corekit/Sdk/Module/UiParts.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "ui/Button.h"
#include "ui/Canvas.h"

namespace CoreKit::Module {

engine::Ref<OrderHistoryPanel> OrderHistoryPanel::Show(engine::Transform* root) {
    if (!root)
        if (auto canvas = engine::Object::FindObjectOfType<platform::Canvas>()) root = &canvas->transform();
    if (!root) {
        engine::Debug::LogError("Root Transform Not Exist!");
        return {};
    }
    const auto templ = engine::Resources::Load(kResourcePath);
    if (!templ) {
        engine::Debug::LogError(std::string("Resource not found: ") + kResourcePath);
        return {};
    }
    auto panel = engine::Object::Instantiate(templ, root, false);
    return panel ? panel->GetComponent<OrderHistoryPanel>() : engine::Ref<OrderHistoryPanel>();
}

void OrderHistoryPanel::Awake() {
    if (engine::Transform* content = transform().Find("Table/Viewport/Content")) {
        container_ = content;
        if (engine::Transform* row = content->Find("OrderItem")) {
            itemTemplate_ = row->gameObject().GetComponent<OrderItem>();
            row->gameObject().SetActive(false);
        }
    }
    if (auto button = FindPart<platform::Button>(transform(), "TopBar/BackButton")) {
        const engine::Ref<engine::GameObject> view(&gameObject());
        button->onClick.AddListener([view] { engine::Object::Destroy(view); });
    }
}

void OrderHistoryPanel::Start() { Refresh(); }

void OrderHistoryPanel::Refresh() {
    if (!container_) return;
    // Rows are hidden, not destroyed, so that FindItem can use them again. The template is a child
    // too and stays hidden.
    for (const auto& child : container_->children()) child->gameObject().SetActive(false);
    // A copy: setting up rows runs their hooks, which may reach the module.
    const std::vector<LocalOrderInfo> list = LocalOrderModule::Instance().orders;
    for (const auto& info : list)
        if (auto item = FindItem(info.orderId)) item->Setup(info);
}

engine::Ref<OrderItem> OrderHistoryPanel::FindItem(const std::optional<std::string>& orderId) {
    const auto rows = container_->children();
    // Starts at 1 so that the template, expected as child 0, is neither shown nor returned. With
    // orders A and B on a new panel, A finds no row and gets a clone at index 1; B passes that row
    // and gets one at index 2.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        rows[i]->gameObject().SetActive(true);
        auto item = rows[i]->gameObject().GetComponent<OrderItem>();
        if (item && item->orderInfo.orderId == orderId) return item;
    }
    if (!itemTemplate_) return {};
    auto row = engine::Object::Instantiate(itemTemplate_, container_.get(), false);
    if (!row) return {};
    row->gameObject().SetActive(true);
    return row;
}

}  // namespace CoreKit::Module
