/*
 * Checks the geometry helpers: easing curves, 2D direction math, the shake component, and ray and
 * overlap queries. The curve and vector tests call static functions and compare with values worked
 * out by hand. The shake and ray tests need live engine objects, so their fixtures hold an engine
 * scope; the shake tests also drive time with explicit ticks and count or script random draws to
 * see when a step happens. Raycasts leave their hits in static hitout arrays, which the tests read
 * before casting again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "kelm/Bezier.h"
#include "kelm/KelmRay.h"
#include "kelm/ObjectShake.h"
#include "kelm/VectorTool.h"
#include "physics/Collider.h"
#include "physics/Collider2D.h"
#include "render/Material.h"
#include "render/Sprite.h"

namespace Kelm {
namespace {

using engine::Vector2;
using engine::Vector3;

void ExpectVector(Vector2 actual, Vector2 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The name goes into the failure message, because a function pointer alone would not tell which
// curve failed.
const std::pair<const char*, float (*)(float)> kCurves[] = {
    {"easeOutSine", BezierTool::easeOutSineEx},   {"easeOutQuint", BezierTool::easeOutQuintEx},
    {"easeOutCubic", BezierTool::easeOutCubicEx}, {"easeInQuint", BezierTool::easeInQuintEx},
    {"easeInQuad", BezierTool::easeInQuadEx},     {"easeInSine", BezierTool::easeInSineEx},
    {"easeOutBack", BezierTool::easeOutBackEx},   {"quorleBoom", BezierTool::quorleBoomEx},
    {"easeOutExpo", BezierTool::easeOutExpoEx},   {"easeInOutBack", BezierTool::easeInOutBackEx},
};

TEST(BezierTest, NamedCurvesRunFromZeroToOne) {
    for (const auto& [name, curve] : kCurves) {
        EXPECT_NEAR(curve(0), 0, 1e-6) << name;
        EXPECT_NEAR(curve(1), 1, 1e-5) << name;
    }
}

TEST(BezierTest, BackCurvesOvershoot) {
    float highest = 0;
    float lowest = 0;
    for (int i = 0; i <= 100; ++i) {
        const float x = static_cast<float>(i) / 100;
        highest = std::max(highest, BezierTool::easeOutBackEx(x));
        // The dip below 0 belongs to the first half of the in-out curve, so only x under 0.5 is
        // searched for it.
        if (x < 0.5f) lowest = std::min(lowest, BezierTool::easeInOutBackEx(x));
    }
    EXPECT_GT(highest, 1.05f);
    EXPECT_LT(lowest, -0.05f);
}

TEST(BezierTest, EachNamedCurveHasItsOwnSlot) {
    // Used in this order and in the reverse one, each gives its own curve's value.
    const float quint = BezierTool::easeOutQuintEx(0.3f);
    const float cubic = BezierTool::easeOutCubicEx(0.3f);
    EXPECT_EQ(BezierTool::easeOutQuintEx(0.3f), quint);
    EXPECT_FLOAT_EQ(cubic, Bezier(0.33f, 1, 0.68f, 1).solve(0.3f));
    EXPECT_FLOAT_EQ(quint, Bezier(0.23f, 1, 0.32f, 1).solve(0.3f));
    // The two curves must lie clearly apart at 0.3, or a mix-up of their slots would pass the
    // checks above.
    EXPECT_GT(std::fabs(quint - cubic), 0.05f);
    // The accessor hands out a reference to one lasting Bezier, not a new one per call.
    EXPECT_EQ(&BezierTool::easeOutCubic(), &BezierTool::easeOutCubic());
}

TEST(BezierTest, SolveStaysWithinEpsilonAndEndsForATinyOne) {
    const Bezier curve(0.42f, 0, 0.58f, 1);
    for (float x : {0.1f, 0.37f, 0.5f, 0.8f}) {
        const float coarse = curve.solve(x);
        // A tolerance below float precision still ends, close to the coarse answer.
        const float fine = curve.solve(x, 1e-12f);
        EXPECT_NEAR(fine, coarse, 0.02f) << x;
    }
    EXPECT_NEAR(curve.solve(0.5f, 1e-4f), 0.5f, 1e-3f);  // symmetric curve
}

TEST(BezierTest, CalculateBezierPointEnds) {
    const Vector3 p0(1, 2, 3), p1(4, 0, 0), p2(0, 4, 0), p3(-1, -2, 7);
    EXPECT_EQ(Bezier::CalculateBezierPoint(0, p0, p1, p2, p3), p0);
    EXPECT_EQ(Bezier::CalculateBezierPoint(1, p0, p1, p2, p3), p3);
    // At t = 0.5 the cubic weights are 0.5³ = 0.125 at the ends and 3 × 0.5³ = 0.375 in the
    // middle. These are exact in binary, so plain equality holds here.
    EXPECT_EQ(Bezier::CalculateBezierPoint(0.5f, p0, p1, p2, p3), 0.125f * p0 + 0.375f * p1 + 0.375f * p2 + 0.125f * p3);
}

// Angles run clockwise from up and snap to the nearest multiple of 45 or 30 degrees. For example
// (-1, -0.9) lies at about 228 degrees and goes to 225, while (0.45, 0.85) lies at about 27.9 and
// goes to 30. An angle near 360 has to wrap round to up, and a NaN component falls back to up.
TEST(VectorToolTest, CompassSnapping) {
    ExpectVector(VectorTool::ToEightDir({1, 1}), {0.70710677f, 0.70710677f});
    ExpectVector(VectorTool::ToEightDir({-0.1f, 1}), Vector2::up());  // 354.3 degrees
    ExpectVector(VectorTool::ToEightDir({-1, -0.9f}), {-0.70710677f, -0.70710677f});
    ExpectVector(VectorTool::ToTwelveDir({1, 0}), Vector2::right());
    ExpectVector(VectorTool::ToTwelveDir({0.45f, 0.85f}), {0.5f, 0.8660254f});
    ExpectVector(VectorTool::ToEightDir({std::nanf(""), 1}), Vector2::up());
}

TEST(VectorToolTest, AnglesAndTurns) {
    EXPECT_FLOAT_EQ(VectorTool::ClockwiseAngle(Vector2::up(), Vector2::right()), 90);
    // The result covers the full turn: left is 270 clockwise from up, not -90 or the shorter 90.
    EXPECT_FLOAT_EQ(VectorTool::ClockwiseAngle(Vector2::up(), Vector2::left()), 270);
    EXPECT_FLOAT_EQ(VectorTool::CounterClockwiseAngle(Vector2::up(), Vector2::left()), 90);
    EXPECT_TRUE(VectorTool::IsClockwise(Vector2::up(), Vector2::right()));
    // A zero vector has no direction; the answer is 0 rather than the NaN a division by its length
    // would give.
    EXPECT_EQ(VectorTool::AngleBetweenVectors(Vector2::zero(), Vector2::up()), 0);
    EXPECT_NEAR(VectorTool::AngleBetweenVectors({0.3f, 0.7f}, {-0.3f, -0.7f}), 180, 1e-3);

    ExpectVector(VectorTool::RotateTo({0, 1}, {1, 0}, 30), {0.5f, 0.8660254f});
    // The turn stops at the target: only 90 of the 120 degrees are used.
    ExpectVector(VectorTool::RotateTo({0, 1}, {1, 0}, 120), {1, 0});
    // The turn takes the shorter side, so a target on the left makes the same 30 degrees run
    // counter-clockwise.
    ExpectVector(VectorTool::RotateTo({0, 1}, {-1, 0}, 30), {-0.5f, 0.8660254f});
    ExpectVector(VectorTool::RotateTo({0, 1}, {0, 1}, 30), {0, 1});
    // Anti-parallel: the cosine may round past -1; the turn still happens.
    ExpectVector(VectorTool::RotateTo({0.3f, 0.7f}, {-0.3f, -0.7f}, 180), {-0.3f, -0.7f});
    ExpectVector(VectorTool::VectorClockwiseRotate({0, 1}, VectorTool::ToPi(90)), {1, 0});
}

TEST(VectorToolTest, CirclePositionsSpreadOverTheArc) {
    ExpectVector(VectorTool::GetCirclePosition(0, 1, Vector2::up(), 2, 90), {0, 2});
    const float s = 2 * std::sin(VectorTool::ToPi(15));
    const float c = 2 * std::cos(VectorTool::ToPi(15));
    // Two positions on a 90 degree arc stand 30 degrees apart, 15 on either side of the direction,
    // and not on the arc's ends at 45.
    ExpectVector(VectorTool::GetCirclePosition(0, 2, Vector2::up(), 2, 90), {s, c});   // -15: clockwise
    ExpectVector(VectorTool::GetCirclePosition(1, 2, Vector2::up(), 2, 90), {-s, c});  // +15
    // Without a direction the position is the centre itself, whatever the radius.
    ExpectVector(VectorTool::GetCirclePosition(0, 1, Vector2::zero(), 2, 90), {0, 0});
    EXPECT_THROW(VectorTool::GetCirclePosition(0, -1, Vector2::up(), 2, 90), std::invalid_argument);
}

TEST(VectorToolTest, CompareCutsComponentsWithoutOverflow) {
    // Components are multiplied by 10000 and cut to whole numbers: 0.1 and -0.1 both become 0, so
    // the two are equal. In the next case 0.0002 becomes 2 and differs.
    EXPECT_TRUE(VectorTool::Compare(Vector3(0.00001f, 0, 0), Vector3(-0.00001f, 0, 0)));
    EXPECT_FALSE(VectorTool::Compare(Vector3(0.0002f, 0, 0), Vector3(0, 0, 0)));
    EXPECT_TRUE(VectorTool::Compare(Vector2(1e7f, 3), Vector2(1e7f, 3)));
    // 1e7 × 10000 is past the integer range; the values still differ.
    EXPECT_FALSE(VectorTool::Compare(Vector2(1e7f, 3), Vector2(1e7f + 1, 3)));
    // Both products are past the 32-bit range with opposite signs; a plain cast could turn them
    // into the same number.
    EXPECT_FALSE(VectorTool::Compare(Vector3(1e7f, 0, 0), Vector3(-1e7f, 0, 0)));
    // With a factor of 10 these become 10.4 and 10.6. Cutting gives 10 for both, whereas rounding
    // would give 10 and 11.
    EXPECT_TRUE(VectorTool::Compare(Vector3(1.04f, 0, 0), Vector3(1.06f, 0, 0), 10));
}

TEST(VectorToolTest, EncodeFloatRGBAPacksIntoChannels) {
    EXPECT_EQ(VectorTool::EncodeFloatRGBA(0), engine::Vector4(0, 0, 0, 0));
    const engine::Vector4 e = VectorTool::EncodeFloatRGBA(0.3f);
    // Each channel counts for 1/255 of the one before it, hence the divisors 255, 255² and 255³.
    const float decoded = e.x + e.y / 255 + e.z / 65025 + e.w / 16581375;
    EXPECT_NEAR(decoded, 0.3f, 1e-6);
}

TEST(VectorToolTest, LockAt2DTurnsUpTowardTheDirection) {
    engine::EngineResetScope scope;
    auto go = engine::GameObject::Create("pointer");
    VectorTool::LockAt2D(go->transform(), {-3, 0});
    // Rotation about z is counter-clockwise and starts from up, so left is 90 and right is 270.
    EXPECT_NEAR(go->transform().eulerAngles().z, 90, 1e-3);
    VectorTool::LockAt2D(go->transform(), {1, 0});
    EXPECT_NEAR(go->transform().eulerAngles().z, 270, 1e-3);
    const Vector3 up = go->transform().TransformDirection(Vector3::up());
    EXPECT_NEAR(up.x, 1, 1e-5);
}

class ShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Single ticks of 1 and 1.5 seconds are used below; the cap on the frame time must not
        // shorten them.
        engine::Time::SetMaximumDeltaTime(1000);
        object = engine::GameObject::Create("shaken");
        // The position has to be set before the first tick, because later checks expect the shake
        // to return to this point.
        object->transform().SetLocalPosition(origin);
        shake = object->AddComponent<ObjectShake>();
        engine::Engine::Tick(0.1f);  // Start takes the rest position
    }
    Vector3 Position() const { return object->transform().localPosition(); }

    // Declared first, so it is constructed before the references below and destroyed after them.
    engine::EngineResetScope scope;
    const Vector3 origin{1, 2, 3};
    engine::Ref<engine::GameObject> object;
    engine::Ref<ObjectShake> shake;
};

TEST_F(ShakeTest, AmplitudeFadesOverTheShakeAndANewShakeKeepsTheLarger) {
    EXPECT_EQ(shake->ShakeWidth(), 0);
    shake->Shake(1, 0.5f);
    EXPECT_FLOAT_EQ(shake->ShakeWidth(), 1);

    engine::Random::Script({0.5});  // a half turn: from (1, 0) to (-1, 0)
    // Half of the 0.5 s has passed, so the width is 1 × (1 - 0.25 / 0.5) = 0.5. The scripted
    // direction (-1, 0) puts x at 1 + 0.5 × -1 = 0.5; z takes no part.
    engine::Engine::Tick(0.25f);
    EXPECT_NEAR(shake->ShakeWidth(), 0.5f, 1e-5);
    EXPECT_NEAR(Position().x, 0.5f, 1e-5);
    EXPECT_NEAR(Position().y, 2, 1e-5);
    EXPECT_EQ(Position().z, 3);

    // The weaker shake must not cut the running one down: 0.2 is below the current 0.5, so 0.5
    // stays.
    shake->Shake(0.2f, 1);
    EXPECT_NEAR(shake->ShakeWidth(), 0.5f, 1e-5);
    engine::Engine::Tick(1.5f);
    EXPECT_EQ(shake->ShakeWidth(), 0);
    EXPECT_EQ(Position(), origin);

    // Outside a shake a move by someone else is undone.
    object->transform().SetLocalPosition({9, 9, 9});
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(Position(), origin);
}

TEST_F(ShakeTest, StepsFollowTheStepRateOfTheShakesClock) {
    engine::Engine::Tick(1);  // past the fresh step timer's first interval
    engine::Random::ResetDrawCount();
    shake->Shake(1, 10, 4.0f);  // a step every 0.25 s on the scaled clock
    EXPECT_FLOAT_EQ(shake->FPS(), 4);
    // The wait counts from the frame in which the last step fell: after 0.1 the next is due at
    // 0.35 and falls at 0.4, then 0.65 at 0.7 and 0.95 at 1.0. Each step makes one draw.
    engine::Engine::TickFrames(10, 0.1f);
    EXPECT_EQ(engine::Random::drawCount(), 4u);  // at 0.1, 0.4, 0.7, 1.0
    for (int i = 0; i < 3; ++i) {
        const float d = Vector3::Distance(Position(), origin);
        // Between steps the object stays put while the width fades by 0.1 per second, so the
        // distance may lag slightly behind; the tolerance covers that.
        EXPECT_NEAR(d, shake->ShakeWidth(), 0.15f);
        engine::Engine::Tick(0.1f);
    }

    // Unscaled shakes step at 60 per second, also with the game clock stopped.
    shake->Shake(0, 0, false);
    engine::Engine::Tick(0.1f);
    engine::Time::SetTimeScale(0);
    engine::Random::ResetDrawCount();
    shake->Shake(1, 1, true);
    // A frame of 0.1 s is longer than several 1/60 s steps, yet makes one draw: missed steps are
    // not caught up.
    engine::Engine::TickFrames(5, 0.1f);
    EXPECT_EQ(engine::Random::drawCount(), 5u);
}

TEST_F(ShakeTest, AShakeOfNoLengthNeverMoves) {
    shake->Shake(1, 0);
    // A length of 0 must give width 0 and not a division by zero; no step is taken either.
    EXPECT_EQ(shake->ShakeWidth(), 0);
    engine::Random::ResetDrawCount();
    engine::Engine::TickFrames(3, 0.1f);
    EXPECT_EQ(engine::Random::drawCount(), 0u);
    EXPECT_EQ(Position(), origin);
    EXPECT_THROW(shake->Shake(std::nanf(""), 1), std::invalid_argument);
    EXPECT_THROW(shake->Shake(1, INFINITY), std::invalid_argument);
}

class RayTest : public ::testing::Test {
protected:
    engine::Ref<engine::GameObject> At(const std::string& name, Vector3 position) {
        auto go = engine::GameObject::Create(name);
        go->transform().SetPosition(position);
        return go;
    }
    engine::EngineResetScope scope;
};

TEST_F(RayTest, TwoDimensionalRayKeepsTheThreeNearestOnTheSegment) {
    for (float x : {8.0f, 4.0f, 2.0f, 6.0f}) At("box" + std::to_string(int(x)), {x, 0, 0})->AddComponent<engine::BoxCollider2D>();
    // Four boxes lie on the segment, but three hits are reported. They come out by distance and
    // not by order of creation, so box8, made first, is the one left out.
    ASSERT_EQ(KelmRay2D::Raycast({0, 0}, {10, 0}), 3);
    EXPECT_EQ(KelmRay2D::hitout[0].collider->name(), "box2");
    EXPECT_EQ(KelmRay2D::hitout[1].collider->name(), "box4");
    EXPECT_EQ(KelmRay2D::hitout[2].collider->name(), "box6");
    EXPECT_EQ(KelmRay2D::Raycast({0, 0}, {3, 0}), 1);  // the segment ends before box4
    // The boxes are not on layer 5, so this mask leaves nothing to hit.
    EXPECT_EQ(KelmRay2D::Raycast({0, 0}, {10, 0}, 1 << 5), 0);
    // A segment of no length has no direction and hits nothing.
    EXPECT_EQ(KelmRay2D::Raycast({0, 0}, {0, 0}), 0);
}

TEST_F(RayTest, ThreeDimensionalRayAndUnscaledBoxOverlap) {
    At("near", {0, 0, 2})->AddComponent<engine::BoxCollider>();
    At("far", {0, 0, 9})->AddComponent<engine::BoxCollider>();
    ASSERT_EQ(KelmRay3D::Raycast({0, 0, 0}, {0, 0, 5}), 1);
    EXPECT_EQ(KelmRay3D::hitout[0].collider->name(), "near");

    auto sender = At("sender", {20, 0, 0});
    sender->transform().SetLocalScale({10, 10, 10});
    auto box = sender->AddComponent<engine::BoxCollider>();
    // The scale moves the centre, 20 + 0.1 × 10 = 21, but does not widen the tested box. With
    // unit-sized boxes it spans 20.5 to 21.5 and meets "touching", which starts at 21.4; scaled by
    // 10 it would reach 26 and take in "outside".
    box->SetCenter({0.1f, 0, 0});  // world centre (21, 0, 0)
    At("touching", {21.9f, 0, 0})->AddComponent<engine::BoxCollider>();
    At("outside", {24, 0, 0})->AddComponent<engine::BoxCollider>();  // inside only if the box were scaled
    At("trigger", {21, 0, 0})->AddComponent<engine::BoxCollider>()->SetIsTrigger(true);

    auto names = [](const std::vector<engine::Ref<engine::Collider>>& colliders) {
        std::vector<std::string> out;
        for (const auto& c : colliders) out.push_back(c->name());
        return out;
    };
    // The box's own collider is part of the result, so callers must expect to find the sender.
    // Triggers are left out unless asked for.
    EXPECT_EQ(names(KelmRay3D::OverlapBoxWithColllider(*box, engine::Physics::AllLayers)),
              (std::vector<std::string>{"sender", "touching"}));
    EXPECT_EQ(names(KelmRay3D::OverlapBoxWithColllider(*box, engine::Physics::AllLayers,
                                                       engine::QueryTriggerInteraction::Collide)),
              (std::vector<std::string>{"sender", "touching", "trigger"}));
}

TEST_F(RayTest, SpriteMeshesAreMadeOncePerSprite) {
    auto sprite = engine::Sprite::Create("tile", engine::Rect(0, 0, 100, 50));
    auto twin = engine::Sprite::Create("tile", engine::Rect(0, 0, 100, 50));
    const auto mesh = KelmRay3D::GetSpriteMesh(sprite);
    EXPECT_EQ(KelmRay3D::GetSpriteMesh(sprite), mesh);
    // The twin has the same name and rect, so the mesh is kept per sprite object and not per
    // content.
    EXPECT_NE(KelmRay3D::GetSpriteMesh(twin), mesh);
    // The loop indexes both lists together, so a size mismatch has to end the test here.
    ASSERT_EQ(mesh->vertices.size(), sprite->vertices().size());
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        EXPECT_EQ(mesh->vertices[i], Vector3(sprite->vertices()[i].x, sprite->vertices()[i].y, 0));
        EXPECT_EQ(mesh->normals[i], Vector3(0, 0, -1));
    }
    EXPECT_EQ(mesh->triangles.size(), sprite->triangles().size());
    EXPECT_EQ(mesh->uv.size(), sprite->uv().size());
    EXPECT_THROW(KelmRay3D::GetSpriteMesh(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace Kelm
