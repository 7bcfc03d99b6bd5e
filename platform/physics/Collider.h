#pragma once

// 3-D box colliders (centre and size in the object's space, turned and scaled with it), with a
// trigger flag. Queries (Physics.h) see the enabled ones on active objects.

#include <optional>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Quaternion.h"
#include "engine/Vector.h"

namespace engine {

struct RayHit3D {
    float distance = 0;
    Vector3 point;
    Vector3 normal;
};

class Collider : public Component {
public:
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger) { isTrigger_ = trigger; }
    // World-space axis-aligned box around the collider.
    virtual Bounds bounds() const = 0;
    // The first crossing of the ray (unit `direction`) within `maxDistance`; a ray starting inside
    // hits at distance 0.
    virtual std::optional<RayHit3D> Raycast(Vector3 origin, Vector3 direction, float maxDistance) const = 0;
    // Whether it overlaps the box of `center`, `halfExtents` turned by `orientation`.
    virtual bool OverlapsBox(Vector3 center, Vector3 halfExtents, Quaternion orientation) const = 0;

    static std::vector<Collider*> Active();

protected:
    Collider() = default;
    Collider(const Collider&) = default;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool isTrigger_ = false;
};

class BoxCollider : public Cloneable<BoxCollider, Collider> {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 center) { center_ = center; }
    Vector3 size() const { return size_; }
    void SetSize(Vector3 size) { size_ = size; }

    Bounds bounds() const override;
    std::optional<RayHit3D> Raycast(Vector3 origin, Vector3 direction, float maxDistance) const override;
    bool OverlapsBox(Vector3 center, Vector3 halfExtents, Quaternion orientation) const override;

private:
    Vector3 center_;
    Vector3 size_{1, 1, 1};
};

}  // namespace engine
