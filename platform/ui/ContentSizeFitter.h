#pragma once

// Sizes its own rectangle to the min or preferred size its object's layout elements report
// (a text's, a group's), per axis.

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "ui/LayoutElement.h"
#include "ui/LayoutRebuilder.h"

namespace platform {

class ContentSizeFitter : public engine::Cloneable<ContentSizeFitter>,
                          public ILayoutSelfController,
                          public engine::RectTransformDimensionsListener {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode horizontalFit() const { return fit_[0]; }
    FitMode verticalFit() const { return fit_[1]; }
    void SetHorizontalFit(FitMode mode);
    void SetVerticalFit(FitMode mode);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    const DrivenRectTransformTracker& tracker() const { return tracker_; }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;

private:
    void Fit(int axis);
    void SetDirty();

    FitMode fit_[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
    DrivenRectTransformTracker tracker_;
};

}  // namespace platform
