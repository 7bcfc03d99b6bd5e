#pragma once

// A drop-down list: options (text and image), the chosen value, and a caption showing it. A click
// opens the list: a copy of the template named "Dropdown List" beside it, holding one copy of the
// template's item (the object with the Toggle) per option, named "Item <i>: <text>", after the
// item template, which stays first and inactive. Item i lies i item heights below where the
// template's item lies, and the content grows by one item height per item past the first.
// Choosing an item sets the value and closes the list.

#include <memory>
#include <string>
#include <vector>

#include "render/Sprite.h"
#include "ui/Image.h"
#include "ui/Selectable.h"
#include "ui/Text.h"
#include "ui/UiEvent.h"

namespace platform {

class Dropdown : public engine::Cloneable<Dropdown, Selectable>, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<engine::Sprite> image;
    };

    UiEventT<int> onValueChanged;

    const std::vector<OptionData>& options() const { return options_; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& options);
    // Empties the options; the value becomes 0 without notice.
    void ClearOptions();

    int value() const { return value_; }
    // Clamped to the options; raises onValueChanged when it changes.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    // The caption shows the chosen option.
    void RefreshShownValue();

    const engine::Ref<engine::RectTransform>& templateRect() const { return template_; }
    void SetTemplate(engine::Ref<engine::RectTransform> rect) { template_ = std::move(rect); }
    const engine::Ref<Text>& captionText() const { return captionText_; }
    void SetCaptionText(engine::Ref<Text> text) { captionText_ = std::move(text); }
    const engine::Ref<Image>& captionImage() const { return captionImage_; }
    void SetCaptionImage(engine::Ref<Image> image) { captionImage_ = std::move(image); }
    // The item's label inside the template.
    const engine::Ref<Text>& itemText() const { return itemText_; }
    void SetItemText(engine::Ref<Text> text) { itemText_ = std::move(text); }

    void Show();
    void Hide();
    bool IsExpanded() const { return list_ != nullptr; }
    // The open list (null while closed).
    const engine::Ref<engine::GameObject>& list() const { return list_; }

    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Assign(int value, bool notify);

    std::vector<OptionData> options_;
    int value_ = 0;
    engine::Ref<engine::RectTransform> template_;
    engine::Ref<Text> captionText_;
    engine::Ref<Image> captionImage_;
    engine::Ref<Text> itemText_;
    engine::Ref<engine::GameObject> list_;
};

}  // namespace platform
