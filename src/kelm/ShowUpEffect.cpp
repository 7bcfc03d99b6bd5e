/*
 * Moves a target between two anchors while fading a group in. Reset sets the hidden start, Display
 * queues a timed node with UpdateEx that feeds Progress and finally marks the state Ended, and
 * DisplayEndRightNow writes the final look and asks a node still running to finish.
 */
#include "kelm/ShowUpEffect.h"

#include <algorithm>

#include "engine/Transform.h"
#include "kelm/UpdateEx.h"

using Kelm::UpdateEx;

void ShowUpEffect::OnCloned(const engine::CloneMap& map) {
    targetTransform = map.Remap(targetTransform);
    offsetAnchor = map.Remap(offsetAnchor);
    correctAnchor = map.Remap(correctAnchor);
    canvasGroup = map.Remap(canvasGroup);
}

void ShowUpEffect::SetAlpha(float alpha) {
    if (platform::CanvasGroup* group = canvasGroup.get()) group->SetAlpha(alpha);
}

void ShowUpEffect::Reset() {
    SetAlpha(0);
    if (offsetAnchor && targetTransform) targetTransform->SetPosition(offsetAnchor->position());
}

void ShowUpEffect::Progress(float p) {
    if (offsetAnchor && correctAnchor && targetTransform) {
        const engine::Vector3 from = offsetAnchor->position();
        // Both anchors are read again on each call, so the path follows them if they move during
        // the effect.
        targetTransform->SetPosition(from + (correctAnchor->position() - from) * std::clamp(p, 0.0f, 1.0f));
    }
    SetAlpha(p);
}

float ShowUpEffect::Display(std::function<void()> afterAction) {
    progressState_ = Kelm::ProgressState::Progressing;
    const engine::Ref<ShowUpEffect> self(this);
    UpdateEx::Node node;
    node.timeType = UpdateEx::TimeType::Unscaled;
    node.duration = duration;
    node.updateAction = UpdateEx::Bind(self, [](ShowUpEffect& effect, float p) { effect.Progress(p); });
    node.afterAction = UpdateEx::Bind(self, [after = std::move(afterAction)](ShowUpEffect& effect) {
        // Set before the callback, so a Display started inside it is not marked Ended afterwards.
        effect.progressState_ = Kelm::ProgressState::Ended;
        if (after) after();
    });
    updateExUid_ = UpdateEx::Add(std::move(node));
    return duration;
}

void ShowUpEffect::DisplayEndRightNow() {
    if (correctAnchor && targetTransform) targetTransform->SetPosition(correctAnchor->position());
    SetAlpha(1);
    // updateExUid_ keeps its value after the end, so the state decides whether a node is still
    // running.
    if (progressState_ == Kelm::ProgressState::Progressing && updateExUid_ != 0) UpdateEx::SetDurationEnd(updateExUid_);
}
