/*
 * Checks that screen adapt components take the right configuration when they come to life and when
 * the screen turns. The manager compares width and height on each frame; when the orientation
 * differs from the last one, it calls the registered components, which write their configuration
 * to the camera, animator, rect or transform beside them. Components are set up on an inactive
 * object because activating it registers them and applies the current configuration at once.
 * ScreenAdaptComponent works apart from this and follows the reported device orientation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corekit/Utils/ScreenAdapt/AdaptManager.h"
#include "corekit/Utils/ScreenAdapt/AnimatorAdapt.h"
#include "corekit/Utils/ScreenAdapt/CallbackAdapt.h"
#include "corekit/Utils/ScreenAdapt/CameraAdapt.h"
#include "corekit/Utils/ScreenAdapt/RectTransformAdapt.h"
#include "corekit/Utils/ScreenAdapt/ScreenAdaptComponent.h"
#include "corekit/Utils/ScreenAdapt/TransformAdapt.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"

namespace corekit_test {
namespace {

using namespace CoreKit::Util;
using engine::GameObject;
using engine::Ref;
using engine::Screen;

// Records what the manager calls, after applying as a camera adapt does.
class RecordingAdapt : public AdaptBase<CameraAdaptConfig, engine::Camera> {
public:
    std::vector<std::string>* log = nullptr;
    std::string tag;

    // The base version runs first, so the configuration has been applied by the time the call is
    // recorded. The two overrides below only take notes, which means the camera sizes checked
    // later come from this step.
    void OnChange() override {
        AdaptBase::OnChange();
        Note("change");
    }
    void OnLandscape() override { Note("landscape"); }
    void OnPortrait() override { Note("portrait"); }
    void ApplyConfig(const CameraAdaptConfig& config) override {
        if (auto camera = mComponent()) camera->SetOrthographicSize(config.orthographicSize);
    }

private:
    // The log stays null until the setup assigns it, so a call arriving earlier is dropped instead
    // of crashing.
    void Note(const std::string& what) {
        if (log) log->push_back(tag + ":" + what);
    }
};

class ScreenAdaptTest : public ::testing::Test {
protected:
    // The size is set before the manager is made, so it starts out in portrait. The scope member
    // is built before this body runs and destroyed after the manager handle.
    ScreenAdaptTest() {
        Screen::SetResolution(1080, 1920);
        AdaptManager::CreateOnStart();
        manager = AdaptManager::Instance();
    }

    // A component whose configurations exist before it comes to life, as on an authored object.
    template <class T, class Setup>
    Ref<T> Authored(const std::string& name, Setup setup) {
        auto object = GameObject::Create(name);
        // Switching the object off first keeps the component from waking in AddComponent. It would
        // otherwise register before the setup had filled in its configurations.
        object->SetActive(false);
        auto adapt = object->AddComponent<T>();
        setup(*object, *adapt);
        object->SetActive(true);
        return adapt;
    }

    static void Frame() { engine::Engine::Tick(0.02f); }

    engine::EngineResetScope scope;
    Ref<AdaptManager> manager;
};

TEST_F(ScreenAdaptTest, LandscapeMeansStrictlyWiderThanHigh) {
    struct Case { int width, height; bool landscape; };
    // The square screen is the edge case: equal sides are not wider than high, so 1080x1080 counts
    // as portrait.
    for (const Case c : {Case{1920, 1080, true}, Case{1080, 1920, false}, Case{1080, 1080, false}}) {
        Screen::SetResolution(c.width, c.height);
        EXPECT_EQ(AdaptManager::IsLandscape(), c.landscape) << c.width << "x" << c.height;
    }
}

TEST_F(ScreenAdaptTest, RotationAppliesEveryRegisteredComponentOnceChangesFirstThenTheOrientation) {
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->currentIsLandscape());
    std::vector<std::string> log;
    std::vector<Ref<RecordingAdapt>> adapts;
    for (const char* tag : {"a", "b"})
        adapts.push_back(Authored<RecordingAdapt>(tag, [&](GameObject& object, RecordingAdapt& adapt) {
            object.AddComponent<engine::Camera>();
            adapt.log = &log;
            adapt.tag = tag;
            adapt.LandscapeConfig = CameraAdaptConfig{7};
            adapt.PortraitConfig = CameraAdaptConfig{3};
        }));
    // Each applied its portrait configuration when it registered.
    EXPECT_EQ(log, (std::vector<std::string>{"a:change", "a:portrait", "b:change", "b:portrait"}));
    EXPECT_EQ(adapts[0]->GetComponent<engine::Camera>()->orthographicSize(), 3);

    log.clear();
    // A duplicate entry would show up below as doubled calls after the rotation.
    manager->Register(adapts[0].get());  // a second registration keeps one entry and applies nothing
    Frame();
    EXPECT_TRUE(log.empty());

    Screen::SetResolution(1920, 1080);
    Frame();
    // The manager goes through the list twice: every component gets its change call before the
    // first one is told the orientation.
    EXPECT_EQ(log, (std::vector<std::string>{"a:change", "b:change", "a:landscape", "b:landscape"}));
    EXPECT_EQ(adapts[1]->GetComponent<engine::Camera>()->orthographicSize(), 7);
    // The size is unchanged since the last frame, so the log stays at 4 entries, two calls for
    // each of two components.
    Frame();
    EXPECT_EQ(log.size(), 4u);

    // A destroyed component is no longer called.
    engine::Object::Destroy(&adapts[0]->gameObject());
    // The frame lets the destruction take effect before the manager is used again. The other
    // component must remain registered, and it alone is called on the way back to portrait.
    Frame();
    EXPECT_TRUE(manager->IsRegistered(adapts[1].get()));
    log.clear();
    Screen::SetResolution(1080, 1920);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b:change", "b:portrait"}));
}

TEST_F(ScreenAdaptTest, AComponentMadeWhileLandscapeTakesTheLandscapeConfigurationAtOnce) {
    Screen::SetResolution(1920, 1080);
    // The manager notices the new size only on a frame. Without this one it would still hold
    // portrait, and the new component would be given 4.
    Frame();
    auto adapt = Authored<CameraAdapt>("cam", [](GameObject& object, CameraAdapt& a) {
        // The starting size of 1 matches neither configuration, so the 9 can only have come from
        // applying the landscape one.
        object.AddComponent<engine::Camera>()->SetOrthographicSize(1);
        a.LandscapeConfig = CameraAdaptConfig{9};
        a.PortraitConfig = CameraAdaptConfig{4};
    });
    EXPECT_EQ(adapt->GetComponent<engine::Camera>()->orthographicSize(), 9);
}

TEST_F(ScreenAdaptTest, AnimatorParametersAreSetInOrderAndAnUnknownTypeIsLogged) {
    engine::LogCapture log;
    auto adapt = Authored<AnimatorAdapt>("anim", [](GameObject& object, AnimatorAdapt& a) {
        object.AddComponent<engine::Animator>();
        // Each entry reads type|name|value. The type ignores case, a trigger needs no value, and
        // spaces around a bool are ignored. "vec" is no known type and "zz" no number: both are
        // logged and skipped, and the entries after them still run, as "On" shows.
        a.PortraitConfig = AnimatorAdaptConfig{{"Int|Speed|3", "trigger|Go", "vec|X|1", "float|Blend|zz", "bool|On| True "}, "Idle"};
    });
    auto animator = adapt->GetComponent<engine::Animator>();
    EXPECT_EQ(animator->GetInteger("Speed"), 3);
    EXPECT_TRUE(animator->IsTriggerSet("Go"));
    EXPECT_TRUE(animator->GetBool("On"));
    // The number is parsed before the animator is touched, so a bad value does not even create the
    // parameter.
    EXPECT_FALSE(animator->HasParameter("Blend"));
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "不支持的类型：vec"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "float|Blend|zz"));
}

TEST_F(ScreenAdaptTest, RectTransformWritesTheActiveFlagOnlyWhenAskedWhileTransformAlwaysDoes) {
    auto rect = Authored<RectTransformAdapt>("rect", [](GameObject& object, RectTransformAdapt& a) {
        object.AddComponent<engine::RectTransform>();
        RectTransformAdaptConfig config;
        // With useIsActive off, the isActive value of false must have no effect, and the object
        // stays active.
        config.useIsActive = false;
        config.isActive = false;
        config.sizeDelta = {300, 40};
        // The target's anchored position has two parts, so the 99 is dropped. The local position
        // set next disagrees with it, and the anchored one has to win.
        config.anchoredPosition = {12, 34, 99};
        config.localPosition = {500, 500, 500};
        a.PortraitConfig = config;
    });
    ASSERT_TRUE(rect);
    EXPECT_TRUE(rect->gameObject().activeSelf());
    auto rt = rect->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{300, 40}));
    EXPECT_EQ(rt->anchoredPosition(), (engine::Vector2{12, 34}));

    auto moved = Authored<TransformAdapt>("moved", [](GameObject&, TransformAdapt& a) {
        // The second kind of adapt has no such switch: its false is written during activation, so
        // the object is already inactive when Authored returns.
        a.PortraitConfig = TransformAdaptConfig{false, false, {1, 2, 3}, {}, {2, 2, 2}};
    });
    EXPECT_FALSE(moved->gameObject().activeSelf());
    EXPECT_EQ(moved->transform().localPosition(), (engine::Vector3{1, 2, 3}));

    // Copy records what the target shows now.
    rect->Copy2LandscapeConfig();
    ASSERT_TRUE(rect->LandscapeConfig);
    EXPECT_EQ(rect->LandscapeConfig->sizeDelta, (engine::Vector2{300, 40}));
    // The z is 0 and not the 99 of the portrait configuration, which shows that the values were
    // read from the target and not copied between configurations.
    EXPECT_EQ(rect->LandscapeConfig->anchoredPosition.z, 0);
}

TEST_F(ScreenAdaptTest, CallbackAdaptRaisesItsParameter) {
    std::vector<std::string> seen;
    Authored<CallbackAdapt>("cb", [&](GameObject&, CallbackAdapt& a) {
        // The configuration is optional and starts empty, so it must be created before its fields
        // are set.
        a.PortraitConfig.emplace();
        a.PortraitConfig->param = "tall";
        a.PortraitConfig->changeCallback.AddListener([&](const std::string& p) { seen.push_back(p); });
    });
    // The listener is called exactly once, when activation applies the portrait configuration; no
    // frame or rotation is needed.
    EXPECT_EQ(seen, (std::vector<std::string>{"tall"}));
}

TEST_F(ScreenAdaptTest, ScreenAdaptComponentStartsPortraitScaledInLandscapeRightAndFollowsReportedChanges) {
    // The device already reports LandscapeRight before the component wakes, so the portrait scale
    // seen after the first frame is its starting state and not a reaction to the screen.
    Screen::SetOrientation(engine::ScreenOrientation::LandscapeRight);
    auto object = GameObject::Create("scaled");
    object->SetActive(false);
    auto scaled = object->AddComponent<ScreenAdaptComponent>();
    scaled->scaleOfLandScape = {2, 2, 2};
    scaled->scaleOfPortrait = {0.5f, 0.5f, 0.5f};
    std::vector<engine::ScreenOrientation> changes;
    scaled->onOrientationChange = [&](engine::ScreenOrientation o) { changes.push_back(o); };
    object->SetActive(true);
    Frame();
    EXPECT_EQ(object->transform().localScale(), (engine::Vector3{0.5f, 0.5f, 0.5f}));

    // The scale stays the same, but the step is still reported: the first entry in changes is
    // Portrait. The orientation found at the start is not reported as a change.
    Screen::SetOrientation(engine::ScreenOrientation::Portrait);
    Frame();
    EXPECT_EQ(object->transform().localScale(), (engine::Vector3{0.5f, 0.5f, 0.5f}));
    Screen::SetOrientation(engine::ScreenOrientation::LandscapeRight);
    Frame();
    // The landscape scale is applied only now, after a change to LandscapeRight has been seen
    // while the component was running.
    EXPECT_EQ(object->transform().localScale(), (engine::Vector3{2, 2, 2}));
    EXPECT_EQ(changes, (std::vector<engine::ScreenOrientation>{engine::ScreenOrientation::Portrait,
                                                                engine::ScreenOrientation::LandscapeRight}));
}

}  // namespace
}  // namespace corekit_test
