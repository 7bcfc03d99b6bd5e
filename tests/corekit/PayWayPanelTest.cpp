/*
 * Opens the pay-way panel as a player would see it and checks which buttons appear, what a tap
 * returns and how the panel's task ends. UsePayWay writes the setting into a configuration,
 * LaunchPanel builds the panel from it and returns a task, and a frame has to pass before the
 * buttons can be looked up. The task completes once the panel is gone, with the tapped channel or
 * with Cancel, so each test closes or destroys its panel before awaiting the result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "AgentTestSupport.h"
#include "corekit/Sdk/Module/CoreKitResources.h"
#include "corekit/Sdk/Module/PayWay/PingXXPayWayPanel.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/Image.h"
#include "ui/Text.h"

namespace corekit_test {
namespace {

using CoreKit::Agent::PayWayOptionType;
using CoreKit::Module::PingXXPayWayPanel;
using PrePayResult = PingXXPayWayPanel::PrePayResult;

class PayWayPanelTest : public AgentFixture {
protected:
    // Another agent with its own payway stands first in the list. A panel that took the first
    // agent's value would show the button for "4" in every case.
    void UsePayWay(const std::string& payway) {
        SdkConfigBuild build;
        auto other = AgentConfigFor(StagePayAgent::GooglePlayPayAgent);
        other.sdkParams.insert_or_assign("payway", "4");
        auto pingxx = AgentConfigFor(StagePayAgent::PingXXPayAgent);
        pingxx.sdkParams.insert_or_assign("payway", payway);
        build.payAgentConfigs = {other, pingxx};
        UseBuild(build);
    }

    // Looks the panel up in the scene at each call, so it gives an empty handle when none is open
    // and never one remembered from an earlier launch.
    engine::Ref<PingXXPayWayPanel> Panel() const { return engine::Object::FindObjectOfType<PingXXPayWayPanel>(); }

    // The shown pay-way buttons, in order.
    std::vector<engine::Ref<engine::GameObject>> Buttons() const {
        std::vector<engine::Ref<engine::GameObject>> out;
        auto panel = Panel();
        // No panel, or one whose container has not been made, counts as showing no buttons.
        if (!panel || !panel->buttonContainer()) return out;
        for (const auto& child : panel->buttonContainer()->children())
            if (child->gameObject().activeSelf()) out.emplace_back(&child->gameObject());
        return out;
    }

    // The 10 s are real time and only bound a hang; the tests run the frames that complete the
    // task before they call this.
    static PrePayResult Await(const platform::Task<PrePayResult>& task) {
        EXPECT_TRUE(task.Wait(std::chrono::seconds(10)));
        return task.Result();
    }
};

TEST_F(PayWayPanelTest, ThePayWayBitsChooseTheButtonsInFixedOrder) {
    struct Case {
        std::string payway;
        std::vector<std::string> buttons;
        engine::LogType logType;
        std::string logged;
    };
    // The text is read as a number and its bits choose buttons: 3 = 1 + 2 gives the first two, 4
    // gives the third alone, and 0 is valid but gives none. A missing number and text that is no
    // number are logged as errors, yet the panel still opens.
    const std::vector<Case> cases{
        {"3", {"微信App支付", "支付宝App支付"}, engine::LogType::Log, ""},
        {"4", {"QQ钱包App支付"}, engine::LogType::Log, ""},
        {"0", {}, engine::LogType::Warning, "PingXX配置中未选择任何支付方式，请检查是否正确"},
        {"", {}, engine::LogType::Error, "PingXX未配置需要支持的Payway,请在中台配置面板选择需要的PayWay"},
        {"wx", {}, engine::LogType::Error, "PingXX payway is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("payway \"" + c.payway + "\"");
        UsePayWay(c.payway);
        engine::LogCapture log;
        auto task = PingXXPayWayPanel::LaunchPanel();
        Frame();
        std::vector<std::string> names;
        for (const auto& button : Buttons()) {
            names.push_back(button->name());
            // The button's object name doubles as its label, so comparing names below also checks
            // what the player reads.
            EXPECT_EQ(button->transform().Find("Text")->gameObject().GetComponent<platform::Text>()->text(), button->name());
            EXPECT_TRUE(button->GetComponent<platform::Image>()->sprite());
        }
        EXPECT_EQ(names, c.buttons);
        // An empty text means the case expects no particular message, so the log is not examined.
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.Contains(c.logType, c.logged));
        }
        // Destroying the panel ends the task as cancelled. It also has to be gone before the next
        // case, or Panel() could find the old one.
        engine::Object::Destroy(&Panel()->gameObject());
        Frame();
        EXPECT_EQ(Await(task).PayWayOptionType, PayWayOptionType::Cancel);
    }
}

TEST_F(PayWayPanelTest, ATapSelectsItsChannelTheLastTapBeforeTheCloseWinsAndBackCancels) {
    // 7 = 1 + 2 + 4 turns on all three buttons.
    UsePayWay("7");
    auto task = PingXXPayWayPanel::LaunchPanel();
    Frame();
    auto panel = Panel();
    ASSERT_TRUE(panel);
    // The panel's own scaling is switched off.
    auto adapt = panel->GetComponentInChildren<CoreKit::Util::ScreenAdaptComponent>(true);
    ASSERT_TRUE(adapt);
    EXPECT_EQ(adapt->scaleOfPortrait, engine::Vector3::one());

    const auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 3u);
    // The buttons are clicked by position, so the layout has to be worked out before their corners
    // are read.
    platform::Canvas::ForceUpdateCanvases();
    // Corners 0 and 2 lie diagonally opposite, so their average is the middle of the button.
    const auto centre = [](const engine::Ref<engine::GameObject>& button) {
        const auto c = dynamic_cast<engine::RectTransform&>(button->transform()).GetWorldCorners();
        return engine::Vector2{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    };
    // If the layout had not run, both centres could coincide and the two clicks would hit the same
    // button without the test noticing.
    ASSERT_NE(centre(buttons[0]), centre(buttons[1]));
    // Both taps fall in the same frame, before the close takes effect. The second overwrites the
    // first, so the result names the channel of the second button, "alipay".
    platform::EventSystem::Click(centre(buttons[0]));
    platform::EventSystem::Click(centre(buttons[1]));
    EXPECT_FALSE(task.IsCompleted());
    Frame();
    const PrePayResult chosen = Await(task);
    EXPECT_EQ(chosen.PayWayOptionType, PayWayOptionType::Select);
    EXPECT_EQ(chosen.Extra, R"({"Channel":"alipay","ClientIp":""})");
    Frame();
    EXPECT_FALSE(panel);

    auto back = PingXXPayWayPanel::LaunchPanel();
    Frame();
    platform::EventSystem::Click(Panel()->transform().Find("ContentNode/TopBar/BackButton")->gameObject());
    Frame();
    const PrePayResult cancelled = Await(back);
    EXPECT_EQ(cancelled.PayWayOptionType, PayWayOptionType::Cancel);
    // A cancelled result still carries the JSON object, with both values empty, so the receiver
    // can parse it the same way.
    EXPECT_EQ(cancelled.Extra, R"({"Channel":"","ClientIp":""})");
}

TEST_F(PayWayPanelTest, APanelGoneWithoutAChoiceCancelsAndAMissingAtlasIsLoggedPerButton) {
    UsePayWay("3");
    // Without the atlas the sprites cannot be found. Setting "3" shows two buttons and each logs
    // its own warning, hence the count of 2.
    engine::Resources::Unregister(PingXXPayWayPanel::kAtlasPath);
    engine::LogCapture log;
    auto parent = engine::RectTransform::Create("Holder");
    auto task = PingXXPayWayPanel::LaunchPanel(parent.get());
    Frame();
    EXPECT_EQ(Panel()->transform().parent(), parent.get());
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2u);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "路径ArtAsset/Atlas/PayWayAtlas下的图集资源不存在，请检查!!!!"));
    // The resources are registered for the whole process, so the atlas is put back for the tests
    // that follow.
    CoreKit::Module::RegisterCoreKitResources();

    // Destroying the parent takes the panel with it, and the task must still complete instead of
    // leaving its waiter hanging.
    engine::Object::Destroy(&parent->gameObject());
    Frame();
    const PrePayResult result = Await(task);
    EXPECT_EQ(result.PayWayOptionType, PayWayOptionType::Cancel);
}

}  // namespace
}  // namespace corekit_test
