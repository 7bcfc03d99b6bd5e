/*
 * Runs ray and box queries against small hand-placed scenes and compares hit counts, order and
 * distances with values worked out from the geometry. The tests build their objects first, then
 * repeat a query under different buffers, distances, layer masks and trigger handling. The trigger
 * switches are global, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "physics/Physics.h"
#include "physics/Physics2D.h"

namespace physicstest {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

class PhysicsTest : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so this scope spans one test; the 3D test ends with
    // its trigger switch still off.
    engine::EngineResetScope scope;
};

TEST_F(PhysicsTest, Raycast2DReportsNearestFirstUpToTheBufferAndFiltersLayersAndTriggers) {
    // Boxes at x = 4, 2, 8, circle at 6 (created out of order), one on layer 3, one trigger.
    const float xs[] = {4, 2, 8};
    for (float x : xs) {
        auto go = GameObject::Create("box" + std::to_string(static_cast<int>(x)));
        go->transform().SetPosition({x, 0, 0});
        go->AddComponent<engine::BoxCollider2D>();
    }
    auto circle = GameObject::Create("circle");
    circle->transform().SetPosition({6, 0, 0});
    circle->AddComponent<engine::CircleCollider2D>()->SetRadius(0.25f);
    auto far = GameObject::Create("far");
    far->transform().SetPosition({10, 0, 0});
    // Being both on layer 3 and a trigger, this box can be dropped by either filter alone.
    far->SetLayer(3);
    far->AddComponent<engine::BoxCollider2D>()->SetIsTrigger(true);

    std::array<engine::RaycastHit2D, 3> three;
    // Five colliders lie on the ray but the buffer holds three, so the farthest two are left out.
    // The unit box at x = 2 has its near face at 1.5, and the circle is met at 6 - 0.25 = 5.75.
    ASSERT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {1, 0}, three), 3);
    EXPECT_EQ(three[0].collider->name(), "box2");
    EXPECT_FLOAT_EQ(three[0].distance, 1.5f);
    EXPECT_EQ(three[0].normal, Vector2(-1, 0));
    EXPECT_EQ(three[1].collider->name(), "box4");
    EXPECT_EQ(three[2].collider->name(), "circle");
    EXPECT_FLOAT_EQ(three[2].distance, 5.75f);

    std::array<engine::RaycastHit2D, 8> all;
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {1, 0}, all), 5);
    // The boxes are entered at 1.5 and 3.5; the circle at 5.75 is already too far.
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {1, 0}, all, 5), 2);       // distance limit
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {1, 0}, all, 100, ~(1 << 3)), 4);
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {1, 0}, all, 100, 1 << 3), 1);
    engine::Physics2D::SetQueriesHitTriggers(false);
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {1, 0}, all), 4);
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {0, 1}, all), 0);
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({2, 0}, {0, 1}, all), 1);  // starts inside box2
    EXPECT_FLOAT_EQ(all[0].distance, 0);

    far->SetActive(false);
    // Triggers count again, so the missing fifth hit is due to the inactive object alone.
    engine::Physics2D::SetQueriesHitTriggers(true);
    EXPECT_EQ(engine::Physics2D::RaycastNonAlloc({0, 0}, {1, 0}, all), 4);
}

TEST_F(PhysicsTest, Raycast3DHonoursTriggerModesAndBoxOverlapSeesTurnedBoxes) {
    auto solid = GameObject::Create("solid");
    solid->transform().SetPosition({0, 0, 5});
    solid->AddComponent<engine::BoxCollider>();
    auto trigger = GameObject::Create("trigger");
    trigger->transform().SetPosition({0, 0, 3});
    auto tc = trigger->AddComponent<engine::BoxCollider>();
    tc->SetIsTrigger(true);
    tc->SetSize({2, 2, 2});

    std::array<engine::RaycastHit, 3> hits;
    using Q = engine::QueryTriggerInteraction;
    EXPECT_EQ(engine::Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 100, engine::Physics::AllLayers, Q::Collide), 2);
    EXPECT_EQ(hits[0].collider->name(), "trigger");
    // Near faces: 3 - 1 = 2 for the trigger, 5 - 0.5 = 4.5 for the solid.
    EXPECT_FLOAT_EQ(hits[0].distance, 2);
    EXPECT_FLOAT_EQ(hits[1].distance, 4.5f);
    EXPECT_EQ(engine::Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 100, engine::Physics::AllLayers, Q::Ignore), 1);
    engine::Physics::SetQueriesHitTriggers(false);
    // Without an explicit mode the query follows the global switch; Collide in the next call
    // overrides it.
    EXPECT_EQ(engine::Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits), 1);
    EXPECT_EQ(engine::Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 100, engine::Physics::AllLayers, Q::Collide), 2);

    // A unit box turned 45 degrees about z reaches sqrt(0.5) along x; a query box beside it
    // touches it only when turned as well.
    solid->transform().SetPosition({0, 0, 0});
    solid->transform().SetEulerAngles({0, 0, 45});
    // The extents are half sizes, so this query starts at 1.1 - 0.3 = 0.8 and misses the reach of
    // about 0.707. The next starts at 0.6, which an unturned box, reaching 0.5, would not touch.
    EXPECT_EQ(engine::Physics::OverlapBox({1.1f, 0, 0}, {0.3f, 0.3f, 0.3f}).size(), 0u);
    EXPECT_EQ(engine::Physics::OverlapBox({0.9f, 0, 0}, {0.3f, 0.3f, 0.3f}).size(), 1u);
    // This box lies inside the trigger and clear of the solid, so an empty result means the
    // trigger was skipped.
    EXPECT_EQ(engine::Physics::OverlapBox({0, 0, 3}, {0.5f, 0.5f, 0.5f}, engine::Quaternion::identity(),
                                          engine::Physics::AllLayers, Q::Ignore)
                  .size(),
              0u);
}

}  // namespace
}  // namespace physicstest
