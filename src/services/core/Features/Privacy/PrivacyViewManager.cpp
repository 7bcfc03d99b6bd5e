/*
 * Decides whether the game may go on as far as privacy consent is concerned, and hands the answer
 * out as a task. Both Init methods enter SetUp, which makes the task, reads the ShowPrivacyPolicy
 * switch and takes the document from the Java layer. HandleHasNetWork starts another road: fetch
 * with retries, check the document, compare it with the cache file, then complete the task or show
 * the window. CompleteGrantTask is where the roads end, and only its first call after SetUp
 * reaches the task. Paths, fetch state and the module instance are process-wide in Shared; the
 * document and consent task belong to the component.
 */
#include "services/core/Features/Privacy/PrivacyViewManager.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "corekit/Sdk/Module/Loading/LoadingManager.h"
#include "corekit/Sdk/Module/PopWindow/CommonUIUtils.h"
#include "corekit/Sdk/Util/Type.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "files/StoredFile.h"
#include "net/HttpClient.h"
#include "rpc/RPCClient.h"
#include "services/core/Features/Agreement/AgreementClient.h"
#include "rpc/SafeDNSResolver.h"
#include "rpc/StaticMethods.h"
#include "services/core/Features/Privacy/GameConfigParse.h"
#include "services/core/Features/Privacy/LocalizeManager.h"
#include "services/core/Features/Privacy/PrivacyJson.h"
#include "services/core/Features/Privacy/PrivacyNativeBridge.h"
#include "services/core/Features/Privacy/PrivacyPopWindow.h"
#include "services/core/Features/Privacy/PrivacySumWindow.h"
#include "services/core/Features/Privacy/PrivacyViewManagerTesting.h"
#include "task/MainThreadDispatcher.h"
#include "text/Utf16.h"

