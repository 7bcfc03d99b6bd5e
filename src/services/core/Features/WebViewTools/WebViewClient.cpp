/*
 * Drives an embedded browser view through creation, loading, display and release, and passes its
 * events on to the client's subscribers. Opening places the view, attaches the handlers, records
 * the page's origin and starts a polling watch that refits the frame once the screen has turned.
 * Closing, whether asked for by the view or by the caller, goes through ReleaseWebview, which
 * undoes those steps and gives the screen back to the game's orientation. The game's orientation
 * and size and the deployment settings are process-wide and shared by all clients, so the size
 * must be set before a full-screen page is opened.
 */
#include "services/core/Features/WebViewTools/WebViewClient.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Utils/CommonUtils/CryptUtil.h"
#include "corekit/Utils/CommonUtils/LogUtils.h"
#include "engine/Debug.h"
#include "net/Uri.h"
#include "task/VirtualClock.h"
#include "text/Format.h"
#include "text/Regex.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Core {

namespace {

using platform::EmbeddedWebView;
using engine::ScreenOrientation;

constexpr float kTransitionSeconds = 0.4f;
constexpr std::chrono::milliseconds kWatchInterval{500};

// The fields are atomics, so each can be read or written from any thread. Width and height stay 0
// until SetGameOrientationAndSize runs, and a full-screen frame computed before that is empty.
struct GameScreen {
    std::atomic<GameOrientation> orientation{GameOrientation::Portrait};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
};

// A function-local static is built on first use, so static initialisers in other files can call
// this too.
GameScreen& Game() {
    static GameScreen screen;
    return screen;
}

// The settings object is immutable and replaced whole: a reader gets either the old settings or
// the new ones, never a mix, and an object already loaded lives until its last holder lets go.
std::atomic<std::shared_ptr<const WebViewClientSettings>>& HeldSettings() {
    static std::atomic<std::shared_ptr<const WebViewClientSettings>> settings{std::make_shared<const WebViewClientSettings>()};
    return settings;
}

void ShowLog(std::string_view text) { CoreKit::Util::LogUtils::ShowLog(WebViewClient::TAG, text); }

// Passed to each RaiseEach call, so an exception from a subscriber ends up in the engine log.
void LogHandlerFailure(std::exception_ptr error) { engine::Debug::LogException(std::move(error)); }

bool IsLandscapeKind(GameOrientation orientation) {
    return orientation == GameOrientation::LandscapeLeft || orientation == GameOrientation::LandscapeAuto;
}

// scheme://host:port of an absolute URL, "" for anything else.
std::string OriginOf(std::string_view url) {
    platform::Uri uri;
    // A URL that parses but has no host has no usable origin, so it gives the same empty result as
    // one that does not parse.
    if (!platform::Uri::TryCreate(url, platform::UriKind::Absolute, uri) || uri.Host().empty()) return {};
    return uri.Scheme() + "://" + uri.Host() + ":" + std::to_string(uri.Port());
}

// Calls a hidden physics-step hook on the host object, letting one tick pass per half second.
class OrientationWatch : public engine::Component {
public:
    // May be empty: StopOrientationWatch clears it to silence a component that is already on its
    // way out.
    std::function<void()> tick;

protected:
    void FixedUpdate() override {
        const auto now = platform::VirtualClock::Instance().Now();
        // The first step passes at once because passed_ is still false. After that the half second
        // counts from the last step let through: with ticks at 0 and 510 ms, a step at 1000 ms is
        // skipped and the next is due from 1010 ms.
        if (passed_ && now - last_ < kWatchInterval) return;
        passed_ = true;
        last_ = now;
        if (tick) tick();
    }

private:
    bool passed_ = false;
    platform::VirtualClock::Duration last_{};
};

}  // namespace

const char* GameOrientationName(GameOrientation orientation) {
    switch (orientation) {
        case GameOrientation::Portrait: return "Portrait";
        case GameOrientation::PortraitAuto: return "PortraitAuto";
        case GameOrientation::LandscapeLeft: return "LandscapeLeft";
        case GameOrientation::LandscapeAuto: return "LandscapeAuto";
    }
    // Reached only by a number cast to the enumeration that matches none of its values, such as 4.
    return "Unknown";
}

