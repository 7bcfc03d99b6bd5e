/*
 * Copies sizes from one UI element to another in two ways. CustomLayoutController works inside the
 * layout passes and asks for a rebuild when it is enabled, disabled or resized. The other
 * components poll their sources in Update and write the result to a layout element, a rectangle or
 * the scroll bars.
 */
#include "kelm/CustomLayoutController.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "ui/ContentSizeFitter.h"

using engine::RectTransform;

CustomLayoutController::CustomLayoutController(const CustomLayoutController& other)
    : Cloneable(other), SizeFollowSettings(other), sourceLayout(other.sourceLayout) {}

RectTransform* CustomLayoutController::Rect() { return dynamic_cast<RectTransform*>(&transform()); }

void CustomLayoutController::MarkForRebuild() {
    if (RectTransform* rect = Rect(); rect && isActiveAndEnabled()) platform::LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void CustomLayoutController::OnEnable() { MarkForRebuild(); }

// Requests the rebuild directly, because the active check in MarkForRebuild could suppress it
// while the component is being disabled.
void CustomLayoutController::OnDisable() {
    m_Tracker.Clear();
    if (RectTransform* rect = Rect()) platform::LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void CustomLayoutController::OnRectTransformDimensionsChange() { MarkForRebuild(); }

// The horizontal pass has to come before the vertical one. The tracker is cleared only here, so
// clearing it in SetLayoutVertical would drop the width registration that Fit(0) has just made. If
// the source has its own ContentSizeFitter, that runs first on each axis.
void CustomLayoutController::SetLayoutHorizontal() {
    if (platform::LayoutGroup* source = sourceLayout.get())
        if (auto fitter = source->GetComponent<platform::ContentSizeFitter>()) fitter->SetLayoutHorizontal();
    m_Tracker.Clear();
    if (enableWidth) Fit(0);
}

void CustomLayoutController::SetLayoutVertical() {
    if (platform::LayoutGroup* source = sourceLayout.get())
        if (auto fitter = source->GetComponent<platform::ContentSizeFitter>()) fitter->SetLayoutVertical();
    if (enableHeight) Fit(1);
}

// The axis is registered as driven even without a source; the size itself then stays as it is.
void CustomLayoutController::Fit(int axis) {
    RectTransform* rect = Rect();
    if (!rect) return;
    m_Tracker.Add(this, *rect,
                  axis == 0 ? platform::DrivenTransformProperties::SizeDeltaX : platform::DrivenTransformProperties::SizeDeltaY);
    const platform::LayoutGroup* source = sourceLayout.get();
    if (!source) return;
    // The cap applies before the offset: a preferred width of 500 with maxWidth 400 and
    // widthOffset 20 gives 420.
    if (axis == 0)
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, FitWidth(source->preferredWidth()));
    else
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, FitHeight(source->preferredHeight()));
}

// A disabled axis keeps whatever preferred size the element already had.
void LayoutElementEx::Apply(const platform::ILayoutElement& source) {
    platform::LayoutElement* element = layoutElement_.get();
    if (!element) return;
    if (enableHeight) element->SetPreferredHeight(FitHeight(source.preferredHeight()));
    if (enableWidth) element->SetPreferredWidth(FitWidth(source.preferredWidth()));
}

void LayoutElementEx::Update() {
    if (const auto* source = sourceLayout.get()) Apply(*source);
    if (const auto* source = sourceText.get()) Apply(*source);
    if (const auto* source = sourceRichText.get()) Apply(*source);
}

// If this object has no RectTransform the reference stays empty and Update does nothing.
void WidthCopy::Start() { rect_ = engine::Ref<RectTransform>(dynamic_cast<RectTransform*>(&transform())); }

void WidthCopy::Update() {
    RectTransform* rect = rect_.get();
    const RectTransform* from = target.get();
    if (!rect || !from) return;
    const float width = from->rect().width;
    // The tolerance avoids setting the size again for tiny differences.
    if (std::fabs(rect->rect().width - width) > 0.1f) rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
}

void DynamicScrollHandle::Update() {
    const platform::ScrollRect* scroll = scrollRect_.get();
    if (!scroll) return;
    const RectTransform* view = scroll->viewRect();
    const RectTransform* content = scroll->content().get();
    if (!view || !content) return;
    // Without content length there is no share to show; the bar keeps its size.
    auto share = [](float viewSize, float contentSize, platform::Scrollbar& bar) {
        if (contentSize == 0 || !std::isfinite(contentSize)) return;
        // A viewport of 300 over content of 1200 gives a handle size of 0.25; content shorter than
        // the viewport gives 1.
        bar.SetSize(std::clamp(viewSize / contentSize, 0.0f, 1.0f));
    };
    if (auto* bar = scroll->verticalScrollbar().get()) share(view->rect().height, content->rect().height, *bar);
    if (auto* bar = scroll->horizontalScrollbar().get()) share(view->rect().width, content->rect().width, *bar);
}
