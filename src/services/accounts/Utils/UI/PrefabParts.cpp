#include "services/accounts/Utils/UI/PrefabParts.h"

#include "engine/GameObject.h"

namespace Tandelle::Services::Accounts::Utils::UI::PrefabParts {

engine::RectTransform& StretchRoot(engine::GameObject& root) {
    auto rect = root.GetComponent<engine::RectTransform>();
    if (!rect) rect = root.AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    return *rect;
}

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
    label->SetRaycastTarget(false);
    return *label;
}

namespace {

// A control drawn by an image on its own object.
template <class T>
T& Control(engine::Transform& parent, std::string name, engine::Vector2 position, engine::Vector2 size) {
    auto& rect = Node(parent, std::move(name), position, size);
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

platform::Toggle& PrivacyToggle(engine::Transform& parent, std::string name, engine::Vector2 position) {
    auto& rect = Node(parent, std::move(name), position, {40, 40});
    auto toggle = rect.gameObject().AddComponent<platform::Toggle>();
    auto& background = Picture(rect, "Background", {}, {40, 40});
    toggle->SetTargetGraphic(engine::Ref<platform::Graphic>(&background));
    toggle->SetGraphic(engine::Ref<platform::Graphic>(&Picture(background.transform(), "Checkmark", {}, {40, 40})));
    Picture(rect, "Background_Red", {}, {44, 44}).SetRaycastTarget(false);
    LabelledButton(rect, "Button", {}, {200, 0}, {300, 40});
    return *toggle;
}

platform::Dropdown& AccountList(engine::Transform& parent, std::string name, engine::Vector2 position,
                                engine::Vector2 size) {
    auto* dropdown = &Control<platform::Dropdown>(parent, std::move(name), position, size);
    auto& rect = dropdown->transform();
    dropdown->SetCaptionText(engine::Ref<platform::Text>(&Label(rect, "Label", {}, {}, size)));

    auto& templ = Node(rect, "Template", {0, -size.y}, {0, 150});
    templ.SetAnchorMin({0, 0});
    templ.SetAnchorMax({1, 0});
    templ.SetPivot({0.5f, 1});
    templ.gameObject().AddComponent<platform::Image>();
    auto& viewport = Node(templ, "Viewport", {}, {size.x, 150});
    auto& content = Node(viewport, "Content", {}, {size.x, 50});
    auto& item = Node(content, "Item", {}, {size.x, 50});
    item.gameObject().AddComponent<platform::Toggle>()->SetTargetGraphic(item.gameObject().AddComponent<platform::Image>());
    dropdown->SetItemText(engine::Ref<platform::Text>(&Label(item, "Item Label", {}, {}, {size.x - 60, 50})));
    LabelledButton(item, "Button", {}, {size.x * 0.5f - 30, 0}, {50, 50});
    templ.gameObject().SetActive(false);
    dropdown->SetTemplate(engine::Ref<engine::RectTransform>(&templ));
    return *dropdown;
}

}  // namespace Tandelle::Services::Accounts::Utils::UI::PrefabParts
