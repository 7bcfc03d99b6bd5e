/*
 * Forwards consent calls to the one privacy manager, fetched anew through its Instance on each
 * call, so this code keeps no state of its own. Setup is the only coroutine here: it turns
 * exceptions into a failed result, while in the other calls they reach the caller.
 */
#include "services/core/Features/Privacy/AgreementConsent.h"

#include <exception>

#include "engine/Debug.h"
#include "services/core/Features/Privacy/PrivacyViewManager.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::Privacy {

platform::Task<PrivacyResult> AgreementConsent::Setup() {
    // Read before the first co_await, since the coroutine may resume on a different thread.
    const bool onMainThread = platform::MainThreadDispatcher::Instance().IsMainThread();
    PrivacyResult result;
    std::string failure;
    try {
        platform::Task<PrivacyResult> pending = PrivacyViewManager::Instance()->InitWithCommonHttpClient();
        result = co_await pending;
    } catch (const std::exception& e) {
        failure = e.what();
        result = {false, failure};
    } catch (...) {
        failure = "unknown error";
        result = {false, failure};
    }
    // A co_await is not allowed inside a catch handler, so the handlers only store the text, and
    // the return to the main thread and the logging follow here.
    if (onMainThread) co_await platform::OnMainThread();
    if (!failure.empty()) engine::Debug::LogError("隐私 Setup 异常:" + failure);
    co_return result;
}

void AgreementConsent::ShowPopWindow(int sortingOrder, std::function<void()> cb) {
    PrivacyViewManager::Instance()->ShowPopWindow(sortingOrder, std::move(cb));
}

void AgreementConsent::ShowPrivacyPage(int sortingOrder, std::function<void()> cb) {
    PrivacyViewManager::Instance()->ShowPrivacyPage(sortingOrder, std::move(cb));
}

void AgreementConsent::SetHyperLinkColor(engine::Color color) { PrivacyViewManager::Instance()->SetHyperLinkColor(color); }

void AgreementConsent::SetRetryTimes(int times, std::function<void()> cb) {
    PrivacyViewManager::Instance()->SetRetryTimes(times, std::move(cb));
}

std::shared_ptr<const nlohmann::ordered_json> AgreementConsent::GetPrivacyJson() {
    return PrivacyViewManager::Instance()->GetAssetJObject();
}

void AgreementConsent::IsNeedLoading(bool isNeedLoading) { PrivacyViewManager::Instance()->IsNeedLoading(isNeedLoading); }

}  // namespace Tandelle::Privacy
