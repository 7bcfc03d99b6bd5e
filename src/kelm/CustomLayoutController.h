#pragma once

// Size followers: a self-layout controller that fits its rectangle to a layout group's preferred
// size, a layout element fed by a group's or a text's preferred size, a width copier and a
// scroll-bar sizer.

#include <limits>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "ui/LayoutElement.h"
#include "ui/LayoutGroup.h"
#include "ui/LayoutRebuilder.h"
#include "ui/RichText.h"
#include "ui/ScrollRect.h"
#include "ui/Text.h"

// The editor-set limits both size followers apply to a source's preferred size.
struct SizeFollowSettings {
    bool enableWidth = true;
    bool enableHeight = true;
    float maxWidth = std::numeric_limits<float>::max();
    float maxHeight = std::numeric_limits<float>::max();
    float widthOffset = 0;
    float heightOffset = 0;

    float FitWidth(float preferred) const { return (preferred < maxWidth ? preferred : maxWidth) + widthOffset; }
    float FitHeight(float preferred) const { return (preferred < maxHeight ? preferred : maxHeight) + heightOffset; }
};

class CustomLayoutController : public engine::Cloneable<CustomLayoutController>,
                               public SizeFollowSettings,
                               public platform::ILayoutSelfController,
                               public engine::RectTransformDimensionsListener {
public:
    CustomLayoutController() = default;
    // Copies the settings; the driven-size registrations stay behind.
    CustomLayoutController(const CustomLayoutController& other);

    // Set in the scene editor, with the settings.
    engine::Ref<platform::LayoutGroup> sourceLayout;

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void OnRectTransformDimensionsChange() override;
    const platform::DrivenRectTransformTracker& tracker() const { return m_Tracker; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override { sourceLayout = map.Remap(sourceLayout); }

private:
    engine::RectTransform* Rect();
    void MarkForRebuild();
    void Fit(int axis);

    platform::DrivenRectTransformTracker m_Tracker;
};

class LayoutElementEx : public engine::Cloneable<LayoutElementEx>, public SizeFollowSettings {
public:
    // Set in the scene editor, with the settings.
    engine::Ref<platform::LayoutGroup> sourceLayout;
    engine::Ref<platform::Text> sourceText;
    engine::Ref<platform::RichText> sourceRichText;

    // Every frame; public so code can refresh at once. A later source overwrites an earlier one.
    void Update() override;

protected:
    void OnEnable() override { layoutElement_ = GetComponent<platform::LayoutElement>(); }
    void OnCloned(const engine::CloneMap& map) override {
        sourceLayout = map.Remap(sourceLayout);
        sourceText = map.Remap(sourceText);
        sourceRichText = map.Remap(sourceRichText);
    }

private:
    void Apply(const platform::ILayoutElement& source);

    engine::Ref<platform::LayoutElement> layoutElement_;
};

class WidthCopy : public engine::Cloneable<WidthCopy> {
public:
    // Set in the scene editor.
    engine::Ref<engine::RectTransform> target;

protected:
    void Start() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override { target = map.Remap(target); }

private:
    engine::Ref<engine::RectTransform> rect_;
};

// Sizes the scroll bars' handles to the share of the content the viewport shows.
class DynamicScrollHandle : public engine::Cloneable<DynamicScrollHandle> {
protected:
    void Awake() override { scrollRect_ = GetComponent<platform::ScrollRect>(); }
    void Update() override;

private:
    engine::Ref<platform::ScrollRect> scrollRect_;
};
