// The accounts site's pages in the embedded web view: binding a phone or an e-mail address, and
// deleting the account. The session goes to the page as its cookie, only on the accounts site over
// https; the page answers by web view messages.

#include "corekit/Utils/CommonUtils/CryptUtil.h"
#include "json/Json.h"
#include "net/Uri.h"
#include "services/accounts/Features/Accounts/AccountSdk.h"
#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Accounts {
namespace {

using Core::Libs::LogHelper;
using Core::WebViewClient;
using CoreKit::Util::CryptUtil;

constexpr const char* kClientName = "Tandelle.Services.Core.WebViewClient";

// `text` inside a double-quoted script string.
std::string ScriptString(std::string_view text) {
    std::string out;
    static const char* const hex = "0123456789abcdef";
    // The byte must be unsigned: as a signed char, a UTF-8 byte would be negative, pass the c <
    // 0x20 test and index the hex table below zero.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '\'' || c == '<' || c == '>' || c == '&' || c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Path and query are dropped, so any page of one site gives the same text. A URL that does not
// parse gives an empty string instead of an exception.
std::string Origin(std::string_view url) {
    try {
        const platform::Uri uri(url);
        return uri.Scheme() + "://" + uri.Host();
    } catch (const std::exception&) {
        return {};
    }
}

// The page shown is on the accounts site, reached over https.
bool OnAccountsSite(const WebViewClient& web, const std::string& siteOrigin) {
    const auto view = web.GetWebView();
    // rfind with position 0 is a prefix test. It also rejects the empty origin of an unparsable
    // site URL, which would otherwise equal the empty origin of an unparsable page URL.
    if (!view || siteOrigin.rfind("https://", 0) != 0) return false;
    return Origin(view->Url()) == siteOrigin;
}

// The page is checked at each call, since the view may have moved elsewhere after the opening. The
// script sets the cookie at once when the document has a body, else on the window's load event.
void RunCookieScript(WebViewClient& web, const std::string& token, const std::string& siteOrigin) {
    if (!OnAccountsSite(web, siteOrigin)) return;
    // Returns nothing: the session must not come back in the script's result.
    const std::string js = "(function(){var set=function(){document.cookie=\"session=" + ScriptString(token) +
                           "; path=/\";};if(document&&document.body){set();}else{window.addEventListener(\"load\",set);}})();void 0;";
    web.EvaluateJavaScript(js, [](WebViewClient&, const WebViewClient::JSEvaluateResult& result) {
        if (result.IsOk) LogHelper::Instance().Log("执行 JS 成功 " + result.ResultCode);
        else LogHelper::Instance().Log("执行 JS 失败");
    });
}

// Missing data and data that does not decode both give an empty string, so callers cannot tell the
// two apart. The URL-safe alphabet is turned into plain Base64 before decoding.
std::string DecodedData(const WebViewClient::JSMessage& message) {
    const auto found = message.Args.find("data");
    if (found == message.Args.end()) return {};
    return CryptUtil::DecodeBase64(CryptUtil::ConvertBase64URL2Base64(found->second)).value_or("");
}

bool IsTestEndpoint(const Core::TandelleServiceCore& core, const std::string& testDomain) {
    if (!core.Client || !core.Client->Client || testDomain.empty()) return false;
    const auto http = core.Client->Client->AsHttpClient();
    if (!http || !http->BaseAddress()) return false;
    const std::string& host = http->BaseAddress()->Host();
    // The added dot demands a whole label: for the domain t.z, the hosts t.z and a.t.z match, but
    // at.z does not.
    return host == testDomain || (host.size() > testDomain.size() && host.ends_with("." + testDomain));
}

// One opening of a page: its state and handlers.
struct Opening {
    // The outcome code given to the bind events: "2" until the page reports, "0" after a success,
    // "1" after a failure.
    std::string state = "2";
    // Stays "Cancel" when the player closes a bind page before it reported an outcome.
    std::string resultData = "Cancel";
    // Taken once at opening and used for each cookie written during it.
    std::string token;
    std::string siteOrigin;
    // The three registrations are kept here so that the close handler can take all of them back,
    // its own included.
    platform::Event<WebViewClient&, int, const std::string&>::Token loaded = 0;
    platform::Event<WebViewClient&, const WebViewClient::JSMessage&>::Token message = 0;
    platform::Event<WebViewClient&, bool&>::Token close = 0;
};

}  // namespace

std::string AccountSdk::GetLogOffURL() { return Settings().AccountsSiteUrl + "/logoff-account"; }

// The path ends in distroId= because OpenAccountPage appends the distro id to it.
void AccountSdk::BindPhone() { OpenAccountPage("/loading?redirectTo=/bind-phone?distroId=", true, false); }
void AccountSdk::BindEmail() { OpenAccountPage("/loading?redirectTo=/bind-email?distroId=", true, true); }
void AccountSdk::LogOff() { OpenAccountPage("/loading?redirectTo=/new-logoff-account?distroId=", false, false); }

// Prepares an Opening, registers the three web view handlers and only then shows the page, so no
// early load or message is missed. The outcome arrives later through SdkEvents for a bind page, or
// as a Logout for the log-off page.
void AccountSdk::OpenAccountPage(const std::string& redirect, bool bindPage, bool email) {
    const auto settings = Settings();
    const std::string base = IsTestEndpoint(*core_, settings.TestDomain) ? settings.TestAccountsSiteUrl : settings.AccountsSiteUrl;
    const auto web = core_->WebViewClient;
    if (!web) throw std::logic_error("AccountSdk: the front has no web view client");
    auto opening = std::make_shared<Opening>();
    opening->token = core_->Context->Token();
    opening->siteOrigin = Origin(base);

    if (!bindPage && web->isShowing) {
        // The log-off page does not open over another page, so its handlers would only act on that one.
        LogHelper::Instance().LogWarning("LogOff: the web view is already open");
        return;
    }

    const std::string kind = email ? "email" : "phone";
    // Only the close handler owns the opening once this method returns. The load and message
    // handlers hold it weakly, so they do nothing after the close handler is gone.
    const std::weak_ptr<Opening> weak = opening;
    auto onMessage = [weak, bindPage, email, kind](WebViewClient& client, const WebViewClient::JSMessage& message) {
        const auto self = weak.lock();
        if (!self) return;
        LogHelper::Instance().Log(std::string("webview message received WebViewClient") + kClientName + ", message: " + message.Path);
        // Messages are obeyed only while the accounts site is shown, as they can log the player
        // out or change the stored phone or address.
        if (!OnAccountsSite(client, self->siteOrigin)) return;
        if (message.Path == "refresh-token") {
            LogHelper::Instance().Log("received refresh-token message, login again");
            RunCookieScript(client, self->token, self->siteOrigin);
            return;
        }
        // The log-off page has one message of its own; bind messages sent from it are ignored.
        if (!bindPage) {
            if (message.Path == "logoff-finished") {
                LogHelper::Instance().Log("received logoff-finished message, logout");
                if (const auto manager = AccountStateManager::Instance.load()) manager->Logout();
            }
            return;
        }
        if (message.Path != "send-message") return;
        const auto action = message.Args.find("action-name");
        if (action == message.Args.end()) return;
        // With kind "email" the expected action is bind-email-success, so a phone page's answer
        // does not match on an e-mail page.
        if (action->second == "bind-" + kind + "-success") {
            // Marks the outcome as told, so that the close handler does not raise the bind event a
            // second time.
            self->state = "0";
            const std::string data = DecodedData(message);
            // The data holds the phone number or address: not logged.
            LogHelper::Instance().Log(email ? "received bind-email-succes message, Invoke OnBindEmail"
                                            : "received bind-phone-succes message, Invoke OnBindPhone");
            const auto manager = AccountStateManager::Instance.load();
            if (!data.empty() && manager) {
                try {
                    const platform::JsonValue document = platform::ParseJsonDocument(data);
                    // Caught just below as a JsonError: other JSON, such as an array, is logged
                    // and leaves the user record as it was.
                    if (!document.is_object()) throw platform::JsonError("the bind data is not an object");
                    const auto member = document.find(kind);
                    if (member != document.end() && member->is_string()) {
                        // The member is named like the kind: on a phone page, {"phone":"1"} sets
                        // User.Phone to "1".
                        auto& field = email ? manager->State->User.Email : manager->State->User.Phone;
                        field = member->template get<std::string>();
                    }
                } catch (const platform::JsonError& e) {
                    LogHelper::Instance().LogError(std::string("JSON 格式错误: ") + e.what());
                } catch (const std::exception& e) {
                    LogHelper::Instance().LogError(std::string("发生错误: ") + e.what());
                }
            }
            self->resultData = data;
            // Raised even when the data was empty or did not parse, because the page has already
            // reported the success; listeners get the decoded text as it came.
            if (email) SdkEvents::BindEmail("0", data);
            else SdkEvents::BindPhone("0", data);
        } else if (action->second == "bind-" + kind + "-failure") {
            // No event is raised yet. The page stays open, so the player may try again, and the
            // close handler reports the failure if it still stands.
            self->state = "1";
            self->resultData = DecodedData(message);
            LogHelper::Instance().Log("received bind-" + kind + "-failure message");
        }
    };

    opening->loaded = web->OnPageLoadFinish.Add([weak, bindPage](WebViewClient& client, int status, const std::string& url) {
        const auto self = weak.lock();
        if (!self) return;
        // The log-off page keeps its handler, so each further load writes the cookie again.
        if (bindPage) client.OnPageLoadFinish.Remove(self->loaded);  // once
        LogHelper::Instance().Log(std::string(bindPage ? "webview load finish WebViewClient" : "webview loaq finish WebViewClient") +
                                  kClientName + " ,statusCode:" + std::to_string(status) + " url:" + url);
        RunCookieScript(client, self->token, self->siteOrigin);
    });
    opening->message = web->OnJSMessageReceived.Add(onMessage);
    // The handlers end with the page; a bind page answers its outcome when nothing was said yet.
    opening->close = web->AddOnWebviewShouldClose([opening, bindPage, email](WebViewClient& client) {
        // A page closed without an answer reports "2" with "Cancel", a failed one "1" with the
        // page's data. The log-off page reports nothing.
        if (bindPage && opening->state != "0") {
            if (email) SdkEvents::BindEmail(opening->state, opening->resultData);
            else SdkEvents::BindPhone(opening->state, opening->resultData);
        }
        // The web view client outlives this page, so handlers left behind would also act on the
        // next opening.
        client.OnJSMessageReceived.Remove(opening->message);
        client.OnPageLoadFinish.Remove(opening->loaded);
        client.RemoveOnWebviewShouldClose(opening->close);
        return true;
    });

    Core::OverrideWebviewSetting setting;
    setting.WebviewOrientation = Core::WebviewOrientation::Portrait;
    setting.OpenPdns = core_->GameConfig ? core_->GameConfig->Distro.BuildConfig.usePDns : false;
    setting.IsFade = true;
    setting.IsShowToolBar = true;
    // For the distro id 7, BindPhone loads the base followed by
    // /loading?redirectTo=/bind-phone?distroId=7.
    web->ShowOrCreateWebview(base + redirect + core_->Context->DistroId(), setting);
}

}  // namespace Tandelle::Services::Accounts
