#pragma once

// 2-D colliders in the x-y plane of their object: a box (size, offset) or a circle (radius,
// offset). Queries (Physics2D.h) see the enabled ones on active objects. There is no simulation.

#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Vector.h"

namespace engine {

struct RayHit2D {
    float distance = 0;
    Vector2 point;
    Vector2 normal;
};

class Collider2D : public Component {
public:
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger) { isTrigger_ = trigger; }
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 offset) { offset_ = offset; }

    // The first crossing of the ray (unit `direction`) within `maxDistance`; a ray that starts
    // inside hits at distance 0 with the reversed direction as its normal.
    virtual std::optional<RayHit2D> Raycast(Vector2 origin, Vector2 direction, float maxDistance) const = 0;

    // Enabled colliders on active objects, in enabling order.
    static std::vector<Collider2D*> Active();

protected:
    Collider2D() = default;
    Collider2D(const Collider2D&) = default;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool isTrigger_ = false;
    Vector2 offset_;
};

class BoxCollider2D : public Cloneable<BoxCollider2D, Collider2D> {
public:
    Vector2 size() const { return size_; }
    void SetSize(Vector2 size) { size_ = size; }
    std::optional<RayHit2D> Raycast(Vector2 origin, Vector2 direction, float maxDistance) const override;

private:
    Vector2 size_{1, 1};
};

class CircleCollider2D : public Cloneable<CircleCollider2D, Collider2D> {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius) { radius_ = radius; }
    std::optional<RayHit2D> Raycast(Vector2 origin, Vector2 direction, float maxDistance) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
