/*
 * Switches one pay agent between Google Play and PayerMax. callSetExtra chooses the mode, and the
 * other overrides check it on each call: in Google Play mode they pass to GooglePlayPayAgent, in
 * PayerMax mode they do nothing or answer at once. A PayerMax payment opens the redirect address
 * from the order's extra JSON and sets a pending flag, which the next return of focus turns into a
 * pay callback.
 */
#include "corekit/Sdk/Agent/CustomAgent/GooglePlayPayAgent.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Agent/CustomAgent/JsonText.h"
#include "corekit/Utils/CommonUtils/LogUtils.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "text/Utf16.h"

namespace CoreKit::Agent {

namespace {

// The address without its query and fragment, which may carry the pay session.
std::string WithoutQuery(std::string_view url) {
    // Without a "?" or "#" the search gives npos, and substr then keeps the whole address.
    return platform::QuotedInput(url.substr(0, url.find_first_of("?#")));
}

// Only an absolute https address with a host is opened.
bool IsHttpsUrl(std::string_view url) {
    // The prefix is 8 characters long and matched without regard to case. A bare prefix passes
    // this test and is turned away below for its empty host.
    if (url.size() < 8 || platform::AsciiToLower(url.substr(0, 8)) != "https://") return false;
    const std::string_view rest = url.substr(8);
    const auto hostEnd = rest.find_first_of("/?#");
    const std::string_view host = rest.substr(0, hostEnd);
    // An "@" would put user information before the real host, and a backslash is read as a slash
    // by some browsers, so either could make the host differ from what it seems.
    if (host.empty() || host.find_first_of(" \t\r\n\\@") != std::string_view::npos) return false;
    return url.find_first_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// Only the exact text "GooglePlay" selects Google Play; an empty text or another spelling selects
// PayerMax.
void GlobalAggregationAgent::callSetExtra(const std::string& extra) { isPayerMax = extra != "GooglePlay"; }

void GlobalAggregationAgent::callPay(const std::string& orderId, const std::string& productId,
                                     const std::string& productName, std::int32_t price, const std::string& extra) {
    if (!isPayerMax) {
        GooglePlayPayAgent::callPay(orderId, productId, productName, price, extra);
        return;
    }
    if (extra.empty()) {
        Util::LogUtils::ShowLog(TAG, "服务器返回的重定向URL为空！！！");
        return;
    }
    std::string url;
    try {
        // A missing redirectUrl becomes an empty text, which the address check below refuses; only
        // unreadable JSON ends in the catch block.
        url = MemberText(platform::ParseJsonDocument(extra), "redirectUrl").value_or("");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("GlobalAggregationAgent callPay: ") + e.what());
        return;
    }
    if (!IsHttpsUrl(url)) {
        engine::Debug::LogError("redirectUrl refused (not an absolute https address): " + WithoutQuery(url));
        return;
    }
    engine::Debug::Log("redirectUrl: " + WithoutQuery(url));
    // Set before the page opens, because opening it is what takes the focus away. The refusals
    // above return earlier and leave the flag alone.
    payerMaxPending_ = true;
    engine::Application::OpenURL(url);
}

platform::Task<BasePayAgent::PrePayResult> GlobalAggregationAgent::callPrePayInfo(const PrePayExtraInfo&) {
    // Completes at once with a default result in both modes.
    return platform::Task<PrePayResult>::FromResult(PrePayResult{});
}

void GlobalAggregationAgent::callRequestProductInfo(const std::vector<ProductRequestInfo>& requestInfos) {
    if (!isPayerMax) GooglePlayPayAgent::callRequestProductInfo(requestInfos);
}

void GlobalAggregationAgent::recvInitProductInfos(const std::string& arg) {
    if (!isPayerMax) GooglePlayPayAgent::recvInitProductInfos(arg);
}

platform::Task<std::vector<ParamPay>> GlobalAggregationAgent::callGetHistoryOrders(const std::string& extra) {
    if (isPayerMax) return platform::Task<std::vector<ParamPay>>::FromResult({});
    return GooglePlayPayAgent::callGetHistoryOrders(extra);
}

platform::Task<GooglePlayPayAgent::MetaResult> GlobalAggregationAgent::callGetMetaProductsInfo() {
    if (!isPayerMax) return GooglePlayPayAgent::callGetMetaProductsInfo();
    // Reports success without asking the store, so a caller that waits for product data can go on.
    MetaResult result;
    result.isOk = true;
    return platform::Task<MetaResult>::FromResult(std::move(result));
}

void GlobalAggregationAgent::callConfirmPaySuccess(const std::string& thirdPartyOrderId) {
    if (!isPayerMax) GooglePlayPayAgent::callConfirmPaySuccess(thirdPartyOrderId);
}

void GlobalAggregationAgent::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus || !isPayerMax || !payerMaxPending_) return;
    // Cleared before the callback, so one payment is reported once, and a payment started inside
    // the callback can set the flag again.
    payerMaxPending_ = false;
    Hub()->Callback().OnPay(std::make_shared<ParamPay>(), PayState::Success, Self());
}

}  // namespace CoreKit::Agent
