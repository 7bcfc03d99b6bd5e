/*
 * Drives the SDK's pop-up windows, canvas and loading spinner the way a player would: open
 * something, run frames, click at screen points, and look at the object tree. CommonUIUtils puts
 * the windows on one shared canvas, where the tests find them by child index and their parts by
 * path. Destruction takes effect when a frame runs, and an engine::Ref then tests false, which is
 * how a test sees that something has gone.
 */
#include <gtest/gtest.h>

#include "corekit/Sdk/Module/Loading/LoadingManager.h"
#include "corekit/Sdk/Module/PopWindow/CommonUIUtils.h"
#include "corekit/Sdk/Module/PopWindow/TDPopWindowView.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/Text.h"

namespace corekit_test {
namespace {

using CoreKit::Module::CommonUIUtils;
using CoreKit::Module::LoadingManager;
using CoreKit::Module::TDPopWindowView;
using engine::Ref;
using engine::Transform;

class CoreKitUiTest : public ::testing::Test {
protected:
    static void Frame() { engine::Engine::Tick(0.02f); }

    // The screen point over the middle of a rectangle (the SDK canvas is an overlay: world space
    // is screen pixels).
    static engine::Vector2 ScreenCentre(Transform* node) {
        // Layout is brought up to date first; otherwise the corners could be those of an earlier
        // state.
        platform::Canvas::ForceUpdateCanvases();
        const auto corners = dynamic_cast<engine::RectTransform&>(*node).GetWorldCorners();
        // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (775, 390) and
        // (875, 430) give (825, 410).
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }

    static std::string TextOf(Transform* window, const char* path) {
        Transform* node = window->Find(path);
        // A path that leads nowhere becomes a visible text, so the comparison fails with a clear
        // message and the test goes on.
        return node ? node->gameObject().GetComponent<platform::Text>()->text() : "<missing>";
    }

    // Windows are counted in the order they were opened. The result is null as long as there is no
    // canvas.
    static Ref<Transform> Window(int index) {
        auto canvas = CommonUIUtils::SDKCanvas();
        return canvas ? canvas->transform().GetChild(index) : nullptr;
    }

