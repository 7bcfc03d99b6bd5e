/*
 * Carries an agent through its life and routes its messages. Awake gives the object a name unique
 * among its siblings, Setup stores the configuration, LinkAgent tells Java the object's path, and
 * OnDestroy lets the Java object go. Java sends its answers to that path, so the name must be
 * settled before linking, and Setup must come first for the parameters to be sent.
 */
#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "text/Format.h"
#include "text/Utf16.h"

namespace CoreKit::Agent {

engine::Ref<AgentHub> SdkAgent::Hub() { return AgentHub::Instance(); }

SdkAgent& SdkAgent::Setup(std::shared_ptr<Config::AgentConfig> config) {
    // Stored before Init, so an override of Init can read it.
    agentConfig = std::move(config);
    Init();
    return *this;
}

const android::JavaObject* SdkAgent::androidAgent() const {
    if (_androidAgent.IsNull()) {
        engine::Debug::LogError(GetShortTypeName() + "'s AndroidAgent not linked, but still try to access it. ");
        return nullptr;
    }
    return &_androidAgent;
}

void SdkAgent::LinkAgent(android::JavaObject androidAgent) {
    if (androidAgent.IsNull()) {
        engine::Debug::LogError(name() + " Link Failed : AndroidAgent is Null!");
        return;
    }
    std::string params;
    // With no configuration or no parameters, Java receives empty text instead of an empty JSON
    // object.
    if (agentConfig && !agentConfig->sdkParams.empty()) params = Util::JsonUtil::ToJson(agentConfig->sdkParams);
    // Kept before the call, because Call looks the agent up through androidAgent() and would only
    // log an error while none is stored.
    _androidAgent = std::move(androidAgent);
    try {
        Call("callLinkAgent", GetPath(), params);
    } catch (...) {
        // A Java agent that refused the link sends nothing to this agent's path: not linked.
        _androidAgent.Dispose();
        throw;
    }
}

std::string SdkAgent::GetPath() const {
    const std::string path = gameObject().GetPath();
    engine::Debug::Log(GetShortTypeName() + " Path Is " + path);
    return path;
}

void SdkAgent::recvSdkInitSuccess(const std::string& /*arg*/) { SetSdkInited(true); }

bool SdkAgent::InvokeSdkMethod(std::string_view methodName, const std::string& arg) {
    // The virtual table belongs to the concrete class and falls back to its parents. A true result
    // means that a handler was found and returned; an exception from it reaches the caller.
    const engine::MessageTable* table = GetMessageTable();
    const engine::MessageTable::Handler* handler = table ? table->Find(methodName) : nullptr;
    if (!handler) {
        engine::Debug::LogError("Method not found : " + platform::QuotedInput(methodName) + " in " + GetShortTypeName());
        return false;
    }
    (*handler)(*this, arg);
    return true;
}

android::JavaRawRef SdkAgent::GetRawObject() const {
    const android::JavaObject* agent = androidAgent();
    return agent ? agent->GetRawObject() : 0;
}

android::JavaRawRef SdkAgent::GetRawClass() const {
    const android::JavaObject* agent = androidAgent();
    return agent ? agent->GetRawClass() : 0;
}

void SdkAgent::Awake() {
    const std::string className = GetShortTypeName();
    const engine::Transform* parent = transform().parent();
    // Skips this object itself and empty child slots. Without a parent no name counts as taken, so
    // n stays 0.
    auto taken = [&](const std::string& candidate) {
        if (!parent) return false;
        for (const auto& child : parent->children())
            if (child && child.get() != &transform() && child->gameObject().name() == candidate) return true;
        return false;
    };
    std::string objectName;
    // Gaps are filled: with siblings AndroidPayAgent_0 and AndroidPayAgent_2, n = 0 is taken and
    // the new object becomes AndroidPayAgent_1.
    for (int n = 0;; ++n) {
        objectName = platform::Format("{0}_{1}", className, n);
        if (!taken(objectName)) break;
    }
    gameObject().SetName(objectName);
}

void SdkAgent::OnDestroy() { _androidAgent.Dispose(); }

const engine::MessageTable* SdkAgent::GetMessageTable() const {
    static const auto table = engine::MessageTable::Of<SdkAgent>({{"recvSdkInitSuccess", &SdkAgent::recvSdkInitSuccess}});
    return &table;
}

}  // namespace CoreKit::Agent
