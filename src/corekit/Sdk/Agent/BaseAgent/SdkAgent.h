#pragma once

// Base of every agent: the engine-side partner of one Java agent of a channel SDK, a child of the
// hub's object named "<Class>_<n>". Java answers with engine messages to "AgentHub/<Class>_<n>";
// they, and InvokeSdkMethod, reach only the handlers an agent class declares in its message table.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "android/JavaObject.h"
#include "corekit/Sdk/Agent/SdkCallback.h"
#include "corekit/Sdk/Config/AgentConfig.h"
#include "engine/Component.h"

namespace CoreKit::Agent {

class AgentHub;

class SdkAgent : public engine::Component {
public:
    static engine::Ref<AgentHub> Hub();

    // The agent's configuration, set by Setup.
    std::shared_ptr<Config::AgentConfig> agentConfig;

    // Stores the configuration and calls Init.
    SdkAgent& Setup(std::shared_ptr<Config::AgentConfig> config);

    // The Java SDK behind this agent reported a successful initialisation.
    virtual bool SdkInited() const { return sdkInited_; }
    virtual void SetSdkInited(bool value) { sdkInited_ = value; }

    bool Linked() const { return !_androidAgent.IsNull(); }
    // The linked Java agent; null (after an error log) when there is none.
    const android::JavaObject* androidAgent() const;

    // Keeps the Java agent and sends it "callLinkAgent"(path, parameters as JSON). When that call
    // fails the agent is left unlinked and the failure reaches the caller.
    virtual void LinkAgent(android::JavaObject androidAgent);

    // The object names from the root joined by "/" ("AgentHub/AndroidPayAgent_0").
    std::string GetPath() const;

    // Engine message "recvSdkInitSuccess"; the argument is ignored.
    virtual void recvSdkInitSuccess(const std::string& arg);

    // Runs the declared handler of that name with `arg`; an undeclared name is logged and refused.
    bool InvokeSdkMethod(std::string_view methodName, const std::string& arg);

    // Java calls on the linked agent. Unlinked: logged (see androidAgent) and answered with the
    // default value (nothing, false, 0, empty text, a null object). A typed array argument
    // (std::vector of std::string, bool or std::int32_t) travels as one Java String[], boolean[]
    // or int[]; Java failures reach the caller as JavaException.
    template <class R = void, class... A>
    R Call(std::string_view methodName, A&&... args) const {
        const android::JavaObject* agent = androidAgent();
        if (!agent) return Default<R>();
        return agent->Call<R>(methodName, std::forward<A>(args)...);
    }
    template <class R = void, class... A>
    R CallStatic(std::string_view methodName, A&&... args) const {
        const android::JavaObject* agent = androidAgent();
        if (!agent) return Default<R>();
        return agent->CallStatic<R>(methodName, std::forward<A>(args)...);
    }
    template <class T>
    T Get(std::string_view fieldName) const {
        const android::JavaObject* agent = androidAgent();
        return agent ? agent->Get<T>(fieldName) : T{};
    }
    template <class T>
    void Set(std::string_view fieldName, T&& val) const {
        if (const android::JavaObject* agent = androidAgent()) agent->Set(fieldName, std::forward<T>(val));
    }
    template <class T>
    T GetStatic(std::string_view fieldName) const {
        const android::JavaObject* agent = androidAgent();
        return agent ? agent->GetStatic<T>(fieldName) : T{};
    }
    template <class T>
    void SetStatic(std::string_view fieldName, T&& val) const {
        if (const android::JavaObject* agent = androidAgent()) agent->SetStatic(fieldName, std::forward<T>(val));
    }
    // The raw references, 0 when unlinked (logged like the calls).
    android::JavaRawRef GetRawObject() const;
    android::JavaRawRef GetRawClass() const;

protected:
    SdkAgent() = default;

    virtual void Init() {}
    // Names the object "<Class>_<n>" with the lowest n no sibling uses.
    void Awake() override;
    // Releases the Java agent.
    void OnDestroy() override;
    const engine::MessageTable* GetMessageTable() const override;

    AgentRef Self() { return AgentRef(this); }

private:
    template <class R>
    static R Default() {
        if constexpr (!std::is_void_v<R>) return R{};
    }

    android::JavaObject _androidAgent;
    std::atomic<bool> sdkInited_{false};  // read off the main thread by the adaptor's readiness checks
};

}  // namespace CoreKit::Agent
