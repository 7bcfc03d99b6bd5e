#pragma once

// Tests only: the build cache of StageSdkConfig lives for the process.

namespace CoreKit::Config::test_support {

void ForgetStageSdkConfigCache();

}  // namespace CoreKit::Config::test_support
