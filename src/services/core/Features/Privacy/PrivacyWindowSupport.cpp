/*
 * Gives the privacy windows their shared steps: cloning a template, showing the clone, and turning
 * the stored document into agreement links that can be opened or fetched. The document, the web
 * view client and the HTTP client are asked of the one PrivacyViewManager at each call, so a
 * client set there later is picked up by the next call. A template, document or client that is not
 * there shows up as an empty or false result.
 */
#include "services/core/Features/Privacy/PrivacyWindowSupport.h"

#include "engine/Debug.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "net/HttpClient.h"
#include "net/HttpContent.h"
#include "net/HttpRequestMessage.h"
#include "net/HttpResponseMessage.h"
#include "services/core/Features/Privacy/PrivacyJson.h"
#include "services/core/Features/Privacy/PrivacyViewManager.h"
#include "services/core/Features/WebViewTools/WebViewClient.h"

namespace Tandelle::Privacy::detail {

engine::Ref<engine::GameObject> InstantiateHidden(engine::Ref<engine::GameObject>& cachedTemplate,
                                                  std::string_view path, const std::string& missingMessage) {
    // The caller holds the cached reference, so a later call skips the load; a failed load leaves
    // it empty and the next call tries again.
    if (!cachedTemplate) cachedTemplate = engine::Resources::Load(path);
    if (!cachedTemplate) {
        engine::Debug::LogError(missingMessage);
        return {};
    }
    auto copy = engine::Object::Instantiate(cachedTemplate);
    if (copy) copy->SetActive(false);
    return copy;
}

void ShowWindow(engine::Component& window, const engine::Ref<platform::Canvas>& canvas, engine::Transform* parent,
                int sortingOrder) {
    if (parent) window.transform().SetParent(parent, false);
    if (canvas) canvas->SetSortingOrder(sortingOrder);
    // Activation comes last, so the window already has its parent and sorting order when it
    // becomes active.
    window.gameObject().SetActive(true);
}

std::optional<std::vector<AgreementLink>> DocumentAgreements() {
    const auto document = PrivacyViewManager::Instance()->GetAssetJObject();
    if (!document) return std::nullopt;
    const auto it = document->find("agreements");
    if (it == document->end() || !it->is_array()) return std::nullopt;
    // An empty array gives an empty list, which callers can tell from nullopt. Entries that are
    // not objects are dropped: [{"name":"A"}, 5] yields one link.
    std::vector<AgreementLink> agreements;
    for (const auto& item : *it) {
        if (!item.is_object()) continue;
        AgreementLink link;
        link.name = MemberText(item, "name");
        link.url = MemberText(item, "url");
        // A flag that is present but cannot be read as a bool counts as not authorized.
        if (const auto a = item.find("isAuthorized"); a != item.end()) link.isAuthorized = ReadBool(*a).value_or(false);
        agreements.push_back(std::move(link));
    }
    return agreements;
}

bool OpenAgreementPage(const std::string& url, bool openPdns) {
    if (!IsOpenableLink(url)) return false;
    const auto web = PrivacyViewManager::Instance()->GetWebviewClient();
    if (!web) {
        engine::Debug::LogError("隐私 未设置WebViewClient,无法打开链接");
        return false;
    }
    Services::Core::OverrideWebviewSetting setting;
    setting.OpenPdns = openPdns;
    setting.IsShowToolBar = true;
    setting.WebviewOrientation = Services::Core::WebviewOrientation::Portrait;
    setting.IsFade = false;
    web->ShowOrCreateWebview(url, setting);
    return true;
}

// The address is taken by value so that the coroutine owns it across its suspensions.
platform::Task<std::optional<std::string>> FetchPageText(std::string url) {
    try {
        const auto shared = PrivacyViewManager::Instance()->AgreementHttpClient();
        if (!shared) co_return std::nullopt;
        auto client = std::make_shared<platform::HttpClient>(shared->Handler());
        auto request = std::make_shared<platform::HttpRequestMessage>("GET", url);
        platform::Task<std::shared_ptr<platform::HttpResponseMessage>> send = client->SendAsync(request);
        const std::shared_ptr<platform::HttpResponseMessage> response = co_await send;
        if (!response || response->StatusCode() != 200 || !response->Content()) co_return std::nullopt;
        platform::Task<std::string> read = response->Content()->ReadAsStringAsync();
        std::string body = co_await read;
        co_return body;
    } catch (const std::exception& e) {
        // A failed send or read ends here and falls through to nullopt, so the awaiting caller
        // sees the same result as for a 404.
        engine::Debug::LogError(std::string("隐私 GetHTMLString 失败:") + e.what());
    }
    co_return std::nullopt;
}

}  // namespace Tandelle::Privacy::detail
