/*
 * Drives the dropdown, input field, toggle and scroll rect through simulated clicks and typing as
 * well as through their setters. Each test builds its control by hand from child objects, wires
 * the parts together, then records the change events in a local vector. Comparing that whole
 * vector shows both what was raised and that nothing extra was. Steps build on the state left by
 * earlier ones, such as focus, value or character limit, so their order matters. The click at
 * (400, 300) lands on a control placed at the centre of the canvas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Resources.h"
#include "ui/Dropdown.h"
#include "ui/EventSystem.h"
#include "ui/Image.h"
#include "ui/InputField.h"
#include "ui/ScrollRect.h"
#include "ui/Text.h"
#include "ui/Toggle.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using engine::Ref;
using platform::Dropdown;
using platform::EventSystem;
using platform::InputField;
using platform::Text;

class ControlsTest : public UiTest {};

TEST_F(ControlsTest, DropdownValueIsClampedNotifiesOnChangeAndIsChosenFromItsOpenList) {
    auto root = Child("Dropdown", nullptr, {160, 30});
    // The Image gives the pointer something to hit; a click is then routed to the control on the
    // same object.
    root->gameObject().AddComponent<platform::Image>();
    auto dropdown = root->gameObject().AddComponent<Dropdown>();
    auto caption = Child("Label", root.get(), {160, 30})->gameObject().AddComponent<Text>();
    auto templ = Child("Template", root.get(), {160, 150});
    auto content = Child("Content", Child("Viewport", templ.get(), {160, 150}).get(), {160, 150});
    auto item = Child("Item", content.get(), {160, 30});
    item->gameObject().AddComponent<platform::Image>();
    auto itemToggle = item->gameObject().AddComponent<platform::Toggle>();
    // This Text comes before the label inside the item. Code that wrote an option to the first
    // Text it found would change the "x" and fail the check for "gamma" below.
    Child("Button", item.get(), {20, 20})->gameObject().AddComponent<Text>()->SetText("x");
    auto itemLabel = Child("Item Label", item.get(), {160, 30})->gameObject().AddComponent<Text>();
    // The template lies over the dropdown itself, so if it stayed active its item would be in the
    // way of the opening click.
    templ->gameObject().SetActive(false);
    dropdown->SetTemplate(templ);
    dropdown->SetCaptionText(caption);
    dropdown->SetItemText(itemLabel);

    std::vector<int> changes;
    dropdown->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
    // Adding options shows the first one in the caption but raises no event, as the list of
    // changes checked below starts with 2.
    dropdown->AddOptions(std::vector<std::string>{"alpha", "beta", "gamma"});
    EXPECT_EQ(caption->text(), "alpha");
    dropdown->SetValue(2);
    dropdown->SetValue(2);
    dropdown->SetValue(9);   // clamped to 2: no change
    dropdown->SetValue(-3);  // clamped to 0
    // The silent setter still moves the value to 1 and updates the caption; only the event is left
    // out.
    dropdown->SetValueWithoutNotify(1);
    EXPECT_EQ(changes, (std::vector<int>{2, 0}));
    EXPECT_EQ(caption->text(), "beta");

    EventSystem::Click({400, 300});
    ASSERT_TRUE(dropdown->IsExpanded());
    auto* listContent = dropdown->list()->transform().Find("Viewport/Content");
    ASSERT_NE(listContent, nullptr);
    // Four children are the hidden item template plus one copy per option, so option i is child i
    // + 1.
    ASSERT_EQ(listContent->childCount(), 4);
    EXPECT_FALSE(listContent->GetChild(0)->gameObject().activeSelf());  // the item template stays first
    EXPECT_EQ(listContent->GetChild(3)->gameObject().name(), "Item 2: gamma");
    EXPECT_EQ(listContent->GetChild(3)->Find("Item Label")->gameObject().GetComponent<Text>()->text(), "gamma");
    // Child 2 stands for option 1, the current value, so its toggle is the one switched on.
    EXPECT_TRUE(listContent->GetChild(2)->gameObject().GetComponent<platform::Toggle>()->isOn());

    // One under another from where the template's item lies, the content grown to hold them.
    EXPECT_FLOAT_EQ(dynamic_cast<engine::RectTransform*>(listContent)->rect().height, 210);
    // The layout must be current before the raycast, which finds items by position: option i is
    // centred at y = 300 - 30 * i, so 270 is "beta" and 240 is "gamma".
    platform::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(EventSystem::GetEventHandler<platform::IPointerClickHandler>(EventSystem::RaycastTop({400, 270}).get()),
              &listContent->GetChild(2)->gameObject());
    EventSystem::Click({400, 240});
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(changes.back(), 2);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(itemToggle);  // the template's own item is untouched

    // Clearing moves the value from 2 to 0 without an event, so the count stays at the three
    // raised before: 2, 0 and 2.
    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text(), "");
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ControlsTest, InputFieldCutsToItsLimitRaisesValueChangedOnceAndMasksPasswords) {
    auto rt = Child("Input", nullptr, {200, 30});
    rt->gameObject().AddComponent<platform::Image>();
    auto field = rt->gameObject().AddComponent<InputField>();
    auto shown = Child("Text", rt.get(), {200, 30})->gameObject().AddComponent<Text>();
    auto placeholder = Child("Placeholder", rt.get(), {200, 30})->gameObject().AddComponent<Text>();
    field->SetTextComponent(shown);
    field->SetPlaceholder(placeholder);
    EXPECT_TRUE(placeholder->enabled());

    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& v) { changes.push_back(v); });
    field->SetCharacterLimit(6);
    // The text is cut before listeners run, so they see "123456" once and never the longer string.
    field->SetText("1234567");
    field->Type("9");  // not focused: no keyboard reaches it
    EXPECT_EQ(field->text(), "123456");
    EventSystem::Click({400, 300});
    EXPECT_TRUE(field->isFocused());
    // The field has focus now but is full, so the key changes nothing and raises no event.
    field->Type("8");
    EXPECT_EQ(field->text(), "123456");
    EXPECT_EQ(changes, (std::vector<std::string>{"123456"}));
    EXPECT_FALSE(placeholder->enabled());
    EXPECT_EQ(shown->text(), "123456");

    // A listener that cuts the text itself (as a view's length limit does) settles at once.
    field->SetCharacterLimit(0);
    // The listener calls SetText from inside the event of an outer SetText. The nested call raises
    // the event again with "abc", which is no longer than 3, so the recursion ends there.
    const auto cut = field->onValueChanged.AddListener([&](const std::string& v) {
        if (v.size() > 3) field->SetText(v.substr(0, 3));
    });
    field->SetText("abcdef");
    EXPECT_EQ(field->text(), "abc");
    // It must be removed before the Chinese text below: size() counts bytes, so those two
    // characters measure 6 and would be cut to one.
    field->onValueChanged.RemoveListener(cut);

    field->SetContentType(InputField::ContentType::Password);
    EXPECT_EQ(field->inputType(), InputField::InputType::Password);
    EXPECT_EQ(shown->text(), "***");
    // The mask has one star per character, not per byte, while text() keeps returning the real
    // content.
    field->SetText("密码");
    EXPECT_EQ(shown->text(), "**");

    // Read-only stops typing but not SetText, which empties the field two steps later and brings
    // the placeholder back.
    field->SetReadOnly(true);
    field->Type("z");
    EXPECT_EQ(field->text(), "密码");
    field->SetText("");
    EXPECT_TRUE(placeholder->enabled());

    // A tap elsewhere takes the focus and ends the edit; so does hiding the field.
    field->SetReadOnly(false);
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& v) { ended.push_back(v); });
    // The field still has the focus from the earlier click, so this key is accepted.
    field->Type("a");
    EventSystem::Click({10, 10});
    EXPECT_FALSE(field->isFocused());
    field->Type("b");
    EventSystem::Click({400, 300});
    // Hiding the field ends the second edit, and showing it again does not restore the focus. Both
    // edits end with "a", because "b" and "c" arrive while the field is unfocused.
    field->gameObject().SetActive(false);
    field->gameObject().SetActive(true);
    field->Type("c");
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(ended, (std::vector<std::string>{"a", "a"}));
}

TEST_F(ControlsTest, ToggleFlipsOnClickAndScrollRectMovesItsContent) {
    auto rt = Child("Toggle", nullptr, {30, 30});
    rt->gameObject().AddComponent<platform::Image>();
    auto toggle = rt->gameObject().AddComponent<platform::Toggle>();
    auto check = Child("Checkmark", rt.get(), {20, 20})->gameObject().AddComponent<platform::Image>();
    toggle->SetGraphic(check);
    std::vector<bool> values;
    toggle->onValueChanged.AddListener([&](bool on) { values.push_back(on); });
    // The toggle starts switched on, so the first click reports false. The silent setter
    // afterwards still shows the checkmark.
    EventSystem::Click({400, 300});
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_EQ(values, (std::vector<bool>{false}));
    EXPECT_TRUE(check->enabled());

    auto view = Child("Scroll View", nullptr, {100, 100});
    auto scroll = view->gameObject().AddComponent<platform::ScrollRect>();
    auto viewport = Child("Viewport", view.get(), {100, 100});
    auto content = Child("Content", viewport.get(), {100, 400});
    // The content is anchored to the top edge and stretched across the width. The size is set
    // after the anchors because its meaning depends on them: 0 now means as wide as the viewport.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 400});
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);  // at the top
    // The content is 400 high in a viewport of 100, so 300 can scroll. The offset is (1 -
    // position) * 300: 0 at the top, 150 halfway and 300 at the bottom.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 150);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);
}

}  // namespace
}  // namespace uitest
