/*
 * Resets process-wide singletons around a test and collects log lines under a lock. EngineFixture
 * resets the engine first, then makes the calling thread the main one for both the dispatcher and
 * the agent hub, and ends by installing a blank configuration. LogLines listens to the engine's
 * log for its own lifetime and answers substring queries.
 */
#pragma once

// A fresh engine, Java side and (empty) distribution configuration for each test; the test's
// thread is the main thread.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "task/MainThreadDispatcher.h"

namespace services_core_test {

// Every engine log line while it lives, from any thread.
class LogLines {
public:
    LogLines() {
        token_ = engine::Debug::AddLogCallback([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(t, m);
        });
    }
    ~LogLines() { engine::Debug::RemoveLogCallback(token_); }
    // The registered callback holds this object's address and the destructor removes it by token,
    // so a copy would end the original's listening.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    bool Has(const std::string& part) const { return Find(part, nullptr); }
    bool Has(engine::LogType type, const std::string& part) const { return Find(part, &type); }

private:
    // A null type matches every level. The lock is needed because other threads may log during the
    // search.
    bool Find(const std::string& part, const engine::LogType* type) const {
        std::lock_guard lock(mutex_);
        for (const auto& [t, m] : lines_)
            if ((!type || t == *type) && m.find(part) != std::string::npos) return true;
        return false;
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<engine::LogType, std::string>> lines_;
    engine::LogCallbackList::Token token_ = 0;
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        platform::MainThreadDispatcher::Instance().SetMainThread();
        CoreKit::Agent::AgentHub::SetMainThreadId(std::this_thread::get_id());
        android::JavaRegistry::Instance().Reset();
        android::JavaVm::Reset();
        CoreKit::Config::SdkConfigManager::ResetForTests();
        // With an object installed, code that asks for the configuration gets this blank one; a
        // test that wants the file read must reset the manager again.
        CoreKit::Config::SdkConfigManager::setGameConfig(std::make_shared<CoreKit::Config::GameConfig>());
    }
    void TearDown() override {
        engine::Engine::Reset();
        CoreKit::Config::SdkConfigManager::ResetForTests();
    }
};

}  // namespace services_core_test
