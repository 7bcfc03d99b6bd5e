#pragma once

// A Java side for the agent hub: the current activity and the Java agents of the channels as
// scripted fakes, and a distribution configuration built in code.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreKitTestSupport.h"
#include "android/CurrentActivity.h"
#include "android/EngineMessage.h"
#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "android/ScriptedFake.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "task/MainThreadDispatcher.h"

namespace corekit_test {

using namespace CoreKit::Config;

template <class E> struct ConfigOfKind;
template <> struct ConfigOfKind<StageAccountAgent> { using type = AccountAgentConfig; };
template <> struct ConfigOfKind<StagePayAgent> { using type = PayAgentConfig; };
template <> struct ConfigOfKind<StageAdAgent> { using type = AdAgentConfig; };
template <> struct ConfigOfKind<StageSpecialAgent> { using type = SpecialAgentConfig; };

// The configuration of one agent naming the agent class `agent` (its kind follows from the enum).
template <class E>
typename ConfigOfKind<E>::type AgentConfigFor(E agent, AndroidAgentType java = AndroidAgentType::None,
                                              UniversalSdkType type = UniversalSdkType::Unknown) {
    typename ConfigOfKind<E>::type c;
    c.stageAgent = agent;
    c.androidAgentInfo.androidAgent = java;
    c.universalType = type;
    return c;
}

// Fresh engine, Java side and configuration per test; the test's thread is the main thread.
class AgentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        ApplyFolders();
        platform::MainThreadDispatcher::Instance().SetMainThread();
        CoreKit::Agent::AgentHub::SetMainThreadId(std::this_thread::get_id());
        android::JavaRegistry::Instance().Reset();
        android::JavaVm::Reset();
        android::SetEngineMessageSink([](const std::string& path, const std::string& method, const std::string& text) {
            engine::Engine::SendMessage(path, method, text);
        });
        SdkConfigManager::ResetForTests();
        baseline_ = android::JavaRegistry::LiveReferences();

        activity = android::ScriptedFake::Register("com.tandelle.app.GameActivity");
        activity->AnswerWith("getUnlinkAgent", [this](const android::JavaArgs& args) -> android::JavaValue {
            const auto found = javaAgents_.find(args.at(0).AsString());
            if (found == javaAgents_.end()) return {};
            return found->second.second;
        });
        android::SetCurrentActivity(activity->NewInstance());
    }

    void TearDown() override {
        engine::Engine::Reset();
        SdkConfigManager::ResetForTests();
        android::SetEngineMessageSink(nullptr);
        android::SetCurrentActivity(nullptr);
        javaAgents_.clear();
        EXPECT_EQ(android::JavaRegistry::LiveReferences(), baseline_) << "a Java handle was not released";
    }

    // A Java agent class "com.tandelle.sdk.agent.<kind>Agent" with one instance that the
    // activity's "getUnlinkAgent" hands out.
    // Instance fields (a name and its initial value) are declared before the instance is made.
    std::shared_ptr<android::ScriptedFake> JavaAgent(const std::string& kind,
                                                     const std::vector<std::pair<std::string, android::JavaValue>>& fields = {}) {
        const std::string name = "com.tandelle.sdk.agent." + kind + "Agent";
        auto fake = android::ScriptedFake::Register(name);
        for (const auto& [field, initial] : fields) fake->Class().AddField(field, initial);
        javaAgents_[name] = {fake, fake->NewInstance()};
        return fake;
    }

    void UseBuild(const SdkConfigBuild& build) {
        auto config = std::make_shared<GameConfig>();
        config->Distro.BuildConfig = build;
        SdkConfigManager::setGameConfig(std::move(config));
    }

    static void Frame() { engine::Engine::Tick(0.02f); }
    static void SendToHub(const std::string& method, const std::string& text = {}) {
        android::SendEngineMessage("AgentHub", method, text);
    }

    std::shared_ptr<android::ScriptedFake> activity;

private:
    std::map<std::string, std::pair<std::shared_ptr<android::ScriptedFake>, std::shared_ptr<android::FakeObject>>> javaAgents_;
    int baseline_ = 0;
};

}  // namespace corekit_test
