/*
 * Checks the transform, canvas, touch, pointer force, smoothing and text diff helpers against
 * values worked out by hand. Tests that need scene objects or engine state use the fixture, whose
 * scope member brackets each one; the force and colour tests are pure arithmetic and do without
 * it. The smoothing helper keeps static history between calls, so the order of calls within its
 * tests is part of what they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "kelm/OtherTool.h"
#include "kelm/VectorTool.h"
#include "ui/Canvas.h"

namespace Kelm {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using Tag = OtherTool::SmoothDynamicValueTag;

void ExpectVector(Vector2 actual, Vector2 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class SceneToolsTest : public ::testing::Test {
protected:
    engine::EngineResetScope scope;
};

TEST_F(SceneToolsTest, PathsAndResets) {
    auto a = GameObject::Create("A");
    auto b = GameObject::Create("B", &a->transform());
    auto c = GameObject::Create("C", &b->transform());
    EXPECT_EQ(OtherTool::GetPath(&c->transform()), "A/B/C");
    EXPECT_EQ(OtherTool::GetPath(&a->transform()), "A");
    EXPECT_EQ(OtherTool::GetPath(nullptr), "");

    // The parent is moved and scaled so that an added child which kept its world pose would show a
    // non-zero local position and a scale other than 1.
    a->transform().SetPosition({5, 0, 0});
    a->transform().SetLocalScale({2, 2, 2});
    auto child = OtherTool::AddChild(a->transform(), "added");
    EXPECT_EQ(child->parent(), &a->transform());
    EXPECT_EQ(child->gameObject().name(), "added");
    EXPECT_EQ(child->localPosition(), Vector3::zero());
    EXPECT_EQ(child->localScale(), Vector3::one());
    EXPECT_EQ(child->localEulerAngles(), Vector3::zero());

    c->transform().SetLocalPosition({1, 2, 3});
    c->transform().SetLocalEulerAngles({0, 0, 30});
    c->transform().SetLocalScale({3, 3, 3});
    auto copy = GameObject::Create("copy");
    // The first argument is the target. It also takes over the source's parent, which gives the
    // copied local values the same meaning.
    OtherTool::CopyFrom(copy->transform(), c->transform());
    EXPECT_EQ(copy->transform().parent(), &b->transform());
    EXPECT_EQ(copy->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(copy->transform().localRotation(), c->transform().localRotation());
    EXPECT_EQ(copy->transform().localScale(), Vector3(3, 3, 3));

    OtherTool::ResetScaleAngles(c->transform());
    EXPECT_EQ(c->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(c->transform().localScale(), Vector3::one());
    OtherTool::ResetToLocalDefaultTransform(c->transform());
    EXPECT_EQ(c->transform().localPosition(), Vector3::zero());
}

TEST_F(SceneToolsTest, DestroyingChildrenLeavesNone) {
    auto parent = GameObject::Create("parent");
    auto other = GameObject::Create("other");
    for (int i = 0; i < 4; ++i) {
        GameObject::Create("p" + std::to_string(i), &parent->transform());
        GameObject::Create("o" + std::to_string(i), &other->transform());
    }
    OtherTool::DestroyAllChild(parent->transform());
    EXPECT_EQ(parent->transform().childCount(), 4);  // at the end of the frame
    // The immediate form removes children from the list being walked, so it must leave none behind
    // without waiting for a frame.
    OtherTool::DestroyAllChildImmediate(other->transform());
    EXPECT_EQ(other->transform().childCount(), 0);
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(parent->transform().childCount(), 0);
}

TEST_F(SceneToolsTest, ScreenAndCanvasConversionsOnAnOverlayCanvas) {
    engine::Screen::SetResolution(800, 600);
    auto canvasRect = engine::RectTransform::Create("Canvas");
    auto canvas = canvasRect->gameObject().AddComponent<platform::Canvas>();
    canvas->SetScaleFactor(2);
    auto item = engine::RectTransform::Create("item", canvasRect.get());
    item->SetSizeDelta({100, 50});
    item->SetLocalPosition({10, 20, 0});
    // Brings the canvas up to date with the new scale and sizes before positions are read from it.
    platform::Canvas::ForceUpdateCanvases();

    // The canvas centre is at (400, 300), and the local position counts twice at scale 2: 400 + 20
    // and 300 + 40.
    ExpectVector(OtherTool::UIPositionToScreenPoint(*item, *canvas), {420, 340});
    // Not the inverse of the call above: the result is the screen point divided by the scale, 420
    // / 2 and 340 / 2, measured from the corner rather than the centre.
    ExpectVector(OtherTool::ScreenPointToUIPosition(*canvas, {420, 340}), {210, 170});
    const engine::Rect rect = OtherTool::GetScreenSpaceRect(*item);
    EXPECT_FLOAT_EQ(rect.x, 320);
    EXPECT_FLOAT_EQ(rect.y, 290);
    EXPECT_FLOAT_EQ(rect.width, 200);
    EXPECT_FLOAT_EQ(rect.height, 100);
}

TEST_F(SceneToolsTest, TouchesByFingerId) {
    EXPECT_FALSE(OtherTool::GetTouchWithFingerId(3).has_value());
    engine::Input::BeginTouch(1, {10, 10});
    engine::Input::BeginTouch(3, {100, 200});
    engine::Engine::Tick(0.1f);
    auto touch = OtherTool::GetTouchWithFingerId(3);
    ASSERT_TRUE(touch.has_value());
    ExpectVector(touch->position, {100, 200});
    // Two touches exist, but neither has id 2: the lookup goes by finger id, not by position in
    // the list.
    EXPECT_FALSE(OtherTool::GetTouchWithFingerId(2).has_value());
}

TEST(PointerForceTest, PointerDragForcePullsTowardTheBestPointInReach) {
    const Vector2 pointer(0, 0);
    const Vector2 right(1, 0);
    // Too slow a pointer.
    EXPECT_EQ(OtherTool::PointerDragForce({{1, 0}}, pointer, {0.05f, 0}, 10, 45, 1), Vector2::zero());
    // Two points at the same angle: the later one in the list wins (nearer, so a stronger pull).
    const Vector2 pull = OtherTool::PointerDragForce({{5, 5}, {1, 1}}, pointer, right, 10, 60, 2);
    // The distance of (1, 1). The pull grows as the point gets nearer, by the 0.3 power of the
    // unused share of the reach, and runs along the pointer's movement, hence a y of 0.
    const float d = std::sqrt(2.0f);
    ExpectVector(pull, {std::pow((10 - d) / 10, 0.3f) * 2, 0});
    // The only point exactly at the angle limit.
    const Vector2 at30(std::cos(0.5235988f) * 3, std::sin(0.5235988f) * 3);
    // Measured with the helper's own function so that both angles are equal to the last bit; a
    // literal 30 could round to either side. An angle equal to the limit is refused.
    const float limit = detail::UnsignedAngle(right, at30);
    EXPECT_EQ(OtherTool::PointerDragForce({at30}, pointer, right, 10, limit, 1), Vector2::zero());
    // Out of reach, and no reach at all.
    EXPECT_EQ(OtherTool::PointerDragForce({{20, 0}}, pointer, right, 10, 45, 1), Vector2::zero());
    // With a reach of 0 the share (reach − distance) / reach would divide by zero.
    EXPECT_EQ(OtherTool::PointerDragForce({{0, 0}}, pointer, right, 0, 45, 1), Vector2::zero());
}

TEST(PointerForceTest, DragDeltaAndTestForces) {
    // Input pointing away from the target.
    EXPECT_EQ(OtherTool::GetDragDeltaPos({2, 0}, {0, 0}, {-1, 0.5f}, {1, 1}, 5, 1), Vector2::zero());
    EXPECT_EQ(OtherTool::GetDragDeltaPos({6, 0}, {0, 0}, {1, 0}, {1, 1}, 5, 1), Vector2::zero());
    // On the centre: any input, full strength.
    ExpectVector(OtherTool::GetDragDeltaPos({3, 3}, {3, 3}, {-2, 4}, {0.5f, 2}, 5, 2), {0.5f * 2 * 0.98f, 2 * -4 * 0.98f});
    // Half the reach away leaves half the effect, against the input: −1 × 0.5 × 0.98 = −0.49.
    ExpectVector(OtherTool::GetDragDeltaPos({1, 0}, {0, 0}, {1, 0}, {1, 1}, 2, 1), {-0.49f, 0});

    // Moving away: a push along the offset scaled by the fall-off.
    ExpectVector(OtherTool::PellTestDragForce({1, 0}, {0, 0}, {-1, 0}, {2, 2}, 2, 1, 3), {0.5f * 3 * 2, 0});
    // Moving toward it: the offset itself when the step would overshoot.
    ExpectVector(OtherTool::PellTestDragForce({1, 0}, {0, 0}, {1, 0}, {2, 2}, 2, 1, 3), {1, 0});
    // A step of 0.5 stays short of the offset of 1 and is used whole; the step of 2 above was cut
    // to the offset.
    ExpectVector(OtherTool::PellTestDragForce({1, 0}, {0, 0}, {1, 0}, {0.5f, 0.5f}, 2, 1, 3), {0.5f, 0});
    EXPECT_EQ(OtherTool::PellTestDragForce({3, 0}, {0, 0}, {1, 0}, {1, 1}, 2, 1, 3), Vector2::zero());
    // Works against the input with the same fall-off: −2 × 0.5 × 3 = −3. At a distance equal to
    // the reach the fall-off is 0 and so is the force.
    ExpectVector(OtherTool::PellTestDragForce2({1, 0}, {0, 0}, {0, 2}, 2, 1, 3), {0, -3});
    EXPECT_EQ(OtherTool::PellTestDragForce2({2, 0}, {0, 0}, {0, 2}, 2, 1, 3), Vector2::zero());
}

TEST_F(SceneToolsTest, SmoothDynamicValueKeepsOneHistoryPerTag) {
    EXPECT_FLOAT_EQ(OtherTool::SmoothDynamicValue(Tag::CameraFollow_Update, 2), 2);
    // The second equal input is halved: 2 / (2 + 2) × 2 = 1. The history holds the raw input, not
    // the smoothed result: the −2 below cancels against the stored 2, while against 1 the sum
    // would not be near zero.
    EXPECT_FLOAT_EQ(OtherTool::SmoothDynamicValue(Tag::CameraFollow_Update, 2), 1);
    EXPECT_FLOAT_EQ(OtherTool::SmoothDynamicValue(Tag::CameraFollow_FixedUpdate, 2), 2);
    // The sum near zero passes the input through.
    EXPECT_FLOAT_EQ(OtherTool::SmoothDynamicValue(Tag::CameraFollow_Update, -2), -2);
    // smoothLevel 1: max(sqrt(4), sqrt(1)) / 5 × 1.
    OtherTool::SmoothDynamicValue(Tag::CameraFollow_FixedUpdate, 4);
    EXPECT_FLOAT_EQ(OtherTool::SmoothDynamicValue(Tag::CameraFollow_FixedUpdate, 1, 1), 0.4f);
}

TEST_F(SceneToolsTest, SmoothDynamicValueHistoryEndsWithTheEngine) {
    OtherTool::SmoothDynamicValue(Tag::CameraFollow_Update, 5);
    // Without this the earlier 5 would still count and the 2 would come out smaller.
    engine::Engine::Reset();
    EXPECT_FLOAT_EQ(OtherTool::SmoothDynamicValue(Tag::CameraFollow_Update, 2), 2);
}

TEST_F(SceneToolsTest, StringDiffLogWritesEachRunOfDifferences) {
    engine::LogCapture log;
    OtherTool::StringDiffLog("a\nb\nc", "a\nB\nc", 0, engine::LogType::Warning);
    EXPECT_EQ(log.Messages(engine::LogType::Warning),
              (std::vector<std::string>{"--- diff 0  start 1  end 1\n<color=yellow>b</color>  \n\n<color=yellow>B</color> \n",
                                        "StringDiffLog end"}));
    log.Clear();
    // One line of context on both sides widens the run to 0 to 2; the unchanged lines carry no
    // colour tag.
    OtherTool::StringDiffLog("a\nb\nc", "a\nB\nc", 1, engine::LogType::Log);
    EXPECT_EQ(log.Messages(engine::LogType::Log)[0],
              "--- diff 0  start 0  end 2\na \n<color=yellow>b</color>  \nc \n\na \n<color=yellow>B</color> \nc \n");

    log.Clear();
    // Lines are compared by position and counted from 0, and a matching line ends a run. The
    // trailing line break adds an empty sixth line, so the last run covers 4 to 5 and has nothing
    // on the first text's side.
    OtherTool::StringDiffLog("x\ny\nz\nw", "X\ny\nZ\nw\nv\n", 0, engine::LogType::Error);
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{
                  "--- diff 0  start 0  end 0\n<color=yellow>x</color>  \n\n<color=yellow>X</color> \n",
                  "--- diff 1  start 2  end 2\n<color=yellow>z</color>  \n\n<color=yellow>Z</color> \n",
                  "--- diff 2  start 4  end 5\n\n<color=yellow>v</color> \n<color=yellow></color> \n",
                  "StringDiffLog end"}));
}

TEST(ColourToolsTest, MagnitudeAndVector) {
    // Alpha counts as a fourth component: the root of 4 × 0.25 is 1.
    EXPECT_FLOAT_EQ(OtherTool::magnitude({0.5f, 0.5f, 0.5f, 0.5f}), 1);
    EXPECT_EQ(OtherTool::ToVector4({0.1f, 0.2f, 0.3f, 0.4f}), engine::Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    // The classic locale keeps number parsing independent of the user's regional settings.
    EXPECT_EQ(OtherTool::defaultParseCulture(), std::locale::classic());
}

}  // namespace
}  // namespace Kelm
