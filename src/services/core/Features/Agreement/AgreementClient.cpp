/*
 * Sends the two agreement requests and passes the consent calls on to the shared
 * PrivacyViewManager. The request methods need a client object, and each overload without a token
 * calls the one with a token. The consent methods are static and keep no state here, so they work
 * without a client. Setup is the one among them that does more than forward: it turns exceptions
 * into a result and restores the main thread.
 */
#include "services/core/Features/Agreement/AgreementClient.h"

#include <exception>

#include "engine/Debug.h"
#include "services/core/Features/Privacy/PrivacyViewManager.h"
#include "services/core/Rest/RestClientJson.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::Agreement::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation AgreementsGet{"GET", "/Agreement/Agreements"};
constexpr RestOperation AgreementsPost{"POST", "/Agreement/Agreements"};

}  // namespace

AgreementClient::AgreementClient(std::optional<std::string> baseUrl, std::shared_ptr<platform::HttpClient> httpClient)
    : RestClient(std::move(baseUrl), httpClient), httpClient_(std::move(httpClient)) {}

Task<AgreementInfo> AgreementClient::AgreementsGetAsync() { return AgreementsGetAsync(std::stop_token{}); }
Task<AgreementInfo> AgreementClient::AgreementsGetAsync(std::stop_token cancellationToken) {
    return SendAsync<AgreementInfo>(AgreementsGet, std::move(cancellationToken));
}

Task<AgreementInfo> AgreementClient::AgreementsPostAsync() { return AgreementsPostAsync(std::stop_token{}); }
Task<AgreementInfo> AgreementClient::AgreementsPostAsync(std::stop_token cancellationToken) {
    return SendAsync<AgreementInfo>(AgreementsPost, std::move(cancellationToken));
}

// ---- consent

platform::Task<Privacy::PrivacyResult> AgreementClient::Setup() {
    // Read before the first suspension, because after the co_await the coroutine may be running on
    // another thread.
    const bool onMainThread = platform::MainThreadDispatcher::Instance().IsMainThread();
    Privacy::PrivacyResult result;
    std::string failure;
    try {
        platform::Task<Privacy::PrivacyResult> pending = Privacy::PrivacyViewManager::Instance()->InitWithCommonHttpClient();
        result = co_await pending;
    } catch (const std::exception& e) {
        failure = e.what();
        // The failure becomes the result instead of leaving the coroutine, so a caller awaiting
        // Setup checks the returned value and needs no handler for set-up errors.
        result = {false, failure};
    } catch (...) {
        failure = "unknown error";
        result = {false, failure};
    }
    // This stands after the handlers because C++ forbids co_await inside a catch block. It also
    // comes before the logging, so a caller from the main thread gets both the log line and the
    // result there.
    if (onMainThread) co_await platform::OnMainThread();
    if (!failure.empty()) engine::Debug::LogError("隐私 Setup 异常:" + failure);
    co_return result;
}

void AgreementClient::ShowPopWindow(int sortingOrder, std::function<void()> cb) {
    Privacy::PrivacyViewManager::Instance()->ShowPopWindow(sortingOrder, std::move(cb));
}

void AgreementClient::ShowPrivacyPage(int sortingOrder, std::function<void()> cb) {
    Privacy::PrivacyViewManager::Instance()->ShowPrivacyPage(sortingOrder, std::move(cb));
}

void AgreementClient::SetHyperLinkColor(engine::Color color) { Privacy::PrivacyViewManager::Instance()->SetHyperLinkColor(color); }

void AgreementClient::SetRetryTimes(int times, std::function<void()> cb) {
    Privacy::PrivacyViewManager::Instance()->SetRetryTimes(times, std::move(cb));
}

std::shared_ptr<const nlohmann::ordered_json> AgreementClient::GetPrivacyJson() {
    return Privacy::PrivacyViewManager::Instance()->GetAssetJObject();
}

void AgreementClient::IsNeedLoading(bool isNeedLoading) { Privacy::PrivacyViewManager::Instance()->IsNeedLoading(isNeedLoading); }

}  // namespace Tandelle::Agreement::V1
