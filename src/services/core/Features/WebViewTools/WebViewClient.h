#pragma once

// The SDK's one embedded web view: made hidden at construction on a host object "WebviewProxy"
// under the agent hub, opened on a URL with per-opening overrides, kept in the right orientation
// and frame while shown, and released when the page may close. Page messages reach subscribers
// only while the page is on the origin the client itself opened. Main thread only, except the
// should-close subscription.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Rect.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "task/Event.h"
#include "webview/EmbeddedWebView.h"

namespace Tandelle::Services::Core {

enum class GameOrientation : std::int32_t { Portrait = 0, PortraitAuto = 1, LandscapeLeft = 2, LandscapeAuto = 3 };

enum class WebviewOrientation : std::int32_t { None = 0, Portrait = 1, LandscapeLeft = 2 };

const char* GameOrientationName(GameOrientation orientation);
const char* WebviewOrientationName(WebviewOrientation orientation);

// The settings a client is made with.
struct WebviewSetting {
    bool OpenPdns = true;
    bool IsFullScreen = true;
    bool IsShowToolBar = true;  // full screen only
    engine::Rect Frame;         // used when neither full screen nor a reference rectangle
    Core::WebviewOrientation WebviewOrientation = Core::WebviewOrientation::None;
    engine::Ref<engine::Transform> ReferenceRectTransform;
    bool IsAllowInlinePlay = false;
    bool IsAutoPlay = false;
    bool IsUseWideViewPort = false;
    bool IsShowSpinnerWhileLoading = true;
    engine::Color BackGroundColor = engine::Color(1, 1, 1, 1);
    bool IsCalloutEnabled = true;
    bool IsFade = false;
    // Appended to the view's own user agent.
    std::optional<std::string> UserAgent;
};

// Settings of one opening.
struct OverrideWebviewSetting {
    bool OpenPdns = true;
    Core::WebviewOrientation WebviewOrientation = Core::WebviewOrientation::None;
    bool IsFade = false;
    bool IsShowToolBar = true;
};

// Deployment settings of the web view client.
struct WebViewClientSettings {
    // AES-128 key text of the "promote_custom_data" argument; the pages encrypt with the same key.
    std::string promoteCustomDataKey = "Rg4TzQm8LwXe1bNa";
};

class WebViewClient {
public:
    static constexpr std::string_view Version = "1.0.1";
    static constexpr std::string_view TAG = "WebviewProxy";

    struct JSMessage {
        std::string RawMessage;
        std::string Scheme;
        std::string Path;
        std::map<std::string, std::string> Args;
    };
    struct JSEvaluateResult {
        bool IsOk = false;
        std::string ResultCode;
        std::string Extra;
    };
    // true: the view may close.
    using ShouldCloseDelegate = std::function<bool(WebViewClient&)>;
    using EvaluateCallback = std::function<void(WebViewClient&, const JSEvaluateResult&)>;

    // Makes the host object under the agent hub's object and the (hidden) view at once.
    explicit WebViewClient(WebviewSetting webviewSetting);
    ~WebViewClient();
    WebViewClient(const WebViewClient&) = delete;
    WebViewClient& operator=(const WebViewClient&) = delete;

    static WebViewClientSettings Settings();
    static void SetSettings(WebViewClientSettings settings);

    // The game's orientation kind and the screen's long (width) and short (height) sides.
    static void SetGameOrientationAndSize(GameOrientation gameOrientation, int width, int height);
    static GameOrientation GAME_ORIENTATION();
    static int GAMEWIDTH();
    static int GAMEHEIGHT();
    // Landscape left or right; for auto-rotation, whether the screen is wider than high.
    static bool IsLandscape(engine::ScreenOrientation orientation);
    // The view's own log level (99, off, when !isOpen) and the "WebviewProxy" log switch.
    static void SetWebviewLogState(bool isOpen, int level);
    // The major version in "Chrome/<n>", 0 without one.
    static int GetChromeBigVersionByUA(std::string_view userAgent);
    // "a.b.c.d" of "Chrome/a.b.c.d", "" without one.
    static std::string GetChromeVersionByUA(std::string_view userAgent);
    static void ClearCookies();

    engine::Ref<platform::EmbeddedWebView> GetOrCreateWebView();
    engine::Ref<platform::EmbeddedWebView> GetWebView() const { return view_; }
    void Load(std::string_view url);
    // `skipBaseUrl` is accepted and not used.
    void LoadHTMLString(std::string_view htmlString, std::string_view baseUrl, bool skipBaseUrl);
    void Show(const std::optional<OverrideWebviewSetting>& overrideWebview);
    void ShowOrCreateWebview(std::string_view url, const std::optional<OverrideWebviewSetting>& overrideWebview);
    // Hides toolbar and view; the client stays open.
    bool Hide();
    // Releases the view (if any) and makes a fresh hidden one.
    void Close();
    void EvaluateJavaScript(std::string js, EvaluateCallback callback);
    void CleanCache();
    void UpdateFrame();
    void SetPauseUpdateFrame(bool isPause);
    bool IsTheSameOrientatio(engine::ScreenOrientation orientation, GameOrientation gameOrientation) const;

    // Safe from any thread. The answer of the last subscriber called counts.
    platform::Event<WebViewClient&, bool&>::Token AddOnWebviewShouldClose(ShouldCloseDelegate handler);
    bool RemoveOnWebviewShouldClose(platform::Event<WebViewClient&, bool&>::Token token);

    // Subscribers are called in the order subscribed; one that throws is logged.
    platform::Event<WebViewClient&, int, const std::string&> OnPageLoadError;   // code, text
    platform::Event<WebViewClient&, int, const std::string&> OnPageLoadFinish;  // status, URL
    platform::Event<WebViewClient&, engine::ScreenOrientation> OnOrientationChangedEvent;
    platform::Event<WebViewClient&, const JSMessage&> OnJSMessageReceived;

    engine::Ref<engine::GameObject> Go;
    const WebviewSetting webviewSetting;
    bool isShowing = false;

private:
    void BeforeWebviewCreateSetting();
    void AfterWebviewCreateSetting(platform::EmbeddedWebView& view);
    void AttachSettingOverride(const std::optional<OverrideWebviewSetting>& overrideWebview);
    void ForceOrientation(Core::WebviewOrientation orientation);
    void SetFullScreenFrame(bool landscape);
    void RegisterHandlers();
    void UnregisterHandlers();
    void StartOrientationWatch(bool fromShowOrCreate);
    void StopOrientationWatch();
    void WatchTick(bool fromShowOrCreate);
    void RestoreScreenOrientation() const;
    void ReleaseWebview();
    void RememberOpenedOrigin(std::string_view url);

    void OnLoadError(platform::EmbeddedWebView& view, int code, const std::string& text, const std::string& payload);
    void OnLoadFinished(platform::EmbeddedWebView& view, int status, const std::string& url);
    void OnShouldClose(platform::EmbeddedWebView& view, bool& answer);
    void OnMessage(platform::EmbeddedWebView& view, const platform::WebViewMessage& message);

    std::shared_mutex cacheLock;
    engine::Ref<platform::EmbeddedWebView> view_;
    engine::Ref<engine::Component> _screenDisposable;
    engine::ScreenOrientation currentOrientation = engine::ScreenOrientation::LandscapeLeft;
    bool _hasChangedOrientation = false;
    // Origin (scheme://host:port) of the page the client opened; messages from others are dropped.
    std::string openedOrigin_;
    platform::Event<WebViewClient&, bool&> shouldClose_;
    // Completions held by the view check it: the view may outlive the client until its frame ends.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace Tandelle::Services::Core
