#pragma once

#include <gtest/gtest.h>

#include "android/EngineMessage.h"
#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "task/MainThreadDispatcher.h"

// Each test starts with an empty class path, fresh attach counts and the test's thread as the
// engine's main thread.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainThreadDispatcher::Instance().SetMainThread();
        android::JavaRegistry::Instance().Reset();
        android::JavaVm::Reset();
        android::SetEngineMessageSink(nullptr);
        baseline_ = android::JavaRegistry::LiveReferences();
    }
    void TearDown() override { EXPECT_EQ(android::JavaRegistry::LiveReferences(), baseline_) << "a handle leaked"; }

    int baseline_ = 0;
};