namespace Tandelle::Privacy {
namespace {

// The grant state is one word and the cache one document; larger files are not ours.
constexpr std::uintmax_t kMaxGrantStateBytes = 64;

// The mutex covers the three path strings; the other fields are read and written without it.
struct Shared {
    std::mutex mutex;
    std::string directory, cachePath, grantPath;
    engine::Ref<PrivacyViewManager> instance;
    int retryTimes = 1;
    platform::Event<> onRetryFinish;
    platform::Task<CommonDataResult> fetchTask;
    // True means that no fetch is waiting. It starts so because TryFetchData reaches
    // FetchDataSyncAndroid without FetchData, while fetchTaskValue is still null.
    bool fetchTaskStarted = true;
    std::shared_ptr<CommonDataResult> fetchTaskValue;
    CommonDataResult fetchData;
};

Shared& State() {
    // Stays allocated for the life of the process, so code that runs during exit can still use it.
    static Shared* shared = new Shared();
    return *shared;
}

void ShowLoading() {
    if (auto spinner = CoreKit::Module::LoadingManager::Instance()) spinner->Show();
}

void HideLoading() {
    if (auto spinner = CoreKit::Module::LoadingManager::Instance()) spinner->Hide();
}

std::string Text(int id) { return LocalizeManager::Instance().GetLocalTextById(id); }

void Quit() { engine::Application::Quit(); }

std::optional<std::string> ReadSmallFile(const std::string& path, std::uintmax_t limit) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    // Tested before the file is opened, so an oversized one is not loaded. A size equal to the
    // limit passes: a grant file of 64 bytes is read, one of 65 ignored.
    if (size > limit) {
        engine::Debug::LogError("隐私 文件过大,已忽略:" + path);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return platform::ToValidUtf8(out.str());
}

}  // namespace

// ---- module object, seams, paths

engine::Ref<PrivacyViewManager> PrivacyViewManager::Instance() {
    Shared& s = State();
    // The new component is not stored here: its Awake puts it into Shared, and the return below
    // relies on that. The bridge must sit on the same object, because FetchDataSyncAndroid and
    // ShowPopWindow find it with GetComponent.
    if (!s.instance) {
        const auto object = engine::GameObject::Create("PrivacyComponent");
        engine::Object::DontDestroyOnLoad(object);
        object->AddComponent<PrivacyViewManager>();
        object->AddComponent<PrivacyNativeBridge>();
    }
    return s.instance;
}

void PrivacyViewManager::Awake() {
    State().instance = engine::Ref<PrivacyViewManager>(this);
}

void PrivacyViewManager::OnDestroy() {
    // Leaves the entry alone when another component has registered since.
    if (State().instance.get() == this) State().instance = {};
}

void PrivacyViewManager::FormPaths() {
    const std::filesystem::path root = engine::Application::persistentDataPath();
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    s.directory = (root / "Privacy").string();
    s.cachePath = (root / "Privacy/cache.txt").string();
    s.grantPath = (root / "Privacy/grant_state.txt").string();
}

// A handler that runs before the set-up still finds its file.
std::string PrivacyViewManager::PRIVACY_DIRECTORY() {
    // The lock lives only as long as the if statement, so it is released before FormPaths takes
    // the same mutex; held longer, it would deadlock. The second pass then finds the path set, and
    // the copy to return is made under the lock. The two accessors below work the same way.
    if (std::lock_guard lock(State().mutex); !State().directory.empty()) return State().directory;
    FormPaths();
    return PRIVACY_DIRECTORY();
}
std::string PrivacyViewManager::PRIVACY_CACHE_PATH() {
    if (std::lock_guard lock(State().mutex); !State().cachePath.empty()) return State().cachePath;
    FormPaths();
    return PRIVACY_CACHE_PATH();
}
std::string PrivacyViewManager::GRANT_STATE_PATH() {
    if (std::lock_guard lock(State().mutex); !State().grantPath.empty()) return State().grantPath;
    FormPaths();
    return GRANT_STATE_PATH();
}

// ---- set-up

platform::Task<PrivacyResult> PrivacyViewManager::InitWithCommonHttpClient() {
    return SetUp(true, true, "隐私V2 无法在Eidtor下的Android 平台测试，请知悉！默认通过！");
}

// Unlike InitWithCommonHttpClient, this starts no DNS lookup and lets a configuration failure
// reach the caller as an exception.
platform::Task<PrivacyResult> PrivacyViewManager::Init() {
    return SetUp(false, false, "隐私V2 在当前渠道配置已关闭！如需开启请前往中台配置面板勾选 ShowPrivacyPolicy 开关！");
}

platform::Task<PrivacyResult> PrivacyViewManager::SetUp(bool withPdns, bool catchConfigFailure,
                                                        const char* switchOffExtra) {
    FormPaths();
    // The result is taken at the first completion, so the worker never reads a field the main
    // thread is still writing.
    auto value = std::make_shared<std::optional<PrivacyResult>>();
    m_taskValue = value;
    m_task = platform::Task<PrivacyResult>::Create([value] { return value->value_or(PrivacyResult{}); });
    // Marks the new task as waiting; CompleteGrantTask sets this when it starts the task.
    m_taskStarted = false;

    // Web requests of the process (the agreement pages among them) get the strict check of the
    // maker's hosts, never an accept-all.
    RPC::RPCClient::InstallGlobalStrictTandelleCertificateValidation();

    bool privacySwitch = false;
    try {
        const auto config = CoreKit::Config::SdkConfigManager::gameConfig();
        if (!config) throw std::runtime_error("no game configuration");
        if (!config->Distro.AdditionalRules) throw std::runtime_error("no additional rules");
        privacySwitch = config->Distro.AdditionalRules->ShowPrivacyPolicy;
    } catch (...) {
        if (!catchConfigFailure) throw;
        engine::Debug::LogError("隐私V2 游戏配置解析错误");
        CoreKit::Module::CommonUIUtils::ShowWindowOneButton(Text(5), Text(8), Text(4), [] { Quit(); });
        // The task ends with false at once, without depending on the dialog's button.
        CompleteGrantTask(false, "游戏配置解析错误");
        hasReady_ = false;
        return m_task;
    }

    if (!privacySwitch) {
        engine::Debug::Log("隐私V2 在当前渠道配置已关闭！如需开启请前往中台配置面板勾选 ShowPrivacyPolicy 开关！");
        // A switched-off feature lets the game go on, but hasReady_ stays false, so the calls that
        // show privacy windows log an error and return.
        CompleteGrantTask(true, switchOffExtra);
        hasReady_ = false;
        return m_task;
    }

    if (withPdns) {
        const auto config = CoreKit::Config::SdkConfigManager::gameConfig();
        // Not awaited: FetchFailNoUseCache uses the addresses only if the lookup has completed by
        // then.
        if (config && config->Distro.BuildConfig.usePDns) pdnsIP = GetIpByPdns(AgreementHttpClient());
    }
    engine::Debug::Log("隐私V2功能 在当前渠道配置已开启！如需关闭请前往中台配置面板取消勾选 ShowPrivacyPolicy 开关！");
    TryFetchData();
    return m_task;
}

// Completes the task with true whether or not a document arrived. After this hasReady_ is set, yet
// GetAssetJObject can still return null.
void PrivacyViewManager::TryFetchData() {
    if (_isNeedLoading) ShowLoading();
    error_Code = 7;
    apiErrorCode.clear();
    FetchDataSyncAndroid();
    hasReady_ = true;
    CompleteGrantTask(true, "安卓原生");
}

void PrivacyViewManager::FetchDataSyncAndroid() {
    auto bridge = GetComponent<PrivacyNativeBridge>();
    m_privacyJson = bridge ? bridge->GetPrivacyJson() : std::string();
    engine::Debug::Log("获取到安卓的隐私配置:\n" + platform::QuotedInput(m_privacyJson));
    Shared& s = State();
    if (m_privacyJson.empty()) {
        engine::Debug::LogError("[中台] 获取到安卓的隐私配置为空,请检查是否没有设置安卓的隐私启动Activity");
        s.fetchData.isOK = false;
        m_privacyJObject.reset();
    } else if (auto parsed = ParseDocumentObject(m_privacyJson)) {
        // A new object each time, so a window that holds the previous document keeps it unchanged.
        m_privacyJObject = std::make_shared<const Json>(std::move(*parsed));
        s.fetchData.isOK = true;
    } else {
        engine::Debug::LogError("[中台] 从安卓原生解析隐私数据错误！");
        m_privacyJObject.reset();
    }
    s.fetchData.extra = m_privacyJson;
    // Only a fetch begun by FetchData is waiting here. The value is written before Start, because
    // the task body reads it and may run on another thread.
    if (!s.fetchTaskStarted) {
        *s.fetchTaskValue = s.fetchData;
        s.fetchTaskStarted = true;
        s.fetchTask.Start();
    }
}

// Later calls still replace m_privacyResult but no longer reach the task: if set-up ended with
// true and the player then refuses, whoever awaited the task keeps the true.
void PrivacyViewManager::CompleteGrantTask(bool isagree, std::string extra) {
    if (_isNeedLoading) HideLoading();
    m_privacyResult = {isagree, std::move(extra)};
    if (m_task.Valid() && !m_taskStarted) {
        *m_taskValue = m_privacyResult;
        m_taskStarted = true;
        m_task.Start();
    }
}

// ---- what the game and the windows call

void PrivacyViewManager::ShowPopWindow(int /*sortingOrder*/, std::function<void()> /*cb*/) {
    if (!hasReady_) {
        engine::Debug::LogError("中台 隐私模块 行为：ShowPopWindow Reason:还未获取到隐私数据!");
        return;
    }
    // Order and callback are not used, as the window belongs to the Java layer; an exception from
    // the call passes on to the caller.
    if (auto bridge = GetComponent<PrivacyNativeBridge>()) bridge->ShowAndroidPrivacyWindow();
}

void PrivacyViewManager::ShowPrivacyPage(int sortingOrder, std::function<void()> cb) {
    if (!hasReady_) {
        engine::Debug::LogError("中台 隐私模块 行为：ShowPrivacyPage Reason:还未获取到隐私数据!");
        return;
    }
    // Parented to this component, whose object survives scene changes.
    if (auto window = PrivacySumWindow::Instance()) window->Show(&transform(), sortingOrder, std::move(cb));
}

std::shared_ptr<const platform::JsonValue> PrivacyViewManager::GetAssetJObject() const {
    if (!hasReady_) {
        engine::Debug::LogError("中台 隐私模块 行为：ShowPopWindow Reason:还未获取到隐私数据!");
        return nullptr;
    }
    // Null here means ready but without a usable document, and is not logged, unlike the case
    // above.
    return m_privacyJObject;
}

void PrivacyViewManager::SetHyperLinkColor(engine::Color color) {
    if (auto window = PrivacyPopWindow::Instance()) window->SetHyperLinkColor(color);
}

void PrivacyViewManager::SetRetryTimes(int times, std::function<void()> cb) {
    // Counts all attempts, not extra ones: 1 means a single fetch, and 0 or less sends RetryRoad
    // straight to HandleFetchFail.
    State().retryTimes = times;
    State().onRetryFinish.Add(std::move(cb));
}

int PrivacyViewManager::RetryTimes() { return State().retryTimes; }
std::size_t PrivacyViewManager::RetryFinishCallbackCount() { return State().onRetryFinish.Count(); }

void PrivacyViewManager::SetCommonHttpClient(std::shared_ptr<Agreement::V1::AgreementClient> client) {
    agreementClient = std::move(client);
}

std::shared_ptr<platform::HttpClient> PrivacyViewManager::AgreementHttpClient() const {
    // A null result is allowed: GetIpByPdns turns it into a logged failure without addresses.
    return agreementClient ? agreementClient->HttpClient() : nullptr;
}

void PrivacyViewManager::SetWebClient(std::shared_ptr<Services::Core::WebViewClient> webViewClient) {
    _webViewClient = std::move(webViewClient);
}

void PrivacyViewManager::OnAgreeBtnClick() {
    // Written before the task completes, so code that waits for the task can already read the new
    // state. A write failure is logged and does not hold the task back.
    WriteGrantState(true);
    CompleteGrantTask(true, "");
}

void PrivacyViewManager::OnRefuseBtnClick() {
    WriteGrantState(false);
    CompleteGrantTask(false, "");
    // Last, after the refusal is stored and the task has its answer.
    Quit();
}

// ---- local grant state and cache

bool PrivacyViewManager::GetLocalGrantState() {
    const std::string path = GRANT_STATE_PATH();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        engine::Debug::Log("缓存路径" + path + "未获取到隐私的缓存，可能是第一次安装或者清除了数据！");
        return false;
    }
    const auto text = ReadSmallFile(path, kMaxGrantStateBytes);
    // Too large, unreadable or any word other than true or false counts as not granted; the "True"
    // that WriteGrantState writes is read in any case.
    return text && ReadBoolText(*text).value_or(false);
}