const char* WebviewOrientationName(WebviewOrientation orientation) {
    switch (orientation) {
        case WebviewOrientation::None: return "None";
        case WebviewOrientation::Portrait: return "Portrait";
        case WebviewOrientation::LandscapeLeft: return "LandscapeLeft";
    }
    return "Unknown";
}

// ---- statics ----

WebViewClientSettings WebViewClient::Settings() { return *HeldSettings().load(); }

void WebViewClient::SetSettings(WebViewClientSettings settings) {
    // Affects later calls of Settings() only; copies handed out earlier keep their values.
    HeldSettings().store(std::make_shared<const WebViewClientSettings>(std::move(settings)));
}

void WebViewClient::SetGameOrientationAndSize(GameOrientation gameOrientation, int width, int height) {
    ShowLog(platform::Format("Set SetGameOrientationAndSize {0} width:{1} height:{2}", GameOrientationName(gameOrientation),
                             width, height));
    Game().orientation = gameOrientation;
    Game().width = width;
    Game().height = height;
}

GameOrientation WebViewClient::GAME_ORIENTATION() { return Game().orientation; }
int WebViewClient::GAMEWIDTH() { return Game().width; }
int WebViewClient::GAMEHEIGHT() { return Game().height; }

bool WebViewClient::IsLandscape(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::LandscapeLeft:
        case ScreenOrientation::LandscapeRight: return true;
        // Auto-rotation names no side, so the current pixel size decides: 1920 by 1080 is
        // landscape, while 1080 by 1920 and an exact square are not.
        case ScreenOrientation::AutoRotation: return engine::Screen::width() > engine::Screen::height();
        default: return false;
    }
}

void WebViewClient::SetWebviewLogState(bool isOpen, int level) {
    EmbeddedWebView::SetLogLevel(isOpen ? level : EmbeddedWebView::kLogLevelOff);
    CoreKit::Util::LogUtils::SetLogEnbale(TAG, isOpen);
}

int WebViewClient::GetChromeBigVersionByUA(std::string_view userAgent) {
    static const platform::Regex pattern(R"(Chrome/(\d+))");
    const auto match = pattern.Find(userAgent);
    if (!match) return 0;
    const auto& group = match->groups[1];
    const std::string_view digits = userAgent.substr(group.index, group.length);
    int version = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
    // A digit run too large for int, such as 99999999999, makes from_chars report an error and
    // counts as no version. "Chrome/114.0.5735.196" gives 114.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    ShowLog(platform::Format("Get ChromeBigVersion Success :{0}", version));
    return version;
}

std::string WebViewClient::GetChromeVersionByUA(std::string_view userAgent) {
    // All four parts are required: "Chrome/114.0" gives an empty string here, although
    // GetChromeBigVersionByUA still reads 114 from it.
    static const platform::Regex pattern(R"(Chrome/(\d+\.\d+\.\d+\.\d+))");
    const auto match = pattern.Find(userAgent);
    if (!match) return {};
    const auto& group = match->groups[1];
    std::string version(userAgent.substr(group.index, group.length));
    ShowLog("Get ChromeVersion Success :" + version);
    return version;
}

void WebViewClient::ClearCookies() { EmbeddedWebView::ClearCookies(); }

// ---- construction ----

WebViewClient::WebViewClient(WebviewSetting setting) : webviewSetting(std::move(setting)) {
    const auto hub = CoreKit::Agent::AgentHub::Instance();
    // The host object has to exist before GetOrCreateWebView, which makes no view without it.
    Go = engine::GameObject::Create(std::string(TAG), &hub->transform());
    GetOrCreateWebView();
}

