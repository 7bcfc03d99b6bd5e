#pragma once

// The one native-agent bridge: a persistent engine object "AgentHub" made before the first scene.
// It creates one agent per configured agent of the distribution's build (an empty agent for a
// kind without one) as its children, links them with their Java agents once the Java side reports
// "recvAndroidAgentCreated", asks Java to initialise the SDKs, answers the calls that go to the
// app's current activity and owns the bridge's SdkCallback and UserInfo. Main thread only, except
// the static thread helpers.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "android/JavaObject.h"
#include "corekit/Sdk/Agent/BaseAgent/BaseAccountAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/BaseAdAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/BasePayAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/BaseSpecialAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"
#include "corekit/Sdk/Agent/Param/UserInfo.h"
#include "corekit/Sdk/Agent/SdkCallback.h"
#include "corekit/Sdk/Agent/TandelleMainThreadDispatcher.h"
#include "corekit/Sdk/Config/SdkConfig.h"
#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "engine/Component.h"

namespace CoreKit::Agent {

// Asked for the agent of a kind that has none ("PayAgent not found: ...").
class AgentNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AgentHub : public engine::Component {
public:
    AgentHub() = default;

    // The start-up hook (before the first scene loads): routes Java's engine messages to the
    // engine, records the main thread and makes the hub.
    static void CreateHubOnStart();
    static void InitMainThread();
    static void SetMainThreadId(std::thread::id thread);
    static std::thread::id mainThread();

    // The live hub; made on first use (an object "AgentHub", kept across scene loads).
    static engine::Ref<AgentHub> Instance();

    // The dispatcher component on the hub's object.
    engine::Ref<::CoreKit::Agent::TandelleMainThreadDispatcher> TandelleMainThreadDispatcher;
    // The player's role data sent to Java; others may replace it (a logout puts an empty one).
    UserInfo userInfo;
    bool stageAgentsCreated = false;
    bool androidAgentsCreated = false;

    SdkCallback& Callback() { return callback_; }
    const SdkCallback& Callback() const { return callback_; }

    // No account or pay agent is still uninitialised (ad and special agents do not count).
    bool Inited() const;

    // The first agent of the kind; AgentNotFoundException when the kind has none.
    engine::Ref<BaseAccountAgent> Account() const;
    engine::Ref<BasePayAgent> Pay() const;
    engine::Ref<BaseAdAgent> Ad() const;
    engine::Ref<BaseSpecialAgent> Special() const;

    // The first agent of the kind configured with that channel identity, or null.
    engine::Ref<BaseAccountAgent> GetAccountAgent(Config::UniversalSdkType universalType) const;
    engine::Ref<BasePayAgent> GetPayAgent(Config::UniversalSdkType universalType) const;
    engine::Ref<BaseAdAgent> GetAdAgent(Config::UniversalSdkType universalType) const;
    engine::Ref<BaseSpecialAgent> GetPaySpecialAgent(Config::UniversalSdkType universalType) const;

    // Every live agent that is a T, in creation order.
    template <class T>
    std::vector<engine::Ref<T>> GetAgents() const {
        std::vector<engine::Ref<T>> out;
        for (const auto& agent : _agents)
            if (auto typed = agent.template As<T>()) out.push_back(typed);
        return out;
    }
    template <class T>
    engine::Ref<T> GetAgent() const {
        for (const auto& agent : _agents)
            if (auto typed = agent.template As<T>()) return typed;
        return {};
    }
    // Agents implementing an interface that is not a component. The pointers are valid while the
    // agents live: use them at once, keep the agent's Ref otherwise.
    template <class T>
    std::vector<T*> GetInterfaces() const {
        std::vector<T*> out;
        for (const auto& agent : _agents)
            if (T* typed = dynamic_cast<T*>(agent.get())) out.push_back(typed);
        return out;
    }

    // Java's message that its agents exist: links every agent and calls "callInitSdk" once the
    // engine-side agents exist too (again on every later message).
    void recvAndroidAgentCreated();
    // Links every agent again, without the checks and without "callInitSdk". A Java failure while
    // linking one agent is logged and leaves that agent unlinked; the others are still linked.
    void LinkAgents();
    virtual void callInitSdk();

    // "com.tandelle.sdk.agent." + the agent's Java kind + "Agent"; empty for a gone agent or one
    // without a Java kind.
    std::string GetAndroidAgentName(const AgentRef& agent) const;
    // The activity's "getUnlinkAgent"(agentName); null for an empty name.
    android::JavaObject GetAndroidAgent(const std::string& agentName);

    // Off the main thread: attaches the calling thread to the Java VM (false on the main thread
    // or when attaching fails).
    static bool TryAttachCurrentThreadToJvm();
    // Attaches as above unless the thread is attached already, runs the action, and detaches
    // again if this call attached, also when the action throws.
    static void CallJNIWithSafeThread(const std::function<void()>& action);

    // The app's current activity, fetched on first use and kept until the hub is destroyed.
    const android::JavaObject& stageActivity();

    // Calls on the current activity. The role calls first copy their non-empty arguments into
    // userInfo, then send its text form. Java failures reach the caller.
    void callEnterServer(const std::string& serverId, const std::string& serverName);
    void callCreateRole(const std::string& roleId, const std::string& roleName);
    void callEnterGame(const std::string& roleLevel, const std::string& roleName, const std::string& roleId);
    void callRoleLevelUp(const std::string& roleLevel);
    bool callCanShowExitDialog();
    // None when Java answers null.
    std::optional<std::string> callGetChannelId();
    std::string callGetChannelTag();
    std::string callGetProduct();
    void callShowPrivacy();
    std::string callGetPrivacyJsonInfo(const std::string& key);
    std::string callGetProtocolsJson();
    void callInitAudioFocusAgent();
    bool callRequestAudioFocus();
    void callAbandonAudioFocus();
    std::string callGetOldHistoryOrderList();
    void callSetGameVersion(const std::string& gameVersion);
    std::string callGetGameVersion();
    void toast(const std::string& message);

    // Java's messages to "AgentHub".
    void recvAudioFocusResult(const std::string& text);
    void recvDisAgreePrivacy(const std::string& text);
    void recvCancelUpdate(const std::string& text);
    virtual void recvConfigurationChanged(const std::string& text);

protected:
    // The creation step: the dispatcher, the agents, then the linking (which waits for Java).
    void Awake() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool hasFocus) override;
    // Releases the activity object.
    void OnDestroy() override;
    const engine::MessageTable* GetMessageTable() const override;

private:
    void CreateAgents(const Config::SdkConfigBuild& build);
    template <class C, class B>
    void CreateAgentsOfKind(const std::vector<C>& configs, std::vector<engine::Ref<B>>& list);
    template <class B>
    engine::Ref<B> CreateAgent(const std::shared_ptr<Config::AgentConfig>& config, std::string_view baseName);
    void LinkAndInit();
    template <class B>
    engine::Ref<B> FirstOf(const std::vector<engine::Ref<B>>& list, const char* kind) const;
    void RoleCall(const char* method, const UserInfoProperties& properties);

    SdkCallback callback_;
    std::vector<AgentRef> _agents;
    std::vector<engine::Ref<BaseAccountAgent>> _accountAgents;
    std::vector<engine::Ref<BasePayAgent>> _payAgents;
    std::vector<engine::Ref<BaseAdAgent>> _adAgents;
    std::vector<engine::Ref<BaseSpecialAgent>> _specialAgents;
    android::JavaObject stageActivity_;
    bool configMissing_ = false;
};

}  // namespace CoreKit::Agent
