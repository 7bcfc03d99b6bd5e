/*
 * Keeps a chosen index into the options and mirrors it in the caption, and builds a temporary list
 * of toggles on demand. Show clones the template, finds the item inside the clone by its name
 * path, and clones that item once per option. Each toggle's listener passes its index to SetValue
 * and then calls Hide, which destroys the list. The reference to the open list doubles as the
 * expanded state.
 */
#include "ui/Dropdown.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "ui/Toggle.h"

namespace platform {

using engine::GameObject;
using engine::Ref;
using engine::Transform;

namespace {

// The names from `ancestor` (exclusive) down to `node`; empty when it is `ancestor`.
bool RelativePath(const Transform& ancestor, const Transform& node, std::string& out) {
    std::vector<std::string> parts;
    const Transform* t = &node;
    // Names are gathered from the node upwards and joined in reverse below: a node Item under
    // Content under the ancestor gives "Content/Item".
    for (; t && t != &ancestor; t = t->parent()) parts.push_back(t->gameObject().name());
    // Reaching the top without meeting the ancestor means the node lies outside it, and `out` is
    // left untouched.
    if (!t) return false;
    out.clear();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
    return true;
}

Transform* Resolve(Transform& root, const std::string& path) { return path.empty() ? &root : root.Find(path); }

}  // namespace

void Dropdown::SetOptions(std::vector<OptionData> options) {
    options_ = std::move(options);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options_.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::Assign(int value, bool notify) {
    // With three options, 7 becomes 2 and -1 becomes 0. The empty case is separate because clamp
    // needs an upper bound not below the lower one.
    const int clamped = options_.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
    if (clamped == value_) return;
    value_ = clamped;
    // The caption is updated before listeners run, so they see it agree with the new value.
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int value) { Assign(value, true); }
void Dropdown::SetValueWithoutNotify(int value) { Assign(value, false); }

void Dropdown::RefreshShownValue() {
    // An index outside the options, as when there are none, gives null, which empties the caption
    // text and disables the image.
    const OptionData* shown = value_ >= 0 && value_ < static_cast<int>(options_.size()) ? &options_[static_cast<std::size_t>(value_)] : nullptr;
    if (captionText_) captionText_->SetText(shown ? shown->text : std::string());
    if (captionImage_) {
        captionImage_->SetSprite(shown ? shown->image : nullptr);
        captionImage_->SetEnabled(shown && shown->image);
    }
}

void Dropdown::Show() {
    if (list_ || !IsActive() || !IsInteractable() || !template_) return;
    Transform& templ = *template_;
    // The search includes inactive objects, since a template is normally kept hidden.
    auto toggleInTemplate = templ.GetComponentInChildren<Toggle>(true);
    std::string itemPath, labelPath;
    if (!toggleInTemplate || !RelativePath(templ, toggleInTemplate->transform(), itemPath)) {
        engine::Debug::LogError("The dropdown template is not valid. The template must have a child GameObject with a Toggle component serving as the item.");
        return;
    }
    // The label is optional: without one inside the item, the list still opens but its texts stay
    // as the template has them.
    const bool hasLabel = itemText_ && RelativePath(toggleInTemplate->transform(), itemText_->transform(), labelPath);

    Ref<GameObject> list = engine::Object::Instantiate(Ref<GameObject>(templ.gameObject()), &transform(), false);
    if (!list) return;
    list->SetName("Dropdown List");
    list->SetActive(true);
    // Stored before the items are built, so IsExpanded is already true and a repeated Show returns
    // at once.
    list_ = list;
    Transform* item = Resolve(list->transform(), itemPath);
    if (!item) return;
    // The item serves as the pattern for the copies below, so it is hidden and each copy is
    // activated separately.
    item->gameObject().SetActive(false);
    Transform* content = item->parent();
    auto* itemRect = dynamic_cast<engine::RectTransform*>(item);
    const float itemHeight = itemRect ? itemRect->rect().height : 0;
    // The content already has room for one item, so only the others add height: three options of
    // height 20 add 40.
    if (auto* contentRect = dynamic_cast<engine::RectTransform*>(content); contentRect && options_.size() > 1)
        contentRect->SetSizeWithCurrentAnchors(
            engine::RectTransform::Axis::Vertical,
            contentRect->rect().height + itemHeight * static_cast<float>(options_.size() - 1));
    for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
        const OptionData& option = options_[static_cast<std::size_t>(i)];
        Ref<GameObject> copy = engine::Object::Instantiate(Ref<GameObject>(item->gameObject()), content, false);
        if (!copy) continue;
        copy->SetName("Item " + std::to_string(i) + ": " + option.text);
        // Offsets are taken from the pattern's own position, so with height 20 item 0 lies on it
        // and item 2 lies 40 below.
        if (auto* copyRect = dynamic_cast<engine::RectTransform*>(&copy->transform()))
            copyRect->SetAnchoredPosition(itemRect->anchoredPosition() -
                                          engine::Vector2(0, itemHeight * static_cast<float>(i)));
        copy->SetActive(true);
        if (hasLabel)
            if (Transform* label = Resolve(copy->transform(), labelPath))
                if (auto text = label->gameObject().GetComponent<Text>()) text->SetText(option.text);
        auto toggle = copy->GetComponent<Toggle>();
        if (!toggle) continue;
        // Set silently and before the listener is added, so marking the current option does not
        // count as a choice.
        toggle->SetIsOnWithoutNotify(i == value_);
        Ref<Dropdown> self(this);
        // The toggle's new state is ignored: clicking the option already chosen switches its
        // toggle off, yet still closes the list. SetValue then raises nothing, as the value is
        // unchanged.
        toggle->onValueChanged.AddListener([self, i](bool) {
            if (!self) return;
            self->SetValue(i);
            self->Hide();
        });
    }
}

void Dropdown::Hide() {
    if (!list_) return;
    Ref<GameObject> list = std::move(list_);
    // Cleared before the destruction, so the dropdown already counts as closed and Show may open a
    // new list.
    list_.reset();
    engine::Object::Destroy(list);
}

void Dropdown::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    Show();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

void Dropdown::OnCloned(const engine::CloneMap& map) {
    Selectable::OnCloned(map);
    template_ = map.Remap(template_);
    captionText_ = map.Remap(captionText_);
    captionImage_ = map.Remap(captionImage_);
    itemText_ = map.Remap(itemText_);
    // An open list belongs to the source dropdown, so the copy starts closed and cannot destroy
    // it.
    list_.reset();
}

}  // namespace platform
