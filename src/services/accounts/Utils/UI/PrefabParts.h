#pragma once

// Building blocks of the account UI's templates, made in code: rectangles with the widgets the
// views look up by path. Each helper answers the new widget.

#include <string>

#include "engine/RectTransform.h"
#include "engine/Vector.h"
#include "ui/Button.h"
#include "ui/Dropdown.h"
#include "ui/Image.h"
#include "ui/InputField.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

namespace Tandelle::Services::Accounts::Utils::UI::PrefabParts {

// A template root that covers its parent.
engine::RectTransform& StretchRoot(engine::GameObject& root);
engine::RectTransform& Node(engine::Transform& parent, std::string name, engine::Vector2 position = {},
                            engine::Vector2 size = {100, 100});
platform::Image& Picture(engine::Transform& parent, std::string name, engine::Vector2 position = {},
                         engine::Vector2 size = {100, 100});
platform::Text& Label(engine::Transform& parent, std::string name, std::string text = {},
                      engine::Vector2 position = {}, engine::Vector2 size = {200, 40});
// An image with a button and its label child "Text".
platform::Button& LabelledButton(engine::Transform& parent, std::string name, std::string label = {},
                                 engine::Vector2 position = {}, engine::Vector2 size = {200, 60});
// A field with its children "Placeholder" and "Text".
platform::InputField& Field(engine::Transform& parent, std::string name, engine::Vector2 position = {},
                            engine::Vector2 size = {400, 60});
// The field turned into a password field: its text shows masked.
platform::InputField& Masked(platform::InputField& field);
// The reveal and mask buttons of password fields at one place, in the masked state: the button
// that masks hidden, the one that reveals shown.
void SeeButtons(engine::Transform& parent, std::string seeName, std::string notSeeName, engine::Vector2 position);
// A toggle with "Background/Checkmark", its red attention mark "Background_Red" and the
// privacy-policy "Button".
platform::Toggle& PrivacyToggle(engine::Transform& parent, std::string name, engine::Vector2 position = {});
// A drop-down whose list template "Template" holds "Viewport/Content/Item" (a toggle item with
// "Item Label" and a delete "Button"). The list opens under the drop-down, `listWidth` wide and
// flush with its right edge, so that it can lie under the field beside it.
platform::Dropdown& AccountList(engine::Transform& parent, std::string name, engine::Vector2 position, engine::Vector2 size,
                                float listWidth);

}  // namespace Tandelle::Services::Accounts::Utils::UI::PrefabParts