WebViewClient::~WebViewClient() {
    // The host object outlives no client: nothing may call back into a client that is gone.
    StopOrientationWatch();
    // Needs view_ still set, since the handlers are removed from the view itself.
    UnregisterHandlers();
    // The view is a component of the host object and goes with it, so it is not destroyed
    // separately.
    if (Go) engine::Object::Destroy(Go);
}

// Returns the current view or makes one on the host object; the result is null when there is
// neither a view nor a host. After a release the next call builds a new view, which starts without
// handlers until RegisterHandlers runs.
engine::Ref<EmbeddedWebView> WebViewClient::GetOrCreateWebView() {
    if (view_) return view_;
    std::unique_lock lock(cacheLock);
    // Checked again under the lock, because another caller may have made the view since the first
    // test. The lock is not recursive and view_ is still empty here, so the two setting methods
    // called below must not call GetOrCreateWebView themselves.
    if (!view_ && Go) {
        ShowLog("Create Webview");
        BeforeWebviewCreateSetting();
        auto view = Go->AddComponent<EmbeddedWebView>();
        AfterWebviewCreateSetting(*view);
        // Assigned last, so view_ refers only to a view that has its settings applied.
        view_ = view;
    }
    return view_;
}

// These switches are static members of the view class rather than of one view, so they are set
// before AddComponent and are in place while the component is being made.
void WebViewClient::BeforeWebviewCreateSetting() {
    if (webviewSetting.IsFullScreen) EmbeddedWebView::SetFullScreenFlag(true);
    EmbeddedWebView::SetAllowInlinePlay(false);
    if (webviewSetting.IsAllowInlinePlay) EmbeddedWebView::SetAllowInlinePlay(true);
    EmbeddedWebView::SetAllowAutoPlay(webviewSetting.IsAutoPlay);
    ShowLog(platform::Format("SetAllowAutoPlay:{0}", webviewSetting.IsAutoPlay));
    EmbeddedWebView::SetPublicDnsEnabled(webviewSetting.OpenPdns);
}

void WebViewClient::AfterWebviewCreateSetting(EmbeddedWebView& view) {
    // The flag is shared by the whole class and was raised only for this creation, so it is
    // lowered again as soon as the component exists.
    EmbeddedWebView::SetFullScreenFlag(false);
    view.HideToolbar();
    if (webviewSetting.IsShowToolBar) {
        if (webviewSetting.IsFullScreen) {
            view.ShowToolbar();
            ShowLog("EmbeddedToolbar Show");
        } else {
            engine::Debug::LogError("Error,ToolBar Only Show in FullScreen Mode");
        }
    }
    // Placement has a fixed priority: full screen first, then the reference rectangle, then Frame.
    // Full screen sets no frame here, because AttachSettingOverride computes it at opening, when
    // the orientation is known.
    if (webviewSetting.IsFullScreen) {
        ShowLog("IsFullScreen true");
    } else if (webviewSetting.ReferenceRectTransform) {
        view.SetReferenceRectTransform(webviewSetting.ReferenceRectTransform);
        ShowLog("Set RectTransform To Webview");
    } else {
        const auto& frame = webviewSetting.Frame;
        // Only a rectangle with all four values at 0 is reported, and it is applied all the same.
        if (frame.x == 0 && frame.y == 0 && frame.width == 0 && frame.height == 0)
            engine::Debug::LogError(
                "Webview is not fullscreen mode ,but also not set ReferenceRectTransform and Frame,This will make the "
                "Webview invisible");
        view.SetFrame(frame);
        ShowLog("Set Frame To Webview,Frame:" + frame.ToString());
    }
    view.SetUseWideViewPort(webviewSetting.IsUseWideViewPort);
    view.SetShowSpinnerWhileLoading(webviewSetting.IsShowSpinnerWhileLoading);
    view.SetBackgroundColor(webviewSetting.BackGroundColor);
    // Joined without a separator, so the setting must bring its own leading space: " Game/1.0"
    // rather than "Game/1.0".
    if (webviewSetting.UserAgent) view.SetUserAgent(view.GetUserAgent() + *webviewSetting.UserAgent);
    view.SetCalloutEnabled(webviewSetting.IsCalloutEnabled);
}

