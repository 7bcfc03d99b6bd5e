#pragma once

// A fresh engine, Java side and (empty) distribution configuration for each test; the test's
// thread is the main thread.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "engine/Engine.h"
#include "task/MainThreadDispatcher.h"

namespace services_core_test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        platform::MainThreadDispatcher::Instance().SetMainThread();
        CoreKit::Agent::AgentHub::SetMainThreadId(std::this_thread::get_id());
        android::JavaRegistry::Instance().Reset();
        android::JavaVm::Reset();
        CoreKit::Config::SdkConfigManager::ResetForTests();
        CoreKit::Config::SdkConfigManager::setGameConfig(std::make_shared<CoreKit::Config::GameConfig>());
    }
    void TearDown() override {
        engine::Engine::Reset();
        CoreKit::Config::SdkConfigManager::ResetForTests();
    }
};

}  // namespace services_core_test
