/*
 * Eases the controlled transform toward this object in LateUpdate, or puts it exactly there while
 * immediateFollow reads true. Start hands SetStart to UpdateEx, and no following happens until
 * that flag is set.
 */
#include "kelm/ChildSmoothFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/Transform.h"
#include "kelm/UpdateEx.h"

using Kelm::UpdateEx;

void ChildSmoothFollow::Start() {
    UpdateEx::NextFrameRun(engine::Ref<ChildSmoothFollow>(this), &ChildSmoothFollow::SetStart, UpdateEx::UpdateType::Default,
                           UpdateEx::TimeType::Default, UpdateEx::InstanceType::Default);
}

// `from` must be alive at the call, since looking up its cell throws for a missing owner.
void ChildSmoothFollow::ShortlyImmediateFollow(const engine::Ref<engine::Object>& from, float time) {
    std::shared_ptr<Kelm::RefBool> cell = immediateFollow[from];
    cell->SetValue(true);
    // The cell is shared: it stays valid even when `from` is gone by then.
    UpdateEx::DelayRun(engine::Ref<ChildSmoothFollow>(this), time, [cell](ChildSmoothFollow&) { cell->SetValue(false); },
                       UpdateEx::UpdateType::Default, UpdateEx::TimeType::Default, UpdateEx::InstanceType::Default);
}

void ChildSmoothFollow::SetChildPosition(engine::Vector3 worldPosition) {
    if (engine::Transform* child = controlledChildTransform.get()) child->SetPosition(worldPosition);
}

void ChildSmoothFollow::LateUpdate() {
    engine::Transform* child = controlledChildTransform.get();
    if (!isStart_ || !child) return;
    const engine::Vector3 target = transform().position();
    if (immediateFollow.value()) {
        child->SetPosition(target);
        return;
    }
    // The square root softens the frame-rate dependence: 1/60 s gives 0.2, 1/30 s about 0.28, and
    // the cap of 0.3 is reached at 0.0375 s. A frame time of zero still moves the child by 0.05 of
    // the distance.
    const float f = std::clamp(0.2f * std::sqrt(60 * engine::Time::deltaTime()), 0.05f, 0.3f);
    const engine::Vector3 from = child->position();
    child->SetPosition(from + (target - from) * f);
}

void ChildSmoothFollow::OnCloned(const engine::CloneMap& map) {
    controlledChildTransform = map.Remap(controlledChildTransform);
}