// ---- placement ----

void WebViewClient::SetFullScreenFrame(bool landscape) {
    if (!view_) return;
    const auto width = static_cast<float>(GAMEWIDTH());
    const auto height = static_cast<float>(GAMEHEIGHT());
    // The stored width is the long side, so portrait swaps the two: with 1920 and 1080, landscape
    // gets 1920 by 1080 and portrait 1080 by 1920.
    view_->SetFrame(landscape ? engine::Rect(0, 0, width, height) : engine::Rect(0, 0, height, width));
}

// Turns the screen and sizes the frame to match. Everything other than LandscapeLeft counts as
// portrait, so callers must sort out None beforehand. RestoreScreenOrientation undoes the turn on
// release.
void WebViewClient::ForceOrientation(WebviewOrientation orientation) {
    const bool landscape = orientation == WebviewOrientation::LandscapeLeft;
    SetFullScreenFrame(landscape);
    engine::Screen::SetOrientation(landscape ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait);
    // Serves the log only; the orientation has been set either way. A LandscapeAuto game opening a
    // Portrait page logs true, and a LandscapeLeft page logs false.
    const bool needChange = IsLandscapeKind(GAME_ORIENTATION()) != landscape;
    ShowLog(platform::Format("NeedChangeOrientation: {0} from {1} to  {2}", needChange,
                             GameOrientationName(GAME_ORIENTATION()), WebviewOrientationName(orientation)));
}

// Prepares an existing view for one opening. Without an override only a full-screen view is
// touched: it is turned to the client's own orientation, or fitted to the current one when that is
// None. With an override, the orientation, DNS switch and toolbar come from the override, while
// IsFullScreen still comes from the client's settings.
void WebViewClient::AttachSettingOverride(const std::optional<OverrideWebviewSetting>& overrideWebview) {
    if (!view_) return;
    if (!overrideWebview) {
        if (!webviewSetting.IsFullScreen) return;
        if (webviewSetting.WebviewOrientation != WebviewOrientation::None) ForceOrientation(webviewSetting.WebviewOrientation);
        else SetFullScreenFrame(IsLandscape(engine::Screen::orientation()));
        return;
    }
    if (webviewSetting.IsFullScreen) {
        if (overrideWebview->WebviewOrientation != WebviewOrientation::None)
            ForceOrientation(overrideWebview->WebviewOrientation);
        else SetFullScreenFrame(IsLandscape(engine::Screen::orientation()));
    }
    EmbeddedWebView::SetPublicDnsEnabled(overrideWebview->OpenPdns);
    // Hidden first, so a toolbar left over from creation or an earlier opening does not stay when
    // this override wants none.
    view_->HideToolbar();
    if (webviewSetting.IsFullScreen) {
        if (overrideWebview->IsShowToolBar) {
            view_->ShowToolbar();
            ShowLog("EmbeddedToolbar Show ");
        }
    } else {
        ShowLog("Error,ToolBar Only Show in FullScreen Mode");
    }
}

// ---- opening ----

void WebViewClient::RememberOpenedOrigin(std::string_view url) { openedOrigin_ = OriginOf(url); }

// Loads without showing: a hidden view stays hidden until Show. Handlers and origin are set before
// the load starts, so the new page's events find their receivers and its messages are compared
// with the new origin.
void WebViewClient::Load(std::string_view url) {
    if (url.empty()) {
        engine::Debug::LogError("The url you want open with webview IsNullOrEmpty");
        return;
    }
    if (!GetOrCreateWebView()) return;
    RegisterHandlers();
    RememberOpenedOrigin(url);
    view_->Load(std::string(url));
}

void WebViewClient::LoadHTMLString(std::string_view htmlString, std::string_view baseUrl, bool /*skipBaseUrl*/) {
    if (htmlString.empty()) {
        engine::Debug::LogError("The htmlString you want open with webview IsNullOrEmpty");
        return;
    }
    if (!GetOrCreateWebView()) return;
    RegisterHandlers();
    // Messages from the markup are matched against the origin of baseUrl. If that is empty or not
    // an absolute URL with a host, the remembered origin is empty and OnMessage drops every
    // message.
    RememberOpenedOrigin(baseUrl);
    view_->LoadHTMLString(std::string(htmlString), std::string(baseUrl));
}