void PrivacyViewManager::WriteGrantState(bool granted) {
    try {
        platform::ReplaceFile(GRANT_STATE_PATH(), granted ? "True" : "False");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("隐私 写入授权状态失败:") + e.what());
    }
}

std::optional<std::string> PrivacyViewManager::ReadCache() const {
    const std::string path = PRIVACY_CACHE_PATH();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        engine::Debug::Log("缓存路径" + path + "未获取到隐私的缓存，可能是第一次安装");
        return std::nullopt;
    }
    return ReadSmallFile(path, kMaxDocumentBytes);
}

// ---- public-DNS lookup of the agreement host

platform::Task<PrivacyViewManager::Addresses> PrivacyViewManager::GetIpByPdns(
    std::shared_ptr<platform::HttpClient> client) {
    try {
        // The resolver is looked up by module, class and method name in the registry, so a build
        // without it ends in a log line and no addresses.
        const CoreKit::Util::Type* type = nullptr;
        for (const CoreKit::Util::CodeModule* module : CoreKit::Util::TypeRegistry::Instance().Modules())
            if (module->Name() == SafeDNSResolver::kModuleName) type = module->Find(SafeDNSResolver::kClassName);
        if (!type) {
            engine::Debug::LogError("The class doesn't exist");
            co_return std::nullopt;
        }
        const auto* methods = type->GetAttribute<RPC::StaticMethods>();
        const auto* resolve =
            methods ? methods->Find<SafeDNSResolver::ResolveSignature>(SafeDNSResolver::kResolveName) : nullptr;
        if (!resolve) {
            engine::Debug::LogError("The method doesn't exist");
            co_return std::nullopt;
        }
        // Caught below, so a missing client is logged like a failed lookup and does not reach
        // whoever awaits.
        if (!client || !client->BaseAddress()) throw std::runtime_error("no agreement client to take the host from");
        platform::Task<Addresses> lookup = (*resolve)(client->BaseAddress()->Host());
        Addresses addresses = co_await lookup;
        // An empty list becomes none, so both mean that no address is known.
        if (!addresses || addresses->empty()) co_return std::nullopt;
        co_return addresses;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("隐私 GetIpByPdns 失败:") + e.what());
    }
    co_return std::nullopt;
}

