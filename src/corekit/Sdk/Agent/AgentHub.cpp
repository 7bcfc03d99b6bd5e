/*
 * Builds the configured agents as child components and pairs them with Java objects fetched
 * through the current activity. Start-up creates the hub, whose Awake reads the configuration and
 * fills one list per kind plus the combined _agents. Linking needs both stageAgentsCreated and
 * androidAgentsCreated, so Awake and Java's message each set their own flag and then try
 * LinkAndInit. Lookups read the lists, while the call methods go to Java through the cached
 * activity. Java's replies come back as engine messages, routed by the message table.
 */
#include "corekit/Sdk/Agent/AgentHub.h"

#include <atomic>
#include <exception>
#include <sstream>

#include "android/CurrentActivity.h"
#include "android/EngineMessage.h"
#include "android/JavaVm.h"
#include "corekit/Sdk/Agent/AgentFactory.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "corekit/Sdk/Util/ReflectionUtil.h"
#include "corekit/Sdk/Util/ThrottleUtils.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RuntimeInitialize.h"
#include "engine/Transform.h"
#include "json/EnumNames.h"
#include "text/Format.h"
#include "text/Utf16.h"

namespace CoreKit::Agent {

namespace {

// Atomic because worker threads read it in TryAttachCurrentThreadToJvm. The default id matches no
// running thread, so until InitMainThread has run even the main thread counts as another one.
std::atomic<std::thread::id>& MainThreadId() {
    static std::atomic<std::thread::id> id{};
    return id;
}

engine::Ref<AgentHub>& StoredHub() {
    // Allocated and never deleted, so no destructor of this Ref runs during process exit.
    static auto* hub = new engine::Ref<AgentHub>();
    return *hub;
}

// A thread id offers no direct string conversion, only stream output.
std::string ThreadText(std::thread::id id) {
    std::ostringstream out;
    out << id;
    return out.str();
}

// Nothing refers to this constant by name; it exists to hook CreateHubOnStart into the phase
// before the first scene.
[[maybe_unused]] const engine::RuntimeInitializeOnLoad kCreateHubOnStart{
    engine::RuntimeInitializeLoadType::BeforeSceneLoad, "AgentHub.CreateHubOnStart", &AgentHub::CreateHubOnStart};

}  // namespace

// ---- start-up and threads

void AgentHub::CreateHubOnStart() {
    // Java's answers reach the agents as engine messages, delivered on the main thread.
    android::SetEngineMessageSink([](const std::string& path, const std::string& method, const std::string& text) {
        engine::Engine::SendMessage(path, method, text);
    });
    // Comes before Instance(), which creates the agents synchronously: a thread check made during
    // their setup already compares with the right id.
    InitMainThread();
    Instance();
}

void AgentHub::InitMainThread() {
    SetMainThreadId(std::this_thread::get_id());
    engine::Debug::Log(platform::Format("[MT]Get MainThread Finish Current ThreadID:{0}", ThreadText(mainThread())));
}

void AgentHub::SetMainThreadId(std::thread::id thread) { MainThreadId().store(thread); }

std::thread::id AgentHub::mainThread() { return MainThreadId().load(); }

engine::Ref<AgentHub> AgentHub::Instance() {
    engine::Ref<AgentHub>& stored = StoredHub();
    // The Ref is also null after the hub was destroyed, so the next call makes a fresh hub with
    // its own agents.
    if (!stored) {
        const auto object = engine::GameObject::Create("AgentHub");
        engine::Object::DontDestroyOnLoad(object);
        // The creation step (Awake) runs inside AddComponent, before the hub is stored.
        stored = object->AddComponent<AgentHub>();
    }
    return stored;
}

bool AgentHub::TryAttachCurrentThreadToJvm() {
    // Refusing the main thread also keeps CallJNIWithSafeThread from detaching it, since it
    // detaches only after a true result from here.
    if (std::this_thread::get_id() == mainThread()) return false;
    return android::JavaVm::AttachCurrentThread() == android::kJniOk;
}

void AgentHub::CallJNIWithSafeThread(const std::function<void()>& action) {
    // A thread that was attached already (by itself, or by an outer call) stays attached.
    const bool attached = !android::JavaVm::IsCurrentThreadAttached() && TryAttachCurrentThreadToJvm();
    try {
        if (action) action();
    } catch (...) {
        // The same detach as on the normal path, done before the exception goes on to the caller.
        // An empty action simply attaches and detaches.
        if (attached) android::JavaVm::DetachCurrentThread();
        throw;
    }
    if (attached) android::JavaVm::DetachCurrentThread();
}

// ---- creation

void AgentHub::Awake() {
    TandelleMainThreadDispatcher = gameObject().AddComponent<::CoreKit::Agent::TandelleMainThreadDispatcher>();
    engine::Debug::Log("[中台] 添加 TandelleMainThreadDispatcher");
    // Creation must happen once per hub: a second pass would clear the lists per kind but append
    // to _agents again, leaving duplicates there.
    if (stageAgentsCreated) return;
    std::shared_ptr<Config::GameConfig> config;
    try {
        config = Config::SdkConfigManager::gameConfig();
        // A null configuration becomes an exception, so that a missing file and a failed read end
        // in the same handler.
        if (!config) throw std::runtime_error(Config::SdkConfigManager::GameConfigPath() + " could not be read");
    } catch (const std::exception& e) {
        // Without a configuration the hub stays without agents: Inited holds and Java is never asked.
        configMissing_ = true;
        engine::Debug::LogError(
            std::string("[中台] AgentHub: no agents created, the distribution configuration is missing or unreadable: ") + e.what());
        // stageAgentsCreated stays false here, so a later message from Java does not get past the
        // check in LinkAndInit.
        return;
    }
    CreateAgents(config->Distro.BuildConfig);
    // Set only after creation succeeded and before LinkAndInit, which tests it. If Java has
    // already reported, linking happens right here; otherwise it waits for
    // recvAndroidAgentCreated.
    stageAgentsCreated = true;
    LinkAndInit();
}

// This order, account, pay, ad, special, is also the order of _agents and so of what GetAgents
// returns.
void AgentHub::CreateAgents(const Config::SdkConfigBuild& build) {
    CreateAgentsOfKind(build.accountAgentConfigs, _accountAgents);
    CreateAgentsOfKind(build.payAgentConfigs, _payAgents);
    CreateAgentsOfKind(build.adAgentConfigs, _adAgents);
    CreateAgentsOfKind(build.specialAgentConfigs, _specialAgents);
}

namespace {
template <class B>
constexpr std::string_view BaseName() {
    // The last branch takes every other type, so a new kind needs its own branch to be named
    // correctly in the log.
    if constexpr (std::is_same_v<B, BaseAccountAgent>) return "BaseAccountAgent";
    else if constexpr (std::is_same_v<B, BasePayAgent>) return "BasePayAgent";
    else if constexpr (std::is_same_v<B, BaseAdAgent>) return "BaseAdAgent";
    else return "BaseSpecialAgent";
}
}  // namespace

template <class C, class B>
void AgentHub::CreateAgentsOfKind(const std::vector<C>& configs, std::vector<engine::Ref<B>>& list) {
    list.clear();
    std::vector<std::shared_ptr<Config::AgentConfig>> used;
    // Each configuration is copied into shared ownership, because Setup receives a shared pointer
    // while the source vector belongs to the build configuration.
    for (const C& config : configs) used.push_back(std::make_shared<C>(config));
    // A kind without entries still makes one pass with the empty configuration: two pay entries
    // give two passes, no ad entries give one.
    if (used.empty()) used.push_back(Config::AgentConfig::GetEmptyConfig<C>());
    for (const auto& config : used) {
        engine::Ref<B> agent = CreateAgent<B>(config, BaseName<B>());
        // An agent that could not be made is left out, so a list may be shorter than its
        // configurations, or empty, in which case FirstOf throws.
        if (!agent) continue;
        list.push_back(agent);
        _agents.push_back(agent);
        // typeid applied to this reference gives the object's dynamic class, not B, so the log
        // names the concrete agent. A class the registry does not know falls back to GetTypeName.
        const SdkAgent& made = *agent;
        const Util::Type* type = Util::TypeRegistry::Instance().Find(std::type_index(typeid(made)));
        engine::Debug::Log(platform::Format("Create Agent {0} : {1}", type ? type->FullName() : agent->GetTypeName(),
                                            agent->gameObject().name()));
    }
}

// Goes from class name to registered type, factory, component and child object. Each failed step
// returns a null Ref, which the caller skips. An empty class name is passed over without a log
// entry; an unknown one is logged.
template <class B>
engine::Ref<B> AgentHub::CreateAgent(const std::shared_ptr<Config::AgentConfig>& config, std::string_view baseName) {
    if (!config) {
        engine::Debug::LogError("Try Create " + std::string(baseName) + " with null config");
        return {};
    }
    const std::string className = config->stageAgentName();
    if (className.empty()) return {};
    // A configured "SamplePayAgent" is looked up as "CoreKit.Agent.SamplePayAgent", the form under
    // which RegisterAgentClass stores it.
    const std::string fullName = kAgentNamespace + className;
    const Util::Type* type = Util::ReflectionUtil::GetTypeInAllAssembly(fullName);
    if (!type) {
        engine::Debug::LogError("Class Not Fount: " + platform::QuotedInput(fullName));
        return {};
    }
    const AgentFactory* factory = type->GetAttribute<AgentFactory>(false);
    // Turns down a class of another kind, such as an ad agent listed under pay, and abstract
    // bases, which are registered without a factory. Nothing has been constructed at this point.
    if (!type->IsAssignableTo<B>() || !factory || !factory->Create) return {};
    std::unique_ptr<engine::Component> made = factory->Create();
    // Tests the real object before its GameObject exists, so a mismatch leaves no empty child
    // behind and the unique_ptr frees the component.
    if (!dynamic_cast<B*>(made.get())) return {};
    const auto object = engine::GameObject::Create(className, &transform());
    const engine::Ref<B> agent = object->AddComponent(std::move(made)).As<B>();
    // The factory constructs without arguments, so the configuration reaches the agent only
    // through this call, not in its constructor.
    if (agent) agent->Setup(config);
    return agent;
}

// ---- agents

bool AgentHub::Inited() const {
    for (const auto& agent : _agents) {
        const SdkAgent* live = agent.get();
        if (!live) continue;
        const bool counts = dynamic_cast<const BaseAccountAgent*>(live) || dynamic_cast<const BasePayAgent*>(live);
        if (counts && !live->SdkInited()) return false;
    }
    return true;
}

template <class B>
engine::Ref<B> AgentHub::FirstOf(const std::vector<engine::Ref<B>>& list, const char* kind) const {
    if (list.empty())
        throw AgentNotFoundException(std::string(kind) + " not found" +
                                     (configMissing_ ? ": the distribution configuration is missing or unreadable"
                                                     : ": the build configuration created none"));
    // Entries stay in the list when an agent is destroyed, so the returned Ref can be null even
    // though nothing was thrown.
    return list.front();
}

engine::Ref<BaseAccountAgent> AgentHub::Account() const { return FirstOf(_accountAgents, "AccountAgent"); }
engine::Ref<BasePayAgent> AgentHub::Pay() const { return FirstOf(_payAgents, "PayAgent"); }
engine::Ref<BaseAdAgent> AgentHub::Ad() const { return FirstOf(_adAgents, "AdAgent"); }
engine::Ref<BaseSpecialAgent> AgentHub::Special() const { return FirstOf(_specialAgents, "SpecialAgent"); }

namespace {
// Returns the first match in configuration order. Unlike FirstOf it answers a miss with null
// instead of an exception, and it passes over destroyed agents and those without a configuration.
template <class B>
engine::Ref<B> ByType(const std::vector<engine::Ref<B>>& list, Config::UniversalSdkType universalType) {
    for (const auto& agent : list)
        if (agent && agent->agentConfig && agent->agentConfig->universalType == universalType) return agent;
    return {};
}
}  // namespace

engine::Ref<BaseAccountAgent> AgentHub::GetAccountAgent(Config::UniversalSdkType t) const { return ByType(_accountAgents, t); }
engine::Ref<BasePayAgent> AgentHub::GetPayAgent(Config::UniversalSdkType t) const { return ByType(_payAgents, t); }
engine::Ref<BaseAdAgent> AgentHub::GetAdAgent(Config::UniversalSdkType t) const { return ByType(_adAgents, t); }
engine::Ref<BaseSpecialAgent> AgentHub::GetPaySpecialAgent(Config::UniversalSdkType t) const {
    return ByType(_specialAgents, t);
}

// ---- linking

void AgentHub::recvAndroidAgentCreated() {
    // Set before LinkAndInit, which tests it. If the engine-side agents are not there yet, the
    // flag remembers the message for Awake.
    androidAgentsCreated = true;
    LinkAndInit();
}

void AgentHub::LinkAndInit() {
    // Whichever side comes second links.
    if (!androidAgentsCreated || !stageAgentsCreated) return;
    // Linking precedes the init call, so the agents have been offered their Java objects before
    // Java is asked to initialise the SDKs.
    LinkAgents();
    callInitSdk();
}

void AgentHub::LinkAgents() {
    // One Java agent that fails to link must not keep the others (and "callInitSdk") from Java.
    auto link = [this](const AgentRef& agent) {
        const std::string javaName = GetAndroidAgentName(agent);
        // No Java counterpart: the agent is gone, has no configuration, or its kind is None.
        if (javaName.empty()) return;
        try {
            // Fetching the Java agent and linking it are both inside the try. Only a JavaException
            // is caught; another exception ends the loop and reaches the caller.
            agent->LinkAgent(GetAndroidAgent(javaName));
        } catch (const android::JavaException& e) {
            engine::Debug::LogError(agent->name() + " Link Failed : " + platform::QuotedInput(e.what()));
        }
    };
    for (const auto& agent : _accountAgents) link(agent);
    for (const auto& agent : _payAgents) link(agent);
    for (const auto& agent : _adAgents) link(agent);
    for (const auto& agent : _specialAgents) link(agent);
}

void AgentHub::callInitSdk() {
    engine::Debug::Log("callInitSdk");
    stageActivity().Call("callInitSdk");
}

std::string AgentHub::GetAndroidAgentName(const AgentRef& agent) const {
    if (!agent || !agent->agentConfig) return {};
    const Config::AndroidAgentType kind = agent->agentConfig->androidAgentInfo.androidAgent;
    if (kind == Config::AndroidAgentType::None) return {};
    const auto name = platform::EnumName(kind);
    // A kind whose enum name is "Sample" ends in "SampleAgent". A value without a name is written
    // as its number, so 42 would end in "42Agent".
    return "com.tandelle.sdk.agent." + (name ? std::string(*name) : std::to_string(static_cast<int>(kind))) + "Agent";
}

android::JavaObject AgentHub::GetAndroidAgent(const std::string& agentName) {
    engine::Debug::Log("Try get android agent : " + agentName);
    if (agentName.empty()) return {};
    return stageActivity().Call<android::JavaObject>("getUnlinkAgent", agentName);
}

// ---- the current activity

const android::JavaObject& AgentHub::stageActivity() {
    // The Java lookup runs only while nothing is cached. If it throws, the member is not assigned
    // and the next call tries again.
    if (stageActivity_.IsNull())
        stageActivity_ = android::JavaClass::Get(android::kPlayerClassName)
                             .GetStatic<android::JavaObject>(android::kCurrentActivityField);
    return stageActivity_;
}

void AgentHub::RoleCall(const char* method, const UserInfoProperties& properties) {
    // userInfo accumulates across the role calls: after callEnterServer("1", "A"),
    // callRoleLevelUp("5") sends level 5 together with server 1, unless userInfo was replaced in
    // between. The update stays even when the Java call throws.
    userInfo.SetUserInfoProperties(properties);
    stageActivity().Call(method, userInfo.ToString());
}

void AgentHub::callEnterServer(const std::string& serverId, const std::string& serverName) {
    UserInfoProperties properties;
    properties.ServerId = serverId;
    properties.ServerName = serverName;
    RoleCall("callEnterServer", properties);
}
void AgentHub::callCreateRole(const std::string& roleId, const std::string& roleName) {
    UserInfoProperties properties;
    properties.RoleId = roleId;
    properties.RoleName = roleName;
    RoleCall("callCreateRole", properties);
}
// Level comes first, then name, then id. All three are strings, so a mixed-up order still
// compiles.
void AgentHub::callEnterGame(const std::string& roleLevel, const std::string& roleName, const std::string& roleId) {
    UserInfoProperties properties;
    properties.RoleLevel = roleLevel;
    properties.RoleName = roleName;
    properties.RoleId = roleId;
    RoleCall("callEnterGame", properties);
}
void AgentHub::callRoleLevelUp(const std::string& roleLevel) {
    UserInfoProperties properties;
    properties.RoleLevel = roleLevel;
    RoleCall("callRoleLevelUp", properties);
}

bool AgentHub::callCanShowExitDialog() { return stageActivity().Call<bool>("callCanShowExitDialog"); }
// The optional keeps a null answer from Java apart from an empty string.
std::optional<std::string> AgentHub::callGetChannelId() {
    return stageActivity().Call<std::optional<std::string>>("callGetChannelId");
}
std::string AgentHub::callGetChannelTag() { return stageActivity().Call<std::string>("callGetChannelTag"); }
std::string AgentHub::callGetProduct() { return stageActivity().Call<std::string>("callGetProduct"); }
void AgentHub::callShowPrivacy() { stageActivity().Call("callShowPrivacy"); }
std::string AgentHub::callGetPrivacyJsonInfo(const std::string& key) {
    return stageActivity().Call<std::string>("callGetPrivacyJsonInfo", key);
}
std::string AgentHub::callGetProtocolsJson() { return stageActivity().Call<std::string>("callGetProtocolsJson"); }
void AgentHub::callInitAudioFocusAgent() { stageActivity().Call("callInitAudioFocusAgent"); }
bool AgentHub::callRequestAudioFocus() { return stageActivity().Call<bool>("callRequestAudioFocus"); }
void AgentHub::callAbandonAudioFocus() { stageActivity().Call("callAbandonAudioFocus"); }
std::string AgentHub::callGetOldHistoryOrderList() { return stageActivity().Call<std::string>("callGetOldHistoryOrderList"); }
void AgentHub::callSetGameVersion(const std::string& gameVersion) { stageActivity().Call("callSetGameVersion", gameVersion); }
std::string AgentHub::callGetGameVersion() { return stageActivity().Call<std::string>("callGetGameVersion"); }
void AgentHub::toast(const std::string& message) { stageActivity().Call("toast", message); }

// ---- Java's messages and hooks

void AgentHub::recvAudioFocusResult(const std::string& text) { callback_.OnAudioFocus(text); }
void AgentHub::recvDisAgreePrivacy(const std::string& text) { callback_.OnDisAgreePrivacy(text); }
void AgentHub::recvCancelUpdate(const std::string& text) { callback_.OnCancelUpdate(text); }
void AgentHub::recvConfigurationChanged(const std::string& text) { callback_.OnConfigurationChanged(text); }

// Ties the throttle helper's static update to the hub's fixed step.
void AgentHub::FixedUpdate() { Util::ThrottleUtils::Update(); }

void AgentHub::OnApplicationFocus(bool) {}

void AgentHub::OnDestroy() { stageActivity_.Dispose(); }

const engine::MessageTable* AgentHub::GetMessageTable() const {
    // Built once and shared by all calls, so the returned pointer stays valid. The names are the
    // method names carried by the messages and must match what Java sends. A member pointer to the
    // virtual recvConfigurationChanged still calls an override.
    static const auto table = engine::MessageTable::Of<AgentHub>(
        {{"recvAndroidAgentCreated", &AgentHub::recvAndroidAgentCreated},
         {"recvAudioFocusResult", &AgentHub::recvAudioFocusResult},
         {"recvDisAgreePrivacy", &AgentHub::recvDisAgreePrivacy},
         {"recvCancelUpdate", &AgentHub::recvCancelUpdate},
         {"recvConfigurationChanged", &AgentHub::recvConfigurationChanged}});
    return &table;
}

}  // namespace CoreKit::Agent