void WebViewClient::ShowOrCreateWebview(std::string_view url, const std::optional<OverrideWebviewSetting>& overrideWebview) {
    if (isShowing) {
        engine::Debug::LogWarning("Webview Is Already Open");
        return;
    }
    if (url.empty()) {
        engine::Debug::LogError("The url you want open with webview IsNullOrEmpty");
        return;
    }
    isShowing = true;
    if (!GetOrCreateWebView()) return;
    // Orientation and frame are settled before loading and showing, so the page does not appear in
    // the old placement first.
    AttachSettingOverride(overrideWebview);
    RegisterHandlers();
    RememberOpenedOrigin(url);
    view_->Load(std::string(url));
    // Read after any forced turn was requested. If the screen reports the new orientation only
    // later, the watch sees a difference from this value and refits the frame.
    currentOrientation = engine::Screen::orientation();
    StartOrientationWatch(true);
    view_->Show(overrideWebview ? overrideWebview->IsFade : webviewSetting.IsFade, platform::WebViewTransitionEdge::None,
                kTransitionSeconds);
}

void WebViewClient::Show(const std::optional<OverrideWebviewSetting>& overrideWebview) {
    const bool fade = overrideWebview ? overrideWebview->IsFade : webviewSetting.IsFade;
    if (isShowing) {
        // Hide leaves isShowing true, so a Show after Hide comes through here: it brings the view
        // back without applying the override's placement again or restarting the watch.
        if (view_) view_->Show(fade, platform::WebViewTransitionEdge::None, kTransitionSeconds);
        engine::Debug::LogWarning("Webview Is Already Open");
        return;
    }
    isShowing = true;
    AttachSettingOverride(overrideWebview);
    currentOrientation = engine::Screen::orientation();
    StartOrientationWatch(false);
    if (view_) view_->Show(fade, platform::WebViewTransitionEdge::None, kTransitionSeconds);
}

bool WebViewClient::Hide() {
    if (!view_) return false;
    view_->HideToolbar();
    return view_->Hide(false, platform::WebViewTransitionEdge::None, kTransitionSeconds);
}

void WebViewClient::Close() {
    if (!view_) ShowLog("Call Close API ,But Has Auto Release By ");
    else ReleaseWebview();
    // Runs in both cases, so a client whose view was already released through OnShouldClose also
    // ends up with a new view ready for the next opening.
    GetOrCreateWebView();
}

void WebViewClient::EvaluateJavaScript(std::string js, EvaluateCallback callback) {
    if (!view_) return;
    std::weak_ptr<const int> client = lifetime_;
    // The callback captures a raw this, so the expiry of lifetime_ has to be tested before the
    // client is used. The number lifetime_ points to is never read. Result code "0" is the only
    // one reported as IsOk.
    view_->EvaluateJavaScript(std::move(js), [this, client, page = view_, callback = std::move(callback)](
                                                  const platform::WebViewScriptResult& result) {
        // A completion after the client or the view went answers nobody.
        if (client.expired() || !page || !callback) return;
        callback(*this, JSEvaluateResult{result.resultCode == "0", result.resultCode, result.data});
    });
}

void WebViewClient::CleanCache() {
    if (view_) view_->CleanCache();
}

void WebViewClient::UpdateFrame() {
    if (!view_) {
        engine::Debug::LogWarning("Webview is null");
        return;
    }
    view_->UpdateFrame();
}

void WebViewClient::SetPauseUpdateFrame(bool isPause) {
    if (view_) view_->SetPauseUpdateFrame(isPause);
}

