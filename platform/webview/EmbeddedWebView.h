#pragma once

// The embedded web view, headless: one view component on a host object. Nothing is rendered or
// fetched; the view records what it is asked to do (loads, frames, shows and hides, scripts) and
// a test plays the page: it completes loads, answers scripts, posts messages from a page URL and
// asks to close. A new view is hidden. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Transform.h"
#include "task/Event.h"

namespace platform {

enum class WebViewTransitionEdge { None = 0, Top = 1, Left = 2, Bottom = 3, Right = 4 };

// A message a page sends: "scheme://path?name=value&..." (names and values percent-decoded).
struct WebViewMessage {
    std::string RawMessage;
    std::string Scheme;
    std::string Path;
    std::map<std::string, std::string> Args;
    // The page the message came from.
    std::string PageUrl;

    // The parts of a raw message; a text without "://" has an empty scheme and is all path.
    static WebViewMessage Parse(std::string rawMessage, std::string pageUrl);
};

// The completion of a script: the view's result code ("0" when it ran) and its data text.
struct WebViewScriptResult {
    std::string resultCode;
    std::string data;
};

class EmbeddedWebView : public engine::Component {
public:
    static constexpr int kLogLevelOff = 99;
    static constexpr const char* kDefaultUserAgent =
        "Mozilla/5.0 (Linux; Android 13; Headless) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/120.0.6099.230 Mobile Safari/537.36";

    // ---- switches shared by every view ----
    // Read when a view is made (see CreatedWith).
    static void SetFullScreenFlag(bool on);
    static bool FullScreenFlag();
    static void SetAllowInlinePlay(bool allowed);
    static bool AllowInlinePlay();
    static void SetAllowAutoPlay(bool allowed);
    static bool AllowAutoPlay();
    // Read when a view is made and when a load starts (recorded with each load).
    static void SetPublicDnsEnabled(bool on);
    static bool PublicDnsEnabled();
    static void ClearCookies();
    // How many times the cookies were cleared in this process.
    static int CookieClears();
    static void SetLogLevel(int level);
    static int LogLevel();

    struct Switches {
        bool fullScreen = false;
        bool inlinePlay = false;
        bool autoPlay = false;
        bool publicDns = false;
    };
    // The switches as they were when this view was made.
    const Switches& CreatedWith() const { return createdWith_; }

    // ---- placement and looks ----
    void SetFrame(engine::Rect frame) { frame_ = frame; }
    engine::Rect Frame() const { return frame_; }
    // The view follows this UI rectangle's screen area while set.
    void SetReferenceRectTransform(engine::Ref<engine::Transform> rect) { referenceRect_ = std::move(rect); }
    engine::Ref<engine::Transform> ReferenceRectTransform() const { return referenceRect_; }
    void ShowToolbar() { toolbarShown_ = true; }
    void HideToolbar() { toolbarShown_ = false; }
    bool IsToolbarShown() const { return toolbarShown_; }
    void SetUseWideViewPort(bool use) { wideViewPort_ = use; }
    bool UseWideViewPort() const { return wideViewPort_; }
    void SetShowSpinnerWhileLoading(bool show) { spinner_ = show; }
    bool ShowSpinnerWhileLoading() const { return spinner_; }
    void SetBackgroundColor(engine::Color color) { background_ = color; }
    engine::Color BackgroundColor() const { return background_; }
    const std::string& GetUserAgent() const { return userAgent_; }
    void SetUserAgent(std::string userAgent) { userAgent_ = std::move(userAgent); }
    void SetCalloutEnabled(bool enabled) { callouts_ = enabled; }
    bool CalloutEnabled() const { return callouts_; }
    // Re-applies the frame (counted); nothing while frame updates are paused.
    void UpdateFrame();
    int FrameUpdates() const { return frameUpdates_; }
    void SetPauseUpdateFrame(bool pause) { framePaused_ = pause; }
    bool UpdateFramePaused() const { return framePaused_; }

    // ---- loading ----
    struct LoadRequest {
        std::string url;      // the URL, or the base URL of an HTML text
        std::string html;     // empty for a URL load
        bool publicDns = false;
    };
    void Load(std::string url);
    void LoadHTMLString(std::string html, std::string baseUrl);
    const std::vector<LoadRequest>& Loads() const { return loads_; }
    // The URL of the page shown: the latest load's.
    std::string Url() const { return loads_.empty() ? std::string() : loads_.back().url; }

    // ---- showing ----
    struct Transition {
        bool show = false;
        bool fade = false;
        WebViewTransitionEdge edge = WebViewTransitionEdge::None;
        float duration = 0;
    };
    bool Show(bool fade, WebViewTransitionEdge edge, float duration);
    bool Hide(bool fade, WebViewTransitionEdge edge, float duration);
    bool IsVisible() const { return visible_; }
    const std::vector<Transition>& Transitions() const { return transitions_; }

    // ---- scripts and cache ----
    using ScriptCompletion = std::function<void(const WebViewScriptResult&)>;
    void EvaluateJavaScript(std::string code, ScriptCompletion completion);
    // Codes of the scripts not answered yet, oldest first.
    std::vector<std::string> PendingScripts() const;
    void CleanCache() { ++cacheClears_; }
    int CacheClears() const { return cacheClears_; }

    // ---- events ----
    // Asked before the view closes; each handler may set the answer (the last one set counts).
    Event<EmbeddedWebView&, bool&> OnShouldClose;
    Event<EmbeddedWebView&, const WebViewMessage&> OnMessageReceived;
    // Status code and URL.
    Event<EmbeddedWebView&, int, const std::string&> OnPageFinished;
    // Error code, error text and the result payload.
    Event<EmbeddedWebView&, int, const std::string&, const std::string&> OnPageErrorReceived;

    // ---- the page's side, for tests and the player ----
    // The latest load ends with a status (OnPageFinished) or an error (OnPageErrorReceived).
    void FinishLoad(int statusCode);
    void FailLoad(int errorCode, std::string errorText, std::string payload = {});
    // Answers the oldest pending script; false when none is pending.
    bool AnswerScript(std::string resultCode, std::string data);
    // A page at `pageUrl` sends `rawMessage`.
    void PostMessage(std::string pageUrl, std::string rawMessage);
    // The user asks to close the view (toolbar, back key). True: it closed, and the view is
    // destroyed unless a handler did so already.
    bool RequestClose();

protected:
    void Awake() override;

private:
    struct PendingScript {
        std::string code;
        ScriptCompletion completion;
    };

    Switches createdWith_;
    engine::Rect frame_;
    engine::Ref<engine::Transform> referenceRect_;
    bool toolbarShown_ = false;
    bool wideViewPort_ = false;
    bool spinner_ = true;
    engine::Color background_ = engine::Color::white();
    std::string userAgent_ = kDefaultUserAgent;
    bool callouts_ = true;
    int frameUpdates_ = 0;
    bool framePaused_ = false;
    std::vector<LoadRequest> loads_;
    bool visible_ = false;
    std::vector<Transition> transitions_;
    std::deque<PendingScript> scripts_;
    int cacheClears_ = 0;
};

}  // namespace platform
