#pragma once

// Slides a target from one anchor to another and fades a canvas group in, on the unscaled clock.

#include <cstdint>
#include <functional>

#include "engine/Component.h"
#include "kelm/ProgressState.h"
#include "ui/CanvasGroup.h"

class ShowUpEffect : public engine::Cloneable<ShowUpEffect> {
public:
    // Set in the scene editor.
    engine::Ref<engine::Transform> targetTransform;
    engine::Ref<engine::Transform> offsetAnchor;
    engine::Ref<engine::Transform> correctAnchor;
    engine::Ref<platform::CanvasGroup> canvasGroup;
    float duration = 0.1f;

    // Alpha 0 and the target at the start anchor.
    void Reset();
    // Runs the effect; answers its duration. `afterAction` runs once, when it ends.
    float Display(std::function<void()> afterAction);
    // The end state at once; a running effect's end action still runs, on its next tick.
    void DisplayEndRightNow();
    Kelm::ProgressState progressState() const { return progressState_; }
    std::uint32_t updateExUid() const { return updateExUid_; }

protected:
    void Start() override { Reset(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    void SetAlpha(float alpha);
    void Progress(float p);

    Kelm::ProgressState progressState_ = Kelm::ProgressState::NotStart;
    std::uint32_t updateExUid_ = 0;
};
