#pragma once

// Alpha and interaction for a whole subtree. Groups combine up the hierarchy until one that
// ignores its parents: a control is interactable only when every such group is, and pointer hits
// pass through a subtree whose group does not block raycasts.

#include "engine/Component.h"

namespace platform {

class CanvasGroup : public engine::Cloneable<CanvasGroup> {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = alpha; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool blocks) { blocksRaycasts_ = blocks; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool ignore) { ignoreParentGroups_ = ignore; }

    // Over the enabled groups on `object` and its parents.
    static bool AllowsInteraction(const engine::GameObject& object);
    static bool AllowsRaycasts(const engine::GameObject& object);
    static float CombinedAlpha(const engine::GameObject& object);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace platform
