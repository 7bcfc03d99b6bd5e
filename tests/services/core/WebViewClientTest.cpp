/*
 * Exercises WebViewClient against an embedded view that the tests steer by hand. The fixture sets
 * a 2400 x 1080 landscape screen and the client's static game geometry before Make builds the
 * client, and destroys the client before the engine is reset. A test opens a page, then plays the
 * page's part through View(), with load results, script answers, messages and close requests. It
 * reads the outcome from the view, the client's events and the captured log. Time moves only
 * through TickFrames, which makes the orientation watch predictable.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ServicesCoreTestSupport.h"
#include "crypto/Base64.h"
#include "crypto/Cipher.h"
#include "engine/Debug.h"
#include "engine/Screen.h"
#include "services/core/Features/WebViewTools/WebViewClient.h"

namespace {

using platform::EmbeddedWebView;
using Tandelle::Services::Core::GameOrientation;
using Tandelle::Services::Core::OverrideWebviewSetting;
using Tandelle::Services::Core::WebViewClient;
using Tandelle::Services::Core::WebviewOrientation;
using Tandelle::Services::Core::WebviewSetting;
using engine::ScreenOrientation;
using ::testing::HasSubstr;

constexpr const char* kPage = "https://accounts.tandelle.test/bind?x=1";

class WebViewClientTest : public services_core_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Screen::SetResolution(2400, 1080);
        engine::Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
        // This is static state that outlives a client, so it is set anew for each test; one test
        // below changes it to portrait.
        WebViewClient::SetGameOrientationAndSize(GameOrientation::LandscapeAuto, 2400, 1080);
    }
    void TearDown() override {
        client.reset();
        EngineFixture::TearDown();
    }

    WebViewClient& Make(WebviewSetting setting = {}) {
        client = std::make_unique<WebViewClient>(std::move(setting));
        return *client;
    }
    // Gives the current view and must not be called while there is none, for example after the
    // page has closed itself. Fetch it again after Close, which makes a new view.
    EmbeddedWebView& View() { return *client->GetWebView(); }

    static OverrideWebviewSetting Forced(WebviewOrientation orientation) {
        OverrideWebviewSetting o;
        o.WebviewOrientation = orientation;
        return o;
    }
    // Builds a value as a page would send it: AES in ECB mode, then Base64 with - and _ in place
    // of + and /, and no trailing =. Those characters have meanings of their own in a URL.
    static std::string Promote(const std::string& plain, const std::string& key) {
        std::string text = platform::Base64::Encode(platform::Cipher::AesEcbEncrypt(platform::AsByteSpan(key), platform::AsByteSpan(plain)));
        std::replace(text.begin(), text.end(), '+', '-');
        std::replace(text.begin(), text.end(), '/', '_');
        text.erase(text.find_last_not_of('=') + 1);
        return text;
    }

    std::unique_ptr<WebViewClient> client;
};

TEST_F(WebViewClientTest, MadeHiddenUnderTheHubWithItsSettings) {
    WebviewSetting setting;
    setting.UserAgent = " Tdwv/1.0.1";
    setting.IsAllowInlinePlay = true;
    setting.OpenPdns = false;
    auto& c = Make(setting);
    ASSERT_TRUE(c.Go);
    EXPECT_EQ(c.Go->GetPath(), "AgentHub/WebviewProxy");
    auto& view = View();
    EXPECT_FALSE(view.IsVisible());
    EXPECT_TRUE(view.IsToolbarShown());
    EXPECT_TRUE(view.CreatedWith().fullScreen);
    EXPECT_TRUE(view.CreatedWith().inlinePlay);
    EXPECT_FALSE(view.CreatedWith().publicDns);
    EXPECT_FALSE(EmbeddedWebView::FullScreenFlag());  // cleared again once the view exists
    EXPECT_EQ(view.GetUserAgent(), std::string(EmbeddedWebView::kDefaultUserAgent) + " Tdwv/1.0.1");
    EXPECT_EQ(WebViewClient::GetChromeBigVersionByUA(view.GetUserAgent()), 120);
    EXPECT_EQ(WebViewClient::GetChromeVersionByUA(view.GetUserAgent()), "120.0.6099.230");
    // Text without a usable version gives 0 or an empty string instead of an exception: the full
    // version needs its dotted parts, which 12 alone lacks, and 99999999999 doesn't fit an int.
    EXPECT_EQ(WebViewClient::GetChromeBigVersionByUA("Mozilla/5.0 Firefox/1"), 0);
    EXPECT_EQ(WebViewClient::GetChromeVersionByUA("Mozilla/5.0 Chrome/12"), "");
    EXPECT_EQ(WebViewClient::GetChromeBigVersionByUA("Chrome/99999999999"), 0);
}

TEST_F(WebViewClientTest, WindowedViewWithoutFrameWarnsAndNeverShowsTheToolbar) {
    engine::LogCapture log;
    WebviewSetting setting;
    setting.IsFullScreen = false;
    auto& c = Make(setting);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "This will make the Webview invisible"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Error,ToolBar Only Show in FullScreen Mode"));
    EXPECT_FALSE(View().IsToolbarShown());
    c.ShowOrCreateWebview(kPage, OverrideWebviewSetting{});
    EXPECT_FALSE(View().IsToolbarShown());
    EXPECT_EQ(View().Frame(), engine::Rect());
}

TEST_F(WebViewClientTest, FullScreenFrameFollowsTheTargetOrientationAndRestoresTheGames) {
    engine::LogCapture log;
    auto& c = Make();
    c.ShowOrCreateWebview(kPage, std::nullopt);
    EXPECT_EQ(View().Frame(), engine::Rect(0, 0, 2400, 1080));
    c.Close();

    c.ShowOrCreateWebview(kPage, Forced(WebviewOrientation::Portrait));
    // A portrait target on a 2400 x 1080 game swaps the sides to 1080 x 2400; the first opening
    // had no override and followed the game.
    EXPECT_EQ(View().Frame(), engine::Rect(0, 0, 1080, 2400));
    EXPECT_EQ(engine::Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_TRUE(log.Contains("NeedChangeOrientation: True from LandscapeAuto to  Portrait"));
    EXPECT_TRUE(View().IsVisible());
    EXPECT_EQ(View().Transitions().back().duration, 0.4f);

    // The page closes itself: released, landscape left and then auto-rotation again.
    EXPECT_TRUE(View().RequestClose());
    EXPECT_FALSE(c.isShowing);
    // A close asked for by the page leaves no view at all, while Close puts a hidden one in its
    // place for the next opening.
    EXPECT_EQ(c.GetWebView(), nullptr);
    EXPECT_EQ(engine::Screen::orientation(), ScreenOrientation::AutoRotation);
    EXPECT_TRUE(WebViewClient::IsLandscape(ScreenOrientation::AutoRotation));  // 2400 x 1080 again

    // Close makes a fresh hidden view; opening with a landscape target on a game in portrait.
    c.Close();
    ASSERT_TRUE(c.GetWebView());
    WebViewClient::SetGameOrientationAndSize(GameOrientation::Portrait, 2400, 1080);
    c.ShowOrCreateWebview(kPage, Forced(WebviewOrientation::LandscapeLeft));
    EXPECT_EQ(View().Frame(), engine::Rect(0, 0, 2400, 1080));
    EXPECT_TRUE(log.Contains("NeedChangeOrientation: True from Portrait to  LandscapeLeft"));
}

TEST_F(WebViewClientTest, OpeningRulesAndShouldClose) {
    engine::LogCapture log;
    auto& c = Make();
    c.ShowOrCreateWebview("", std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "The url you want open with webview IsNullOrEmpty"));
    EXPECT_FALSE(c.isShowing);
    c.ShowOrCreateWebview(kPage, std::nullopt);
    EXPECT_TRUE(c.isShowing);
    // A second opening while one is showing is ignored with a warning: the new address isn't
    // loaded and the first page stays.
    c.ShowOrCreateWebview("https://accounts.tandelle.test/other", std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Webview Is Already Open"));
    ASSERT_EQ(View().Loads().size(), 1u);
    EXPECT_EQ(View().Url(), kPage);

    // A subscriber that says no keeps the view open; the last answer counts.
    std::vector<int> asked;
    // Both are asked in the order they were added, and neither answer cuts the round short: true,
    // then false, so the view stays.
    const auto yes = c.AddOnWebviewShouldClose([&](WebViewClient&) { asked.push_back(1); return true; });
    const auto no = c.AddOnWebviewShouldClose([&](WebViewClient&) { asked.push_back(2); return false; });
    EXPECT_FALSE(View().RequestClose());
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    EXPECT_TRUE(c.isShowing);
    ASSERT_TRUE(c.GetWebView());
    EXPECT_TRUE(log.Contains("External OnWebviewShouldClose callback override flag False"));
    c.ShowOrCreateWebview(kPage, std::nullopt);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2u);

    // Hide keeps the client open; Show brings it back.
    EXPECT_TRUE(c.Hide());
    EXPECT_FALSE(View().IsVisible());
    c.Show(std::nullopt);
    EXPECT_TRUE(View().IsVisible());

    // With the refusing subscriber gone, the remaining answer is true and the close goes through.
    // The other registration outlives the close and can still be removed.
    EXPECT_TRUE(c.RemoveOnWebviewShouldClose(no));
    EXPECT_TRUE(View().RequestClose());
    EXPECT_FALSE(c.isShowing);
    EXPECT_TRUE(c.RemoveOnWebviewShouldClose(yes));
}

TEST_F(WebViewClientTest, PageEventsAndScriptResults) {
    auto& c = Make();
    std::vector<std::string> seen;
    c.OnPageLoadFinish.Add([&](WebViewClient&, int status, const std::string& url) {
        seen.push_back(std::to_string(status) + " " + url);
    });
    c.OnPageLoadError.Add([&](WebViewClient&, int code, const std::string& text) {
        seen.push_back(std::to_string(code) + " " + text);
    });
    // Its exception must not get out of FinishLoad or stop the error event that follows.
    c.OnPageLoadFinish.Add([](WebViewClient&, int, const std::string&) { throw std::runtime_error("bad subscriber"); });
    c.ShowOrCreateWebview(kPage, std::nullopt);
    View().FinishLoad(200);
    View().FailLoad(-2, "net error", "payload");
    EXPECT_EQ(seen, (std::vector<std::string>{std::string("200 ") + kPage, "-2 net error"}));

    std::vector<WebViewClient::JSEvaluateResult> results;
    for (int i = 0; i < 3; ++i)
        c.EvaluateJavaScript("f()", [&](WebViewClient&, const WebViewClient::JSEvaluateResult& r) { results.push_back(r); });
    EXPECT_EQ(View().PendingScripts(), (std::vector<std::string>{"f()", "f()", "f()"}));
    // Answers name no script, so they go to the waiting callbacks in the order of the calls. Only
    // the exact code 0 counts as success here: 00 and 1 both fail.
    View().AnswerScript("0", "ok");
    View().AnswerScript("00", "");
    View().AnswerScript("1", "x");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].IsOk);
    EXPECT_EQ(results[0].Extra, "ok");
    EXPECT_FALSE(results[1].IsOk);
    EXPECT_EQ(results[1].ResultCode, "00");
    EXPECT_FALSE(results[2].IsOk);
}

TEST_F(WebViewClientTest, MessagesPassOnlyFromTheOpenedOriginAndDecryptPromotedData) {
    engine::LogCapture log;
    auto& c = Make();
    std::vector<WebViewClient::JSMessage> messages;
    c.OnJSMessageReceived.Add([&](WebViewClient&, const WebViewClient::JSMessage& m) { messages.push_back(m); });
    c.ShowOrCreateWebview(kPage, std::nullopt);

    const std::string key = WebViewClient::Settings().promoteCustomDataKey;
    EXPECT_EQ(key, "Rg4TzQm8LwXe1bNa");
    // Scheme and host match the opened page, so the different path doesn't matter. The decrypted
    // text replaces data, even though data=old comes later in the query.
    View().PostMessage("https://accounts.tandelle.test/next", "tdwv://bindPhone?phone=13800138000&promote_custom_data=" +
                                                                   Promote("{\"v\":1}", key) + "&data=old");
    // Host letters are compared without case and 443 counts as the default port, so this origin
    // matches too. Its value can't be decrypted: the message is still delivered with the raw
    // argument and without data, and an error is logged.
    View().PostMessage("https://ACCOUNTS.tandelle.test:443/", "tdwv://token?promote_custom_data=%%not-base64");
    // Dropped for another host here and for another scheme in the next line, which leaves two of
    // the four messages. The log names the path of a dropped message but not its arguments.
    View().PostMessage("https://evil.test/page", "tdwv://close?token=secret-token");
    View().PostMessage("http://accounts.tandelle.test/", "tdwv://close");

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Scheme, "tdwv");
    EXPECT_EQ(messages[0].Path, "bindPhone");
    EXPECT_EQ(messages[0].Args.at("phone"), "13800138000");
    EXPECT_EQ(messages[0].Args.at("data"), "{\"v\":1}");
    EXPECT_EQ(messages[1].Path, "token");
    EXPECT_EQ(messages[1].Args.count("data"), 0u);
    EXPECT_EQ(messages[1].Args.count("promote_custom_data"), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "promote_custom_data decrypt failed"));
    EXPECT_TRUE(log.Contains("dropped, message.Path:close"));

    // Paths are logged, never what the page sent with them.
    for (const auto& entry : log.Entries()) {
        EXPECT_THAT(entry.message, ::testing::Not(HasSubstr("13800138000")));
        EXPECT_THAT(entry.message, ::testing::Not(HasSubstr("secret-token")));
    }
}

TEST_F(WebViewClientTest, OrientationWatchRaisesOnChangeAndThenReappliesTheFrameEveryHalfSecond) {
    auto& c = Make();
    std::vector<ScreenOrientation> changes;
    c.OnOrientationChangedEvent.Add([&](WebViewClient&, ScreenOrientation o) { changes.push_back(o); });
    c.ShowOrCreateWebview(kPage, std::nullopt);
    engine::Engine::TickFrames(30, 0.02f);  // 0.6 s, nothing changed
    EXPECT_EQ(View().FrameUpdates(), 0);

    engine::Screen::SetOrientation(ScreenOrientation::LandscapeRight);
    // 25 frames of 0.02 s make half a second, one interval of the watch, so a single check sees
    // the change: one event and one frame update.
    engine::Engine::TickFrames(25, 0.02f);  // the next passing tick sees it
    EXPECT_EQ(changes, (std::vector<ScreenOrientation>{ScreenOrientation::LandscapeRight}));
    EXPECT_EQ(View().FrameUpdates(), 1);
    engine::Engine::TickFrames(50, 0.02f);  // 1 s: two more passing ticks
    // After the first change each check sets the frame again without raising the event: 1 s is two
    // checks, so 1 grows to 3.
    EXPECT_EQ(View().FrameUpdates(), 3);
    EXPECT_EQ(changes.size(), 1u);

    c.Close();
    engine::Engine::TickFrames(50, 0.02f);
    // Close ends the watch, so the new hidden view gets no updates from it.
    EXPECT_EQ(c.GetWebView()->FrameUpdates(), 0);
}

}  // namespace
