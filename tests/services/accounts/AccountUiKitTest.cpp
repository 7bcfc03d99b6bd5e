/*
 * Exercises the account UI kit on a small engine with a hand-driven clock: the view stack, loading
 * windows, dialogs, toasts, timed confirm buttons, long presses, sprite animation, the eye button
 * and the registered templates. Each test runs in a fixture that restarts the engine, injects the
 * resource loader, registers the kit and makes one canvas, and that canvas is the parent of what
 * the test builds. Time moves just when a test ticks the engine, so the expectations follow from
 * frame counts times frame length. Weak references show whether an object was destroyed, which
 * takes effect once a further frame has run after the closing call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PlayerInput.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "render/Sprite.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/AccountServiceAutoDestroy.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "services/accounts/Utils/UI/DelayConfirm.h"
#include "services/accounts/Utils/UI/LongTouch.h"
#include "services/accounts/Utils/UI/PrefabParts.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/accounts/Utils/UI/SimpleAnimator.h"
#include "services/accounts/Utils/UI/UITempMsg.h"
#include "services/accounts/Utils/UI/UITrick.h"
#include "services/accounts/Utils/UI/UIWindowDialog.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "services/accounts/Utils/UI/ViewManager.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/RectTransformUtility.h"

namespace {

using namespace Tandelle::Services::Accounts::Utils;
using namespace Tandelle::Services::Accounts::Utils::UI;
using engine::Engine;
using engine::GameObject;
using engine::Ref;

// Every test gets a fresh engine and an empty canvas. The static kit pieces are set up again in
// SetUp, so no test depends on what an earlier one left behind.
class UiKit : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes before Start so that objects and clock settings left from a previous test
        // cannot leak into this one.
        Engine::Reset();
        Engine::Start();
        // The loader is injected and the kit registered before any test asks for a window, because
        // the tests then load the templates by path.
        ResourcesHelper::Instance().Inject(std::make_shared<ConcreteResources>());
        AccountSdkPrefabs::RegisterKit();
        auto root = GameObject::Create("AccountsCanvas");
        root->AddComponent<engine::RectTransform>();
        root->AddComponent<platform::Canvas>();
        canvas = Ref<engine::Transform>(root->transform());
        // One frame runs with just the canvas in the scene, so the frames a test counts begin
        // after it.
        Engine::Tick(0.02f);
    }
    void TearDown() override { Engine::Reset(); }

    // Looks at direct children only and leaves out objects already destroyed. The result holds
    // weak references, so a caller can keep it over later ticks and test an entry to see whether
    // that window is gone.
    std::vector<Ref<GameObject>> ChildrenNamed(const std::string& name) const {
        std::vector<Ref<GameObject>> out;
        for (const auto& child : canvas->children())
            if (child->gameObject().name() == name && !child->gameObject().IsDestroyed())
                out.emplace_back(child->gameObject());
        return out;
    }

    // Parent for what the tests build; last in its child list means drawn on top.
    Ref<engine::Transform> canvas;
};

// A view whose answers the test steers: it counts initialisations and events, and can be told to
// throw or to let an event pass.
class CountingView : public BaseUIView {
public:
    int inits = 0;
    int events = 0;
    bool throws = false;
    bool consumes = true;
    bool OnEvent(NavigationEvent e) override {
        // Counted before the throw, so a view that throws still shows that it was asked.
        ++events;
        if (throws) throw std::runtime_error("view fault");
        // With consumes false the base handler is not called at all, so the view neither reacts to
        // the event nor stops it from reaching the next one.
        return consumes ? BaseUIView::OnEvent(e) : false;
    }

protected:
    void InitView() override {
        ++inits;
        BaseUIView::InitView();
    }
};

// The active state is set before the component is added. With active false the component starts
// life on an inactive object, and InitView waits for the first ShowView.
Ref<CountingView> MakeView(const Ref<engine::Transform>& parent, const std::string& name, bool active) {
    auto object = GameObject::Create(name, parent);
    object->SetActive(active);
    return object->AddComponent<CountingView>();
}

TEST_F(UiKit, ViewStackShowHideAndBack) {
    auto lower = MakeView(canvas, "lower", false);
    auto view = MakeView(canvas, "view", false);
    EXPECT_EQ(view->inits, 0);  // created inactive: initialised at the first show
    view->ShowView({});
    view->ShowView({});
    EXPECT_EQ(view->inits, 1);
    EXPECT_TRUE(view->Active());
    EXPECT_TRUE(view->gameObject().activeSelf());
    // Showing a view that already shows pushes it again, so two calls give two entries although it
    // initialised once. The single HideView below removes both.
    EXPECT_EQ(ViewManager::ShowingViews().size(), 2u);
    view->HideView({});
    EXPECT_TRUE(ViewManager::IsViewStackEmpty());
    EXPECT_FALSE(view->gameObject().activeSelf());

    lower->ShowView({});
    view->ShowView({});
    // The stack is lower, view. Back goes to the top entry, which hides itself and consumes the
    // event, so lower is untouched and becomes the top. The second Back hides lower, and the third
    // finds nobody and returns false.
    EXPECT_TRUE(ViewManager::RunNavigationEvent(NavigationEvent::Back));  // the top one hides
    EXPECT_FALSE(view->Active());
    // PeekView hands out the IView base, so the pointer is converted before the addresses are
    // compared.
    EXPECT_EQ(&ViewManager::PeekView(), static_cast<IView*>(lower.get()));
    EXPECT_TRUE(ViewManager::RunNavigationEvent(NavigationEvent::Back));
    EXPECT_TRUE(ViewManager::IsViewStackEmpty());
    EXPECT_FALSE(ViewManager::RunNavigationEvent(NavigationEvent::Back));
    // An empty stack is a caller error for Pop and Peek and raises logic_error, while running an
    // event on it merely returns false.
    EXPECT_THROW(ViewManager::PopView(), std::logic_error);
    EXPECT_THROW(ViewManager::PeekView(), std::logic_error);

    // A created-active view initialises at creation, once.
    auto awake = MakeView(canvas, "awake", true);
    EXPECT_EQ(awake->inits, 1);
    awake->HideView({});
    EXPECT_EQ(awake->inits, 1);
}

// Events go down the stack from the top and reach the persistent views last. Here faulty throws,
// below declines, and persistent consumes.
TEST_F(UiKit, NavigationSkipsAThrowingViewAndAsksPersistentViewsLast) {
    auto persistent = MakeView(canvas, "persistent", true);
    auto below = MakeView(canvas, "below", true);
    auto faulty = MakeView(canvas, "faulty", true);
    below->consumes = false;
    faulty->throws = true;
    below->ShowView({});
    faulty->ShowView({});
    ViewManager::AddPersistView(*persistent);
    // Adding the same view again must not register it twice, or it would be asked twice for one
    // event.
    ViewManager::AddPersistView(*persistent);
    EXPECT_EQ(ViewManager::PersistViews().size(), 1u);

    engine::LogCapture log;
    // Each of the three views is asked once. The exception is logged and counts as not handled, so
    // the walk goes on; the true result comes from persistent.
    EXPECT_TRUE(ViewManager::RunNavigationEvent(NavigationEvent::Home));
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "view fault"));
    EXPECT_EQ(faulty->events, 1);
    EXPECT_EQ(below->events, 1);
    EXPECT_EQ(persistent->events, 1);
    ViewManager::RemovePersistView(*persistent);
    EXPECT_FALSE(ViewManager::ExistPersistView(*persistent));
    // With the persistent view gone, the same walk ends without a taker and the result turns
    // false.
    EXPECT_FALSE(ViewManager::RunNavigationEvent(NavigationEvent::Home));

    // A destroyed view leaves the stack.
    engine::Object::DestroyImmediate(&faulty->gameObject());
    // Destruction without a HideView still takes the entry out, which leaves below alone on the
    // stack. A stale entry would be a dangling view at the next event.
    EXPECT_EQ(ViewManager::ShowingViews().size(), 1u);
}

// A second request for the same parent reuses the window and replaces its timer instead of
// stacking another one.
TEST_F(UiKit, OneLoadingWindowPerParentWithTheLastTimer) {
    UiUtil::ShowLoadingWindow(canvas, 1);
    Engine::Tick(0.5f);
    UiUtil::ShowLoadingWindow(canvas, 3);  // re-armed: 3 s from now
    auto windows = ChildrenNamed("ui_loading");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->GetComponent<AccountServiceAutoDestroy>()->d_time, 3);
    // The first timer would have ended half a second after the second call. The window being there
    // after 2.5 s shows that it was replaced, and 0.75 s more passes the 3 s mark.
    Engine::TickFrames(10, 0.25f);  // 2.5 s
    EXPECT_TRUE(windows[0]);
    Engine::TickFrames(3, 0.25f);
    EXPECT_FALSE(windows[0]);

    // A negative time keeps it until hidden; the window is drawn above earlier children.
    GameObject::Create("sibling", canvas);
    UiUtil::ShowLoadingWindow(canvas, -1);
    // 25 s pass, far beyond any timer used above, and the window is still there.
    Engine::TickFrames(100, 0.25f);
    windows = ChildrenNamed("ui_loading");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->transform().GetSiblingIndex(), canvas->childCount() - 1);
    UiUtil::HideLoadingWindow(canvas);
    // The hidden window goes away with the next frame, so a tick is needed before the reference
    // reads as empty.
    Engine::Tick(0.02f);
    EXPECT_FALSE(windows[0]);

    // Both calls must return quietly on an empty parent; reaching the end of the test is the
    // check.
    UiUtil::ShowLoadingWindow({}, 1);  // no parent: nothing
    UiUtil::HideLoadingWindow({});
}

TEST_F(UiKit, DialogTextsAlignmentAndButtons) {
    struct Case {
        std::string content;
        std::string shown;
        platform::TextAnchor anchor;
    };
    // Texts up to 28 characters are centred and longer ones go left. A typed backslash and n
    // become one line break before the length is taken: 27 letters plus the two characters are 29
    // as written but 28 as shown, so the last case stays centred.
    const std::vector<Case> cases = {
        {std::string(28, 'x'), std::string(28, 'x'), platform::TextAnchor::MiddleCenter},
        {std::string(29, 'x'), std::string(29, 'x'), platform::TextAnchor::MiddleLeft},
        {"a\\nb", "a\nb", platform::TextAnchor::MiddleCenter},
        {std::string(27, 'x') + "\\n", std::string(27, 'x') + "\n", platform::TextAnchor::MiddleCenter},
    };
    // These dialogs are not closed, so they pile up on the canvas and the later part of the test
    // must work on top of them.
    for (const auto& c : cases) {
        auto dialog = UiUtil::ShowDialogWindow(canvas, "t\\nt", c.content, nullptr, nullptr,
                                               CommonUiUtil::DialogOption::Both);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->contentText->text(), c.shown);
        EXPECT_EQ(dialog->contentText->alignment(), c.anchor) << c.content;
        EXPECT_EQ(dialog->titleText->text(), "t\nt");
    }

    int confirmed = 0;
    int cancelled = 0;
    // OnlyAgreeBtn hides the other button even though a cancel callback was given.
    auto dialog = UiUtil::ShowDialogWindow(canvas, "title", "content", [&] { ++confirmed; }, [&] { ++cancelled; },
                                           CommonUiUtil::DialogOption::OnlyAgreeBtn);
    EXPECT_TRUE(dialog->AgreeBtn->gameObject().activeSelf());
    EXPECT_FALSE(dialog->DisAgreeBtn->gameObject().activeSelf());
    EXPECT_EQ(dialog->transform().GetSiblingIndex(), canvas->childCount() - 1);
    accounts_test::Tap(dialog->AgreeBtn);  // the newest dialog lies above the earlier ones
    Engine::Tick(0.02f);
    // Exactly one callback runs, and the dialog closes itself after it.
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(dialog);

    // Labelled buttons: an empty label hides its button; a missing callback is skipped.
    dialog = UiUtil::ShowDialogWindow(canvas, "title", "content", CommonUiUtil::LabelledAction{"好", [&] { ++confirmed; }},
                                      CommonUiUtil::LabelledAction{"", nullptr});
    EXPECT_TRUE(dialog->AgreeBtn->gameObject().activeSelf());
    EXPECT_FALSE(dialog->DisAgreeBtn->gameObject().activeSelf());
    EXPECT_EQ(dialog->AgreeBtn->GetComponentInChildren<platform::Text>(true)->text(), "好");
    // Cancel is called directly because its button is hidden. The null callback is passed over and
    // the dialog still closes.
    dialog->Cancel();
    Engine::Tick(0.02f);
    EXPECT_FALSE(dialog);

    dialog = UiUtil::ShowDialogWindow(canvas, "t", "c", nullptr, nullptr, CommonUiUtil::DialogOption::OnlyDisAgreeBtn);
    EXPECT_FALSE(dialog->AgreeBtn->gameObject().activeSelf());
    // The setters chain on the same dialog. SetBgWidth changes the width alone, so the height of
    // 500 stays.
    dialog->SetBgWidth(640).SetContentAnchor(platform::TextAnchor::UpperLeft).SetTitleActive(false);
    EXPECT_EQ(dynamic_cast<engine::RectTransform&>(dialog->Background->transform()).sizeDelta(),
              engine::Vector2(640, 500));
    EXPECT_FALSE(dialog->titleText->gameObject().activeSelf());
}

// The toast's height along its slide, one entry a frame.
float ToastY(const Ref<engine::Transform>& canvas) {
    auto toast = canvas->gameObject().GetComponentInChildren<UITempMsg>();
    // Without a toast the result is a height no slide can reach, so a comparison fails plainly
    // instead of dereferencing an empty reference.
    return toast ? dynamic_cast<engine::RectTransform&>(toast->transform()).anchoredPosition().y : 1e9f;
}

TEST_F(UiKit, ToastSlidesToTheSafeAreaInPortraitAndToZeroInLandscape) {
    engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);
    engine::Screen::SetResolution(400, 800);
    engine::Screen::SetSafeArea(engine::Rect(0, 0, 400, 760));
    // The safe area covers 760 of the 800 units of height, which gives a resting height of -20
    // here.
    EXPECT_FLOAT_EQ(UITempMsg::SlideInTarget(), -20);

    UITempMsg::ShowTmpMsg(canvas, "hello", 2);
    auto toast = canvas->gameObject().GetComponentInChildren<UITempMsg>();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text->text(), "hello");
    const float start = 120;
    // Each step covers 7% of the way that is left: 120 + (-140 * 0.07) = 110.2 right after the
    // call.
    EXPECT_FLOAT_EQ(ToastY(canvas), start + (-20 - start) * 0.07f);  // the first step happens at once
    Engine::TickFrames(20, 0.02f);                                    // past 0.25 s: snapped
    EXPECT_FLOAT_EQ(ToastY(canvas), -20);
    // 1.8 s more makes 2.2 s in all. The stay of 2 s follows the slide, so the toast still rests;
    // the next 0.8 s end it.
    Engine::TickFrames(90, 0.02f);  // still staying (2 s real time)
    EXPECT_FLOAT_EQ(ToastY(canvas), -20);
    Engine::TickFrames(40, 0.02f);
    EXPECT_FALSE(toast);

    engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeLeft);
    engine::Screen::SetResolution(800, 400);
    // In landscape the target is 0 although the safe area is inset from the left.
    engine::Screen::SetSafeArea(engine::Rect(40, 0, 700, 400));
    EXPECT_FLOAT_EQ(UITempMsg::SlideInTarget(), 0);
    UITempMsg::ShowTmpMsg(canvas, "again", 1);
    Engine::TickFrames(20, 0.02f);
    EXPECT_FLOAT_EQ(ToastY(canvas), 0);
}

Ref<platform::Button> ButtonUnder(const Ref<engine::Transform>& parent, const std::string& name) {
    // LabelledButton builds the button under the parent and returns a plain reference, which is
    // wrapped here so that it can be stored in a component's field.
    return Ref<platform::Button>(&PrefabParts::LabelledButton(*parent, name));
}

std::string LabelOf(const Ref<platform::Button>& button) {
    return button->GetComponentInChildren<platform::Text>(true)->text();
}

TEST_F(UiKit, DelayConfirmCountsDownInRealTime) {
    auto panel = GameObject::Create("panel", canvas);
    // The panel stays inactive until its buttons are assigned, so the component does not start
    // with empty fields.
    panel->SetActive(false);
    auto confirm = panel->AddComponent<DelayConfirm>();
    confirm->AgreeButton = ButtonUnder(Ref<engine::Transform>(panel->transform()), "agree");
    confirm->DisagreeButton = ButtonUnder(Ref<engine::Transform>(panel->transform()), "disagree");
    int agreed = 0;
    int disagreed = 0;
    // With a time scale of 0, a count on scaled time would stand still and the labels below would
    // not change.
    engine::Time::SetTimeScale(0);  // the count is on real time
    confirm->ShowDelayConfirm("desc", "sure?", [&] { ++agreed; }, [&] { ++disagreed; }, 3, "是", "不是");
    Engine::Tick(0.02f);  // Start binds the buttons
    EXPECT_EQ(LabelOf(confirm->AgreeButton), "是(3)");
    EXPECT_EQ(LabelOf(confirm->DisagreeButton), "不是");
    // During the wait a click on the agree button does nothing and the panel stays open.
    platform::EventSystem::Click(confirm->AgreeButton->gameObject());
    EXPECT_EQ(agreed, 0);
    EXPECT_TRUE(panel->activeSelf());

    std::vector<std::string> labels;
    for (int i = 0; i < 3; ++i) {
        // Four frames of 0.25 s are one second, so each pass takes one off the label. At zero the
        // number and its brackets disappear.
        Engine::TickFrames(4, 0.25f);
        labels.push_back(LabelOf(confirm->AgreeButton));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"是(2)", "是(1)", "是"}));

    // Disabling and enabling restarts the count.
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_EQ(LabelOf(confirm->AgreeButton), "是(3)");
    // 2.75 s is short of the three seconds, so this click is ignored. One more frame of 0.25 s
    // completes the wait and the next click counts.
    Engine::TickFrames(11, 0.25f);
    platform::EventSystem::Click(confirm->AgreeButton->gameObject());
    EXPECT_EQ(agreed, 0);
    Engine::Tick(0.25f);
    platform::EventSystem::Click(confirm->AgreeButton->gameObject());
    EXPECT_EQ(agreed, 1);
    EXPECT_FALSE(panel->activeSelf());
    panel->SetActive(true);
    // The disagree button has no wait: it answers right after the panel reopens, while the agree
    // count has just restarted.
    platform::EventSystem::Click(confirm->DisagreeButton->gameObject());
    EXPECT_EQ(disagreed, 1);
    engine::Time::SetTimeScale(1);
}

TEST_F(UiKit, LongTouchReportsAHoldAndItsRelease) {
    auto& rect = PrefabParts::Node(*canvas, "info", {300, 200}, {80, 80});
    // The pointer events below go by screen position, so the node needs a graphic that can be hit.
    rect.gameObject().AddComponent<platform::Image>();
    auto touch = rect.gameObject().AddComponent<LongTouch>();
    touch->SetLongTouchTime(0.5f);
    std::vector<bool> calls;
    touch->onLongTouch = [&](bool on) { calls.push_back(on); };
    // The layout is brought up to date first, since the screen point is computed from the node's
    // place right after.
    platform::Canvas::ForceUpdateCanvases();
    const auto point = platform::RectTransformUtility::WorldToScreenPoint(nullptr, rect.TransformPoint(rect.rect().center()));

    platform::EventSystem::PointerDown(point);
    Engine::TickFrames(5, 0.1f);  // 0.5 s: not longer than the setting yet
    EXPECT_TRUE(calls.empty());
    // At 0.8 s the hold has been reported once, not once per frame. The touch counts as finished
    // although the pointer is still down.
    Engine::TickFrames(3, 0.1f);
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_FALSE(touch->IsTouching());
    platform::EventSystem::PointerUp(point);
    // The release after a reported hold sends false, which lets a listener undo what true switched
    // on.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));

    // A short press reports nothing.
    calls.clear();
    platform::EventSystem::PointerDown(point);
    Engine::TickFrames(2, 0.1f);
    platform::EventSystem::PointerUp(point);
    // One second after a 0.2 s press still brings no call, so the release has cancelled the hold.
    Engine::TickFrames(10, 0.1f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiKit, SimpleAnimatorStepsOnScaledTime) {
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    for (int i = 0; i < 3; ++i) sprites.push_back(std::make_shared<engine::Sprite>());
    // Both modes run the same frames. With three sprites, frame 8 gives 8 % 3 = 2 and frame 9
    // gives 0 when repeating; otherwise the animation stays on the last sprite from frame 2 on.
    for (const bool repeat : {false, true}) {
        auto object = GameObject::Create("anim", canvas);
        // Inactive until the fields are set, because activation already shows the first sprite.
        object->SetActive(false);
        auto image = object->AddComponent<platform::Image>();
        auto anim = object->AddComponent<SimpleAnimator>();
        anim->sprites = sprites;
        anim->image = image;
        anim->isRepeat = repeat;
        anim->interval = 0.1f;
        object->SetActive(true);
        EXPECT_EQ(image->sprite(), sprites[0]);
        Engine::TickFrames(2, 0.1f);
        EXPECT_EQ(image->sprite(), sprites[2]);
        Engine::TickFrames(1, 0.1f);
        EXPECT_EQ(image->sprite(), repeat ? sprites[0] : sprites[2]) << repeat;
        Engine::TickFrames(5, 0.1f);
        EXPECT_EQ(image->sprite(), sprites[2]);
        Engine::TickFrames(1, 0.1f);
        EXPECT_EQ(image->sprite(), repeat ? sprites[0] : sprites[2]) << repeat;
        object->SetActive(false);
        EXPECT_FALSE(anim->isActive);
    }
}

TEST_F(UiKit, EyeButtonRevealsAndMasksItsFields) {
    auto& rect = PrefabParts::Node(*canvas, "panel");
    // The tree is built inactive so that the eye button takes up its unclicked state with all its
    // targets in place.
    rect.gameObject().SetActive(false);
    auto& field = PrefabParts::Field(rect, "password");
    auto& shown = PrefabParts::Node(rect, "shown");
    auto& eye = PrefabParts::LabelledButton(rect, "eye");
    auto trick = eye.gameObject().AddComponent<UITrick>();
    trick->ClickSprite = std::make_shared<engine::Sprite>();
    trick->UnClickSprite = std::make_shared<engine::Sprite>();
    trick->ShowOrHideGa = Ref<GameObject>(shown.gameObject());
    trick->ClearOrCipherInputField = {Ref<platform::InputField>(&field)};
    rect.gameObject().SetActive(true);  // created: unclicked
    field.SetText("secret");
    EXPECT_EQ(trick->MyState(), UITrick::State::Unclick);
    EXPECT_EQ(field.inputType(), platform::InputField::InputType::Password);
    EXPECT_FALSE(shown.gameObject().activeSelf());
    // The test did not assign SpriteImage, so the component has to find it by itself.
    EXPECT_EQ(trick->SpriteImage->sprite(), trick->UnClickSprite);

    platform::EventSystem::Click(eye.gameObject());
    EXPECT_EQ(trick->MyState(), UITrick::State::Clicked);
    EXPECT_EQ(field.inputType(), platform::InputField::InputType::Standard);
    // Switching the input type must refresh the drawn text too, not just the setting.
    EXPECT_EQ(field.textComponent()->text(), "secret");
    EXPECT_TRUE(shown.gameObject().activeSelf());
    EXPECT_EQ(trick->SpriteImage->sprite(), trick->ClickSprite);

    eye.gameObject().SetActive(false);  // disabled: unclicked again
    EXPECT_EQ(trick->MyState(), UITrick::State::Unclick);
    // The six letters of the typed word appear as six stars; a password left readable is masked
    // again once the button goes inactive.
    EXPECT_EQ(field.textComponent()->text(), "******");
}

TEST_F(UiKit, TemplatesCarryTheirComponentsAndChildren) {
    auto loading = engine::Resources::Load("AccountSdkPrefabs/ui_loading");
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->GetComponent<AccountServiceAutoDestroy>());
    auto dialog = engine::Resources::Load("AccountSdkPrefabs/window_dialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->GetComponent<UIWindowDialog>());
    // These children are addressed by path, so a renamed or moved node makes Find return null; the
    // streamed path tells which one.
    for (const char* path : {"DialogContent", "DialogContent/Title", "DialogContent/Title/Image", "DialogContent/Content",
                             "DialogContent/Btns/AgreeBtn", "DialogContent/Btns/DisAgreeBtn"})
        EXPECT_NE(dialog->transform().Find(path), nullptr) << path;
    // The typed load yields the component on the template, whose text field must already be
    // linked.
    auto toast = engine::Resources::Load<UITempMsg>("AccountSdkPrefabs/temp_message");
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->text);
}

}  // namespace