// ---- the fetch-with-retries road

bool PrivacyViewManager::CheckNetWork() {
    const auto reachability = engine::Application::internetReachability();
    if (reachability != engine::NetworkReachability::NotReachable) return true;
    engine::Debug::LogError("隐私 网络不可达:" + std::to_string(static_cast<int>(reachability)));
    return false;
}

platform::Task<CommonDataResult> PrivacyViewManager::FetchData() {
    Shared& s = State();
    auto value = std::make_shared<CommonDataResult>();
    s.fetchTaskValue = value;
    s.fetchTask = platform::Task<CommonDataResult>::Create([value] { return *value; });
    s.fetchTaskStarted = false;
    // Copied before the fetch runs, because another FetchData would replace the shared task; the
    // value captured above likewise belongs to this fetch alone.
    platform::Task<CommonDataResult> pending = s.fetchTask;
    FetchDataSyncAndroid();
    return pending;
}

platform::Task<void> PrivacyViewManager::HandleHasNetWork() {
    return RetryRoad(engine::Ref<PrivacyViewManager>(this));
}

// Static, with the Ref held by value in the coroutine: the component may be destroyed while a
// fetch is awaited, so self is tested again before each use that follows a wait.
platform::Task<void> PrivacyViewManager::RetryRoad(engine::Ref<PrivacyViewManager> self) {
    bool fetched = false;
    // Ends at the first success: with three attempts allowed and the second one good, two fetches
    // are made.
    for (int attempt = 0; attempt < State().retryTimes && !fetched; ++attempt) {
        if (!self) co_return;
        platform::Task<CommonDataResult> fetch = self->FetchData();
        const CommonDataResult result = co_await fetch;
        // The component and the windows below must be touched on the main thread, wherever the
        // fetch finished.
        co_await platform::OnMainThread();
        fetched = result.isOK;
    }
    if (!self) co_return;
    HideLoading();
    if (fetched && self->ValidityCheck()) self->HandleFetchSuccess();
    else self->HandleFetchFail();
}

