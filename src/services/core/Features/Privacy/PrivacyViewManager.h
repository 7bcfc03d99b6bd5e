#pragma once

// The privacy-consent module: checks the distribution's privacy switch, fetches the privacy
// document from the Java layer (which shows the consent itself on this platform) and tells the
// game whether it may go on. It also keeps the local grant state and a cached copy of the
// document for the fetch-with-retries road that the game's code may run.
//
// Main thread only, except the result task, which yields on a worker thread the result stored at
// its first completion.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Color.h"
#include "engine/Component.h"
#include "services/core/Features/Privacy/PrivacyResult.h"
#include "task/Event.h"
#include "task/Task.h"

namespace platform {
using JsonValue = nlohmann::ordered_json;
class HttpClient;
}  // namespace platform

namespace Tandelle::Services::Core {
class WebViewClient;
}
namespace Tandelle::Agreement::V1 {
class AgreementClient;
}

namespace Tandelle::Privacy {

class PrivacyViewManager : public engine::Component {
public:
    using Addresses = std::optional<std::vector<std::string>>;

    // The one manager; made on an object "PrivacyComponent" (kept across scene loads) with the
    // native bridge when there is none.
    static engine::Ref<PrivacyViewManager> Instance();

    // The module's folder and files in the persistent-data folder, formed on first use.
    static std::string PRIVACY_DIRECTORY();
    static std::string PRIVACY_CACHE_PATH();
    static std::string GRANT_STATE_PATH();

    // Set up the consent; the task yields the result of the first completion after this call.
    platform::Task<PrivacyResult> InitWithCommonHttpClient();
    // The same without the public-DNS lookup, and a configuration that cannot be read throws.
    platform::Task<PrivacyResult> Init();

    void ShowPopWindow(int sortingOrder, std::function<void()> cb);
    void ShowPrivacyPage(int sortingOrder, std::function<void()> cb);
    // The parsed document; null (logged) before one is ready or when it did not parse.
    std::shared_ptr<const platform::JsonValue> GetAssetJObject() const;
    void SetHyperLinkColor(engine::Color color);
    void SetRetryTimes(int times, std::function<void()> cb);
    void IsNeedLoading(bool isNeedLoading) { _isNeedLoading = isNeedLoading; }
    bool NeedLoading() const { return _isNeedLoading; }

    // The game's agreement client: the host of its HTTP client's base address is looked up through
    // the public DNS, and the windows' page fetch goes over that client's handler.
    void SetCommonHttpClient(std::shared_ptr<Agreement::V1::AgreementClient> agreementClient);
    std::shared_ptr<platform::HttpClient> AgreementHttpClient() const;
    void SetWebClient(std::shared_ptr<Services::Core::WebViewClient> webViewClient);
    std::shared_ptr<Services::Core::WebViewClient> GetWebviewClient() const { return _webViewClient; }

    void OnAgreeBtnClick();
    void OnRefuseBtnClick();
    static bool GetLocalGrantState();
    void Close() {}

    bool Inited() const { return inited_; }
    bool HasReady() const { return hasReady_; }
    int error_Code = 7;
    std::string apiErrorCode;
    const std::string& PrivacyJson() const { return m_privacyJson; }
    const PrivacyResult& StoredResult() const { return m_privacyResult; }
    static int RetryTimes();
    static std::size_t RetryFinishCallbackCount();

    // The fetch-with-retries road (the game's code starts it).
    bool CheckNetWork();
    platform::Task<CommonDataResult> FetchData();
    platform::Task<void> HandleHasNetWork();
    bool ValidityCheck();
    void HandleFetchSuccess();
    bool CheckIfPopWindowNet();
    void HandleFetchFail();
    void CheckClientSwitch();
    void FetchFailNoUseCache();
    void FetchFailUseCache();
    void HandleNoNetWork();
    void CheckIsInited();
    static std::string GetGameLanguage();
    static std::string GetLocalArea();
    static std::string GetGameVersion();
    static bool CheckSystemTime() { return true; }

    // The public-DNS lookup started by the set-up (invalid when none was started).
    const platform::Task<Addresses>& PdnsLookup() const { return pdnsIP; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    platform::Task<PrivacyResult> SetUp(bool withPdns, bool catchConfigFailure, const char* switchOffExtra);
    void TryFetchData();
    void FetchDataSyncAndroid();
    void CompleteGrantTask(bool isagree, std::string extra);
    std::optional<std::string> ReadCache() const;
    static void WriteGrantState(bool granted);
    static void FormPaths();
    static platform::Task<Addresses> GetIpByPdns(std::shared_ptr<platform::HttpClient> client);
    static platform::Task<void> RetryRoad(engine::Ref<PrivacyViewManager> self);

    std::string m_distroId;
    platform::Task<PrivacyResult> m_task;
    std::shared_ptr<std::optional<PrivacyResult>> m_taskValue;
    bool m_taskStarted = false;
    PrivacyResult m_privacyResult;
    std::string m_privacyJson;
    std::shared_ptr<const platform::JsonValue> m_privacyJObject;
    platform::Task<Addresses> pdnsIP;
    bool inited_ = false;
    bool hasReady_ = false;
    std::shared_ptr<Agreement::V1::AgreementClient> agreementClient;
    bool _isNeedLoading = true;
    std::shared_ptr<Services::Core::WebViewClient> _webViewClient;
};

}  // namespace Tandelle::Privacy