// Compares portrait with landscape only, not the exact side: LandscapeRight matches a
// LandscapeLeft game, and AutoRotation is judged by the current screen size.
bool WebViewClient::IsTheSameOrientatio(ScreenOrientation orientation, GameOrientation gameOrientation) const {
    if (IsLandscape(orientation)) return IsLandscapeKind(gameOrientation);
    return gameOrientation == GameOrientation::Portrait || gameOrientation == GameOrientation::PortraitAuto;
}

platform::Event<WebViewClient&, bool&>::Token WebViewClient::AddOnWebviewShouldClose(ShouldCloseDelegate handler) {
    if (!handler) return 0;
    // Each handler overwrites the shared answer, which is why the last one called decides. One
    // that throws does so before the assignment and leaves the earlier answer standing.
    return shouldClose_.Add([handler = std::move(handler)](WebViewClient& client, bool& answer) { answer = handler(client); });
}

bool WebViewClient::RemoveOnWebviewShouldClose(platform::Event<WebViewClient&, bool&>::Token token) {
    return shouldClose_.Remove(token);
}

// ---- orientation watch ----

void WebViewClient::StartOrientationWatch(bool fromShowOrCreate) {
    // Removes an earlier watch first, so a client has at most one polling component.
    StopOrientationWatch();
    if (!Go) return;
    auto watch = Go->AddComponent<OrientationWatch>();
    watch->tick = [this, fromShowOrCreate] { WatchTick(fromShowOrCreate); };
    _screenDisposable = watch;
}

void WebViewClient::StopOrientationWatch() {
    if (auto watch = _screenDisposable.As<OrientationWatch>()) {
        // Cleared before Destroy, because a destroyed component may still get a step before it is
        // gone, and the tick holds a raw pointer to this client.
        watch->tick = nullptr;
        engine::Object::Destroy(watch);
    }
    _screenDisposable = nullptr;
}

void WebViewClient::WatchTick(bool fromShowOrCreate) {
    const ScreenOrientation now = engine::Screen::orientation();
    if (now != currentOrientation) {
        ShowLog(platform::Format(" currentOrientation:{0} newOrientation:{1}", engine::ScreenOrientationName(currentOrientation),
                                 engine::ScreenOrientationName(now)));
        // Updated before the event is raised, so one turn is reported once, not on every tick.
        currentOrientation = now;
        OnOrientationChangedEvent.RaiseEach(LogHandlerFailure, *this, now);
        _hasChangedOrientation = true;
    }
    // The flag stays set until ReleaseWebview, so after the first turn every later tick refits the
    // frame, even when the orientation did not change again.
    if (_hasChangedOrientation) {
        ShowLog(fromShowOrCreate ? "Detect has Change Orientation Execute UpdateFrame"
                                 : "Detect has Changed Orientation Execute UpdateFrame");
        UpdateFrame();
    }
}

void WebViewClient::RestoreScreenOrientation() const {
    // Only full-screen openings force an orientation, so a framed view has nothing to give back.
    if (!webviewSetting.IsFullScreen) return;
    switch (GAME_ORIENTATION()) {
        case GameOrientation::Portrait: engine::Screen::SetOrientation(ScreenOrientation::Portrait); break;
        case GameOrientation::PortraitAuto:
            // The fixed side comes first to turn the screen back to the game's kind; AutoRotation
            // then returns control to the device. LandscapeAuto below does the same with
            // LandscapeLeft.
            engine::Screen::SetOrientation(ScreenOrientation::Portrait);
            engine::Screen::SetOrientation(ScreenOrientation::AutoRotation);
            break;
        case GameOrientation::LandscapeLeft: engine::Screen::SetOrientation(ScreenOrientation::LandscapeLeft); break;
        case GameOrientation::LandscapeAuto:
            engine::Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
            engine::Screen::SetOrientation(ScreenOrientation::AutoRotation);
            break;
    }
}

// ---- the view's events ----

void WebViewClient::RegisterHandlers() {
    // Removing first keeps each handler registered once when several pages are loaded into the
    // same view; otherwise each event would reach subscribers several times.
    UnregisterHandlers();
    if (!view_) return;
    view_->OnPageErrorReceived.Add(this, &WebViewClient::OnLoadError);
    view_->OnPageFinished.Add(this, &WebViewClient::OnLoadFinished);
    view_->OnShouldClose.Add(this, &WebViewClient::OnShouldClose);
    view_->OnMessageReceived.Add(this, &WebViewClient::OnMessage);
}