    // As a member it spans the whole test, so canvas and spinner do not carry over to the next
    // one.
    engine::EngineResetScope scope;
};

TEST_F(CoreKitUiTest, OneButtonWindowShowsItsButtonAtMinus135AndAClickRunsTheCallbackOnceAndRemovesIt) {
    int calls = 0;
    CommonUIUtils::ShowWindowOneButton("标题", "内容", "确定", [&] { ++calls; });
    auto canvas = CommonUIUtils::SDKCanvas();
    ASSERT_TRUE(canvas);
    // The largest signed 16-bit number, which puts the SDK's windows above the game's own
    // canvases.
    EXPECT_EQ(canvas->sortingOrder(), 32767);
    auto window = Window(0);
    ASSERT_TRUE(window);
    EXPECT_EQ(TextOf(window.get(), "title"), "标题");
    EXPECT_EQ(TextOf(window.get(), "content/Text"), "内容");
    EXPECT_EQ(TextOf(window.get(), "content/confirmButton/Text"), "确定");

    Frame();
    Transform* confirm = window->Find("content/confirmButton");
    EXPECT_FALSE(window->Find("content/cancelButton")->gameObject().activeSelf());
    EXPECT_EQ(dynamic_cast<engine::RectTransform&>(*confirm).anchoredPosition().x, -135);
    const auto point = ScreenCentre(confirm);
    // The screen's middle is (960, 540). The button sits 135 to the left and 130 below it, so the
    // click goes to (825, 410).
    EXPECT_EQ(point, (engine::Vector2{960 - 135, 540 - 130}));

    platform::EventSystem::Click(point);
    platform::EventSystem::Click(point);  // again before the window is gone
    // The window stays in place until the next frame, so the second click can still reach it; the
    // callback must run once all the same.
    EXPECT_EQ(calls, 1);
    Frame();
    EXPECT_FALSE(window);
    EXPECT_EQ(canvas->transform().childCount(), 0);
}

// The two windows lie exactly on top of each other. If the click on confirm reached the lower one
// as well, both would be gone after the frame, and the counter shows that confirm does not run the
// cancel callback.
TEST_F(CoreKitUiTest, TwoButtonWindowWithoutConfirmCallbackOnlyClosesWhileCancelRunsItsCallback) {
    int cancels = 0;
    CommonUIUtils::ShowWindowTwoButton("t", "c", "ok", "no", nullptr, [&] { ++cancels; });
    CommonUIUtils::ShowWindowTwoButton("t2", "c2", "ok", "no", nullptr, [&] { ++cancels; });
    Frame();
    auto first = Window(0), second = Window(1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->Find("content/cancelButton")->gameObject().activeSelf());
    EXPECT_EQ(TextOf(second.get(), "content/cancelButton/Text"), "no");

    // The later window lies on top, so a click at the shared place reaches it.
    platform::EventSystem::Click(ScreenCentre(second->Find("content/confirmButton")));
    Frame();
    EXPECT_FALSE(second);
    EXPECT_TRUE(first);
    EXPECT_EQ(cancels, 0);

    platform::EventSystem::Click(ScreenCentre(first->Find("content/cancelButton")));
    Frame();
    EXPECT_FALSE(first);
    EXPECT_EQ(cancels, 1);
}

TEST_F(CoreKitUiTest, SortingOrderAppliesToTheNextCanvasAndTheCanvasOutlivesSceneLoadsUntilQuit) {
    auto canvas = CommonUIUtils::GetSDKCanvas();
    ASSERT_TRUE(canvas);
    CommonUIUtils::SetCanvasSortingOrder(10);
    // The canvas that already exists keeps its order; the 10 is seen only once that canvas is
    // destroyed and GetSDKCanvas makes another.
    EXPECT_EQ(CommonUIUtils::GetSDKCanvas()->sortingOrder(), 32767);

    engine::SceneManager::RegisterScene("Empty", [](engine::Scene) {});
    engine::SceneManager::LoadScene("Empty");
    Frame();
    ASSERT_TRUE(canvas);  // kept across the load

    engine::Object::Destroy(&canvas->gameObject());
    Frame();
    EXPECT_EQ(CommonUIUtils::GetSDKCanvas()->sortingOrder(), 10);

    engine::LogCapture log;
    engine::Application::Quit();
    Frame();
    EXPECT_TRUE(log.Contains("Application is quitting - Destroying SDKUIManager"));
}

TEST_F(CoreKitUiTest, SpinnerHiddenOnFirstUseShownInPlaceOrUnderAParentAndRemadeAfterClose) {
    // Instance makes the spinner on first use, and Hide returns it so that the test can hold on to
    // it.
    auto spinner = LoadingManager::Instance()->Hide();
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->gameObject().activeSelf());
    auto canvas = CommonUIUtils::SDKCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(spinner->transform().parent(), &canvas->transform());

    EXPECT_TRUE(LoadingManager::Instance() == spinner);
    // Without a parent the spinner is shown where it already is.
    LoadingManager::Instance()->Show(nullptr);
    EXPECT_TRUE(spinner->gameObject().activeSelf());
    EXPECT_EQ(spinner->transform().parent(), &canvas->transform());

    auto parent = engine::RectTransform::Create("Holder", &canvas->transform());
    LoadingManager::Instance()->Show(parent.get());
    EXPECT_EQ(spinner->transform().parent(), parent.get());

    // Held apart from the spinner, because Close removes the component but not the object it sat
    // on.
    auto object = Ref<engine::GameObject>(&spinner->gameObject());
    spinner->Close();
    // Asked for before the frame that removes the old spinner, so Instance must already treat a
    // closed one as gone.
    auto next = LoadingManager::Instance();
    Frame();
    EXPECT_FALSE(spinner);
    EXPECT_TRUE(object);  // the old spinner's object stays
    ASSERT_TRUE(next);
    EXPECT_FALSE(&next->gameObject() == object.get());
}

}  // namespace
}  // namespace corekit_test