bool PrivacyViewManager::ValidityCheck() {
    const auto parsed = ParseDocumentObject(m_privacyJson);
    if (!parsed) {
        engine::Debug::LogError("解析隐私数据异常" + platform::QuotedInput(m_privacyJson));
        error_Code = 7;
        return false;
    }
    const auto modal = parsed->find("modalConfig");
    // A null, "" or {} counts as missing, so a document without dialog content goes the way of a
    // failed fetch.
    const bool present = modal != parsed->end() && !modal->is_null() &&
                         !(modal->is_string() && modal->get_ref<const std::string&>().empty()) &&
                         !(modal->is_object() && modal->empty());
    if (!present) {
        engine::Debug::LogError("拉取到的隐私数据json中，不含有modalConfig字段的数据" + platform::QuotedInput(m_privacyJson));
        return false;
    }
    return true;
}

void PrivacyViewManager::HandleFetchSuccess() {
    // Must come first, or ShowPopWindow would refuse to open.
    hasReady_ = true;
    if (CheckIfPopWindowNet()) {
        // A changed document that wants to be seen cancels the earlier consent before the player
        // is asked again.
        WriteGrantState(false);
        ShowPopWindow(0, nullptr);
    } else if (GetLocalGrantState()) {
        CompleteGrantTask(true, "");
    } else {
        // Nothing new to show, but no consent is stored either, so the player is asked; the task
        // is not completed here.
        ShowPopWindow(0, nullptr);
    }
}

// More than a test: it also takes the fetched document as the current one and overwrites the
// cache. True needs both a new id and a visible dialog: cached id 12, fetched 13 and modalVisible
// "true" give true, while an equal id gives false.
bool PrivacyViewManager::CheckIfPopWindowNet() {
    auto parsed = ParseDocumentObject(m_privacyJson);
    if (!parsed) return false;
    m_privacyJObject = std::make_shared<const Json>(*parsed);
    const auto modal = ModalConfig(*parsed);

    // Without a cache, or with one that does not parse, the document counts as changed.
    bool changed = true;
    // Read before the file is replaced below; afterwards the two ids would match.
    if (const auto cached = ReadCache()) {
        // Compared as text, so 12 and "12" are equal, and so are two documents that both lack an
        // id.
        if (const auto old = ParseDocumentObject(*cached)) changed = MemberText(*old, "id") != MemberText(*parsed, "id");
        else engine::Debug::Log("隐私 缓存的隐私配置可能出现了问题。进行覆盖");
    }
    try {
        platform::ReplaceFile(PRIVACY_CACHE_PATH(), m_privacyJson);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("隐私 写入缓存失败:") + e.what());
    }
    // A missing or unreadable modalVisible counts as hidden.
    bool visible = false;
    if (modal)
        if (const auto it = modal->find("modalVisible"); it != modal->end()) visible = ReadBool(*it).value_or(false);
    return changed && visible;
}