void WebViewClient::UnregisterHandlers() {
    if (!view_) return;
    view_->OnPageErrorReceived.Remove(this, &WebViewClient::OnLoadError);
    view_->OnPageFinished.Remove(this, &WebViewClient::OnLoadFinished);
    view_->OnShouldClose.Remove(this, &WebViewClient::OnShouldClose);
    view_->OnMessageReceived.Remove(this, &WebViewClient::OnMessage);
}

void WebViewClient::OnLoadError(EmbeddedWebView& /*view*/, int code, const std::string& text, const std::string& payload) {
    // The payload goes to the log only; subscribers receive the code and the text.
    engine::Debug::LogError(platform::Format("{0} OnPageErrorReceived code:{1} text:{2} payload:{3}", TAG, code,
                                             platform::QuotedInput(text), platform::QuotedInput(payload)));
    OnPageLoadError.RaiseEach(LogHandlerFailure, *this, code, text);
}

void WebViewClient::OnLoadFinished(EmbeddedWebView& /*view*/, int status, const std::string& url) {
    OnPageLoadFinish.RaiseEach(LogHandlerFailure, *this, status, url);
}

void WebViewClient::OnShouldClose(EmbeddedWebView& /*view*/, bool& answer) {
    if (shouldClose_.HasHandlers()) {
        // Starts as true, so the view closes unless a subscriber's answer says otherwise. With
        // answers false and then true the final value is true and the view is released.
        bool flag = true;
        shouldClose_.RaiseEach(LogHandlerFailure, *this, flag);
        ShowLog(platform::Format("External OnWebviewShouldClose callback override flag {0}", flag));
        if (!flag) {
            answer = false;
            return;
        }
    }
    ReleaseWebview();
    answer = true;
}

void WebViewClient::OnMessage(EmbeddedWebView& /*view*/, const platform::WebViewMessage& message) {
    const std::string path = platform::QuotedInput(message.Path);
    // A page the player navigated to on another site speaks for nobody here.
    if (openedOrigin_.empty() || OriginOf(message.PageUrl) != openedOrigin_) {
        ShowLog("Webview message from another page dropped, message.Path:" + path);
        return;
    }
    JSMessage js{message.RawMessage, message.Scheme, message.Path, message.Args};
    if (const auto promoted = js.Args.find("promote_custom_data"); promoted != js.Args.end()) {
        try {
            // The decrypted text goes into "data", replacing an argument of that name, while the
            // encrypted one stays in Args. If decryption throws, Args is left as received and the
            // message is still delivered.
            js.Args["data"] = CoreKit::Util::CryptUtil::DecryptAESBase64URL(promoted->second, Settings().promoteCustomDataKey);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("Webview promote_custom_data decrypt failed: ") + e.what());
        }
    }
    ShowLog("Webview 收到来自JS的消息 message.Path:" + path + " message.Scheme:" + platform::QuotedInput(message.Scheme));
    OnJSMessageReceived.RaiseEach(LogHandlerFailure, *this, js);
}

// Ends an opening and leaves the client without a view. Handlers are removed while view_ is still
// set, since UnregisterHandlers does nothing without it. Clearing view_ lets GetOrCreateWebView
// make a new one, and clearing isShowing lets ShowOrCreateWebview open again.
void WebViewClient::ReleaseWebview() {
    ShowLog(platform::Format("ReleaseWebview start, webview is null:{0}", !view_));
    UnregisterHandlers();
    RestoreScreenOrientation();
    StopOrientationWatch();
    if (view_) engine::Object::Destroy(view_);
    isShowing = false;
    view_ = nullptr;
    _hasChangedOrientation = false;
    ShowLog("ReleaseWebview end");
}

}  // namespace Tandelle::Services::Core
