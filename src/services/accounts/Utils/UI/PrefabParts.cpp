/*
 * Provides the building blocks for UI templates made in code: plain nodes, pictures, labels and
 * ready-wired controls. Everything rests on Node, which creates a named rectangle under a parent;
 * Control adds an image and a component to it, and the larger parts add children and connect them.
 * The functions return references to what they made so that callers can adjust it further, and
 * keep no state of their own. Children are added in drawing order, so swapping two calls can
 * change what covers what.
 */
#include "services/accounts/Utils/UI/PrefabParts.h"

#include "engine/GameObject.h"

namespace Tandelle::Services::Accounts::Utils::UI::PrefabParts {

// Works on a bare template root as well as on a node that already has a rectangle, such as the
// list's viewport: an existing one is reused. Anchors on opposite corners with zero size and
// offset make it match its parent exactly.
engine::RectTransform& StretchRoot(engine::GameObject& root) {
    auto rect = root.GetComponent<engine::RectTransform>();
    if (!rect) rect = root.AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    return *rect;
}

// Size and position are read against the anchors, which are not set here. A caller that changes
// the anchors afterwards also changes what these two values mean.
engine::RectTransform& Node(engine::Transform& parent, std::string name, engine::Vector2 position,
                            engine::Vector2 size) {
    auto rect = engine::RectTransform::Create(std::move(name), &parent);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return *rect;
}

platform::Image& Picture(engine::Transform& parent, std::string name, engine::Vector2 position, engine::Vector2 size) {
    return *Node(parent, std::move(name), position, size).gameObject().AddComponent<platform::Image>();
}

platform::Text& Label(engine::Transform& parent, std::string name, std::string text, engine::Vector2 position,
                      engine::Vector2 size) {
    auto label = Node(parent, std::move(name), position, size).gameObject().AddComponent<platform::Text>();
    label->SetText(std::move(text));
    // Text lies over the control it belongs to; ignoring raycasts lets a press go through to the
    // button or field beneath.
    label->SetRaycastTarget(false);
    return *label;
}

namespace {

// A control drawn by an image on its own object.
template <class T>
T& Control(engine::Transform& parent, std::string name, engine::Vector2 position, engine::Vector2 size) {
    auto& rect = Node(parent, std::move(name), position, size);
    // The image comes first because the control takes it as its target graphic, the part that
    // shows its state.
    auto image = rect.gameObject().AddComponent<platform::Image>();
    auto control = rect.gameObject().AddComponent<T>();
    control->SetTargetGraphic(image);
    return *control;
}

}  // namespace

platform::Button& LabelledButton(engine::Transform& parent, std::string name, std::string label,
                                 engine::Vector2 position, engine::Vector2 size) {
    auto& button = Control<platform::Button>(parent, std::move(name), position, size);
    Label(button.transform(), "Text", std::move(label), {}, size);
    return button;
}

// The placeholder and the typed text share one rectangle of the field's full size. Both must be
// connected below, since the names alone do not tell the field which label is which.
platform::InputField& Field(engine::Transform& parent, std::string name, engine::Vector2 position,
                            engine::Vector2 size) {
    auto* field = &Control<platform::InputField>(parent, std::move(name), position, size);
    auto& rect = field->transform();
    auto& placeholder = Label(rect, "Placeholder", {}, {}, size);
    auto& text = Label(rect, "Text", {}, {}, size);
    field->SetPlaceholder(engine::Ref<platform::Graphic>(&placeholder));
    field->SetTextComponent(engine::Ref<platform::Text>(&text));
    return *field;
}

platform::InputField& Masked(platform::InputField& field) {
    field.SetContentType(platform::InputField::ContentType::Password);
    return field;
}

// Both buttons take the same spot and only the second starts active, so one is visible at a time
// as long as they are switched together. That start fits a field which begins masked.
void SeeButtons(engine::Transform& parent, std::string seeName, std::string notSeeName, engine::Vector2 position) {
    LabelledButton(parent, std::move(seeName), {}, position, {60, 60}).gameObject().SetActive(false);
    LabelledButton(parent, std::move(notSeeName), {}, position, {60, 60});
}

platform::Toggle& PrivacyToggle(engine::Transform& parent, std::string name, engine::Vector2 position) {
    auto& rect = Node(parent, std::move(name), position, {40, 40});
    auto toggle = rect.gameObject().AddComponent<platform::Toggle>();
    auto& background = Picture(rect, "Background", {}, {40, 40});
    toggle->SetTargetGraphic(engine::Ref<platform::Graphic>(&background));
    // The checkmark is the toggle's graphic, which the toggle shows only while it is on; the
    // background stays visible either way.
    toggle->SetGraphic(engine::Ref<platform::Graphic>(&Picture(background.transform(), "Checkmark", {}, {40, 40})));
    // At 44 against 40 it stands out by 2 on each side. It lies over the box, so it must ignore
    // raycasts or it would take the presses meant for the toggle.
    Picture(rect, "Background_Red", {}, {44, 44}).SetRaycastTarget(false);
    LabelledButton(rect, "Button", {}, {200, 0}, {300, 40});
    return *toggle;
}

platform::Dropdown& AccountList(engine::Transform& parent, std::string name, engine::Vector2 position, engine::Vector2 size,
                                float listWidth) {
    constexpr float itemHeight = 50;
    auto* dropdown = &Control<platform::Dropdown>(parent, std::move(name), position, size);
    auto& rect = dropdown->transform();
    dropdown->SetCaptionText(engine::Ref<platform::Text>(&Label(rect, "Label", {}, {}, size)));

    // Hangs from the drop-down's bottom edge; the views set its height to fit the accounts.
    auto& templ = Node(rect, "Template", {}, {0, 3 * itemHeight});
    // Anchors are fractions of the button's width, so the list can be wider than the button: for a
    // list of 680 and a button of 80, 1 - 680 / 80 = -7.5, and from -7.5 to 1 is 8.5 x 80 = 680.
    // The right edges line up. The size x must not be zero.
    templ.SetAnchorMin({1 - listWidth / size.x, 0});
    templ.SetAnchorMax({1, 0});
    templ.SetPivot({0.5f, 1});
    templ.gameObject().AddComponent<platform::Image>();
    auto& viewport = StretchRoot(Node(templ, "Viewport").gameObject());
    // The content and its item hang from the top: the open list adds items downwards.
    auto topRow = [](engine::RectTransform& row) {
        row.SetAnchorMin({0, 1});
        row.SetAnchorMax({1, 1});
        row.SetPivot({0.5f, 1});
        row.SetSizeDelta({0, itemHeight});
        // A pointer is returned because the lambda's deduced return type would drop a reference
        // and try to copy the transform.
        return &row;
    };
    auto& content = *topRow(Node(viewport, "Content"));
    auto& item = *topRow(Node(content, "Item"));
    item.gameObject().AddComponent<platform::Toggle>()->SetTargetGraphic(item.gameObject().AddComponent<platform::Image>());
    // In a list 680 wide the label is 620 wide and shifted left by 30, so it spans -340 to 280.
    // The row's button spans 285 to 335, which leaves it clear of the label and 5 short of the
    // right edge at 340.
    dropdown->SetItemText(
        engine::Ref<platform::Text>(&Label(item, "Item Label", {}, {-30, 0}, {listWidth - 60, itemHeight})));
    LabelledButton(item, "Button", {}, {listWidth / 2 - 30, 0}, {50, 50});
    // The template is only a pattern for the opened list, so it is hidden once all its parts are
    // in place.
    templ.gameObject().SetActive(false);
    dropdown->SetTemplate(engine::Ref<engine::RectTransform>(&templ));
    return *dropdown;
}

}  // namespace Tandelle::Services::Accounts::Utils::UI::PrefabParts