void PrivacyViewManager::HandleFetchFail() {
    // Earlier consent lets the game go on without a fetch; otherwise the player must retry or
    // quit.
    if (GetLocalGrantState()) CheckClientSwitch();
    else FetchFailNoUseCache();
}

void PrivacyViewManager::CheckClientSwitch() {
    const auto cached = ReadCache();
    const auto parsed = cached ? ParseDocumentObject(*cached) : std::nullopt;
    // The cache decides only whether the windows have a document to show; the task completes with
    // true either way.
    if (parsed) {
        m_privacyJObject = std::make_shared<const Json>(*parsed);
        hasReady_ = true;
    } else {
        hasReady_ = false;
    }
    CompleteGrantTask(true, "no fetch data but has agree privacy and client do not need pop state:False");
}

void PrivacyViewManager::FetchFailNoUseCache() {
    // The code follows the message so that a player can report it. With error_Code 7, no
    // apiErrorCode and a first address ending in .42, it reads "7 42"; error_Code also picks the
    // message.
    std::string code = apiErrorCode.empty() ? std::to_string(error_Code) : apiErrorCode;
    // Only a lookup that completed successfully is asked for its result; a pending or failed one
    // leaves the code as it is.
    if (pdnsIP.Valid() && pdnsIP.IsCompletedSuccessfully()) {
        const Addresses ips = pdnsIP.Result();
        if (ips && !ips->empty()) {
            const std::string& first = ips->front();
            const auto dot = first.rfind('.');
            code += " " + (dot == std::string::npos ? first : first.substr(dot + 1));
        }
    }
    engine::Ref<PrivacyViewManager> self(this);
    CoreKit::Module::CommonUIUtils::ShowWindowTwoButton(
        Text(5), Text(error_Code) + code, Text(6), Text(4),
        [self] {
            // Retry walks the whole road again; until one ends in CompleteGrantTask, the set-up
            // task stays open.
            if (self) self->HandleHasNetWork();
        },
        [] { Quit(); });
}

void PrivacyViewManager::FetchFailUseCache() {
    const auto cached = ReadCache();
    const auto parsed = cached ? ParseDocumentObject(*cached) : std::nullopt;
    if (parsed) {
        m_privacyJObject = std::make_shared<const Json>(*parsed);
        ShowPopWindow(0, nullptr);
        return;
    }
    CoreKit::Module::CommonUIUtils::ShowWindowOneButton(Text(3), Text(1), Text(4), [] { Quit(); });
    // Without a usable cache the task ends with false, whatever happens to the dialog.
    CompleteGrantTask(false, "network error");
}

void PrivacyViewManager::HandleNoNetWork() {
    // Stored consent is enough to go on offline, as in HandleFetchFail.
    if (GetLocalGrantState()) {
        CheckClientSwitch();
        return;
    }
    engine::Ref<PrivacyViewManager> self(this);
    CoreKit::Module::CommonUIUtils::ShowWindowTwoButton(
        Text(5), Text(1), Text(6), Text(4),
        [self] {
            if (self) self->HandleHasNetWork();
        },
        [] { Quit(); });
}

void PrivacyViewManager::CheckIsInited() {
    m_distroId = GameConfigParse::GetDistroId();
    engine::Debug::LogError("获取到的m_distroId为空，请检查游戏配置");
    inited_ = false;
    CompleteGrantTask(false, "隐私初始化失败");
}

std::string PrivacyViewManager::GetGameLanguage() {
    // Joined with an underscore: "zh" and "CN" give "zh_CN".
    return LocalizeManager::GetGameLanguage() + "_" + LocalizeManager::GetLocalArea();
}
std::string PrivacyViewManager::GetLocalArea() { return LocalizeManager::GetLocalArea(); }
std::string PrivacyViewManager::GetGameVersion() { return engine::Application::version(); }

// ---- tests

void PrivacyTesting::Reset() {
    Shared& s = State();
    {
        std::lock_guard lock(s.mutex);
        // Empty strings make the path accessors call FormPaths again, so the next use follows the
        // current data path.
        s.directory.clear();
        s.cachePath.clear();
        s.grantPath.clear();
    }
    s.instance = {};
    s.retryTimes = 1;
    s.onRetryFinish.Clear();
    s.fetchTask = {};
    // Back to no fetch waiting, which must go with the null value below: FetchDataSyncAndroid
    // writes through it whenever this is false.
    s.fetchTaskStarted = true;
    s.fetchTaskValue.reset();
    s.fetchData = {};
}

}  // namespace Tandelle::Privacy
