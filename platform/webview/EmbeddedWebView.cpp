/*
 * Records what a host asks of the view and lets a caller act as the page. Requests append to
 * lists, and the latest load supplies the URL that FinishLoad reports. Scripts wait in a queue
 * until AnswerScript takes the oldest. Page events go out through RaiseEach with LogFailure as the
 * error sink. The process-wide switches live in one shared object, copied into a view at Awake
 * and, for public DNS, into each load.
 */
#include "webview/EmbeddedWebView.h"

#include <utility>

#include "engine/Debug.h"
#include "engine/Object.h"

namespace platform {

namespace {

// One set for the whole process. Public DNS is the only switch that starts on.
struct SharedSwitches {
    bool fullScreen = false;
    bool inlinePlay = false;
    bool autoPlay = false;
    bool publicDns = true;
    int cookieClears = 0;
    int logLevel = 0;
};

// The function-local static is built on first use, so the static setters work before any view
// exists.
SharedSwitches& Shared() {
    static SharedSwitches switches;
    return switches;
}

// A handler that throws is logged; the others still hear the event.
void LogFailure(std::exception_ptr error) { engine::Debug::LogException(std::move(error)); }

// Returns 0 to 15 for a hex digit of either case and -1 otherwise, so callers test for >= 0 before
// using it.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%41" -> "A", "+" -> " "; a broken escape stays as it is.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // Both the escape test and this one read the original text, so "%2B" yields a literal
            // "+" that is not turned into a space.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, "A". The extra i += 2 skips the two digits. A
            // cut-off "%4" fails the length test and is copied as it stands.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

WebViewMessage WebViewMessage::Parse(std::string rawMessage, std::string pageUrl) {
    WebViewMessage message;
    std::string_view rest = rawMessage;
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        message.Scheme = std::string(rest.substr(0, scheme));
        rest.remove_prefix(scheme + 3);
    }
    const auto query = rest.find('?');
    // Without a "?" the position is npos, and substr then takes the whole rest as the path.
    message.Path = PercentDecode(rest.substr(0, query));
    if (query != std::string_view::npos) {
        std::string_view args = rest.substr(query + 1);
        while (!args.empty()) {
            const auto amp = args.find('&');
            const std::string_view pair = args.substr(0, amp);
            if (!pair.empty()) {
                const auto eq = pair.find('=');
                // A repeated name keeps its last value: "a=1&a=2" leaves a = "2". Empty pairs, as
                // in "a=1&&b=2", are skipped above.
                message.Args[PercentDecode(pair.substr(0, eq))] =
                    eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
            }
            if (amp == std::string_view::npos) break;
            args.remove_prefix(amp + 1);
        }
    }
    // Moved only now, because rest and the views cut from it point into rawMessage.
    message.RawMessage = std::move(rawMessage);
    message.PageUrl = std::move(pageUrl);
    return message;
}

void EmbeddedWebView::SetFullScreenFlag(bool on) { Shared().fullScreen = on; }
bool EmbeddedWebView::FullScreenFlag() { return Shared().fullScreen; }
void EmbeddedWebView::SetAllowInlinePlay(bool allowed) { Shared().inlinePlay = allowed; }
bool EmbeddedWebView::AllowInlinePlay() { return Shared().inlinePlay; }
void EmbeddedWebView::SetAllowAutoPlay(bool allowed) { Shared().autoPlay = allowed; }
bool EmbeddedWebView::AllowAutoPlay() { return Shared().autoPlay; }
void EmbeddedWebView::SetPublicDnsEnabled(bool on) { Shared().publicDns = on; }
bool EmbeddedWebView::PublicDnsEnabled() { return Shared().publicDns; }
void EmbeddedWebView::ClearCookies() { ++Shared().cookieClears; }
int EmbeddedWebView::CookieClears() { return Shared().cookieClears; }
void EmbeddedWebView::SetLogLevel(int level) { Shared().logLevel = level; }
int EmbeddedWebView::LogLevel() { return Shared().logLevel; }

void EmbeddedWebView::Awake() {
    const auto& shared = Shared();
    // A copy, in the field order of Switches; later switch changes do not reach this view.
    createdWith_ = {shared.fullScreen, shared.inlinePlay, shared.autoPlay, shared.publicDns};
}

void EmbeddedWebView::UpdateFrame() {
    if (!framePaused_) ++frameUpdates_;
}

void EmbeddedWebView::Load(std::string url) { loads_.push_back({std::move(url), {}, Shared().publicDns}); }

void EmbeddedWebView::LoadHTMLString(std::string html, std::string baseUrl) {
    // The record holds the URL first, so the two arguments swap places here. Url() then reports
    // the base URL.
    loads_.push_back({std::move(baseUrl), std::move(html), Shared().publicDns});
}

bool EmbeddedWebView::Show(bool fade, WebViewTransitionEdge edge, float duration) {
    transitions_.push_back({true, fade, edge, duration});
    visible_ = true;
    return true;
}

bool EmbeddedWebView::Hide(bool fade, WebViewTransitionEdge edge, float duration) {
    transitions_.push_back({false, fade, edge, duration});
    visible_ = false;
    return true;
}

void EmbeddedWebView::EvaluateJavaScript(std::string code, ScriptCompletion completion) {
    scripts_.push_back({std::move(code), std::move(completion)});
}

std::vector<std::string> EmbeddedWebView::PendingScripts() const {
    std::vector<std::string> codes;
    for (const auto& script : scripts_) codes.push_back(script.code);
    return codes;
}

void EmbeddedWebView::FinishLoad(int statusCode) {
    // A local copy keeps the URL the same for all handlers, even if one of them starts another
    // load. It is empty when nothing was loaded.
    const std::string url = Url();
    OnPageFinished.RaiseEach(LogFailure, *this, statusCode, url);
}

void EmbeddedWebView::FailLoad(int errorCode, std::string errorText, std::string payload) {
    OnPageErrorReceived.RaiseEach(LogFailure, *this, errorCode, errorText, payload);
}

bool EmbeddedWebView::AnswerScript(std::string resultCode, std::string data) {
    if (scripts_.empty()) return false;
    // Taken off the queue before the completion runs, so a completion may queue or answer further
    // scripts without meeting its own entry again.
    PendingScript script = std::move(scripts_.front());
    scripts_.pop_front();
    if (script.completion) script.completion({std::move(resultCode), std::move(data)});
    return true;
}

void EmbeddedWebView::PostMessage(std::string pageUrl, std::string rawMessage) {
    const WebViewMessage message = WebViewMessage::Parse(std::move(rawMessage), std::move(pageUrl));
    OnMessageReceived.RaiseEach(LogFailure, *this, message);
}

bool EmbeddedWebView::RequestClose() {
    // Starts as true, so a view without handlers closes.
    bool close = true;
    // A handler may destroy the view during the raise. The Ref then turns null, which prevents a
    // second Destroy, and the answer comes from a local instead of a member.
    const engine::Ref<EmbeddedWebView> self(this);
    OnShouldClose.RaiseEach(LogFailure, *this, close);
    if (close && self) engine::Object::Destroy(this);
    return close;
}

}  // namespace platform
