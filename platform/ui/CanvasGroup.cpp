/*
 * Answers what the enabled groups above an object add up to, through one upward walk that the
 * three static queries share. Yes/no queries end at the first refusal, while alpha multiplies
 * through to the last group reached.
 */
#include "ui/CanvasGroup.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace platform {

namespace {

// Calls `visit` for each enabled group from `object` upwards until one ignores its parents;
// stops early when `visit` answers false.
template <class F>
void Walk(const engine::GameObject& object, F visit) {
    for (const engine::Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto& group : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!group->enabled()) continue;
            if (!visit(*group)) return;
            // Only flagged here, so the remaining groups on this same object still count before
            // the walk ends.
            if (group->ignoreParentGroups()) stop = true;
        }
        if (stop) return;
    }
}

}  // namespace

bool CanvasGroup::AllowsInteraction(const engine::GameObject& object) {
    bool allowed = true;
    Walk(object, [&](const CanvasGroup& g) { return allowed = g.interactable(); });
    return allowed;
}

bool CanvasGroup::AllowsRaycasts(const engine::GameObject& object) {
    bool allowed = true;
    Walk(object, [&](const CanvasGroup& g) { return allowed = g.blocksRaycasts(); });
    return allowed;
}

float CanvasGroup::CombinedAlpha(const engine::GameObject& object) {
    float alpha = 1;
    Walk(object, [&](const CanvasGroup& g) {
        // Groups at 0.5 and 0.5 give 0.25; with no groups the result stays 1.
        alpha *= g.alpha();
        return true;
    });
    return alpha;
}

}  // namespace platform
