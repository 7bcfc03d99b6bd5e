#pragma once

// Moves a child toward this object's world position each late frame (a fifth of the way at 60
// frames per second), or snaps it there while any owner holds immediate following.

#include "engine/Component.h"
#include "engine/Vector.h"
#include "kelm/AutoMultiBool.h"

class ChildSmoothFollow : public engine::Cloneable<ChildSmoothFollow> {
public:
    ChildSmoothFollow() = default;
    // A copy gets its own immediate-follow owners.
    ChildSmoothFollow(const ChildSmoothFollow& other)
        : Cloneable(other), controlledChildTransform(other.controlledChildTransform) {}

    // Set in the scene editor.
    engine::Ref<engine::Transform> controlledChildTransform;

    Kelm::AutoMultiBool immediateFollow;
    bool isStart() const { return isStart_; }

    void SetStart() { isStart_ = true; }
    // `from` holds immediate following for `time` seconds of scaled time.
    void ShortlyImmediateFollow(const engine::Ref<engine::Object>& from, float time);
    void SetChildPosition(engine::Vector3 worldPosition);

protected:
    void Start() override;
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool isStart_ = false;
};
