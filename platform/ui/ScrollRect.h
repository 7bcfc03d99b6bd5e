#pragma once

// A scroll view: content moved inside a viewport (its own rectangle when none is set). Normalized
// positions run 0..1 along each axis, 0 with the content's bottom/left at the viewport's; content
// no larger than the viewport reads 1 when it sits below the viewport's minimum edge, else 0. The
// scroll bars are plain references here; the view does not size them.

#include "engine/RectTransform.h"
#include "ui/Selectable.h"
#include "ui/UiEvent.h"

namespace platform {

class Scrollbar : public engine::Cloneable<Scrollbar, Selectable> {
public:
    UiEventT<float> onValueChanged;

    // The handle's share of the bar, 0..1; setting it raises nothing.
    float size() const { return size_; }
    void SetSize(float size);
    float value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

private:
    float size_ = 0.2f;
    float value_ = 0;
};

class ScrollRect : public engine::Cloneable<ScrollRect> {
public:
    const engine::Ref<engine::RectTransform>& content() const { return content_; }
    void SetContent(engine::Ref<engine::RectTransform> content) { content_ = std::move(content); }
    const engine::Ref<engine::RectTransform>& viewport() const { return viewport_; }
    void SetViewport(engine::Ref<engine::RectTransform> viewport) { viewport_ = std::move(viewport); }
    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    const engine::Ref<Scrollbar>& horizontalScrollbar() const { return horizontalScrollbar_; }
    void SetHorizontalScrollbar(engine::Ref<Scrollbar> bar) { horizontalScrollbar_ = std::move(bar); }
    const engine::Ref<Scrollbar>& verticalScrollbar() const { return verticalScrollbar_; }
    void SetVerticalScrollbar(engine::Ref<Scrollbar> bar) { verticalScrollbar_ = std::move(bar); }

    // The viewport's rectangle (the view's own without a viewport).
    engine::RectTransform* viewRect() const;
    float horizontalNormalizedPosition() const { return Normalized(0); }
    float verticalNormalizedPosition() const { return Normalized(1); }
    engine::Vector2 normalizedPosition() const { return {Normalized(0), Normalized(1)}; }
    void SetHorizontalNormalizedPosition(float value) { SetNormalized(0, value); }
    void SetVerticalNormalizedPosition(float value) { SetNormalized(1, value); }
    void SetNormalizedPosition(engine::Vector2 value);

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    float Normalized(int axis) const;
    void SetNormalized(int axis, float value);
    // The content's box in the view rectangle's space.
    bool ContentBounds(engine::Vector2& min, engine::Vector2& max) const;

    engine::Ref<engine::RectTransform> content_;
    engine::Ref<engine::RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    engine::Ref<Scrollbar> horizontalScrollbar_;
    engine::Ref<Scrollbar> verticalScrollbar_;
};

}  // namespace platform
