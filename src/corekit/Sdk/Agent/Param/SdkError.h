#pragma once

#include <exception>
#include <string>

namespace CoreKit::Agent {

// A native SDK's failure as it crosses the bridge.
class SdkError {
public:
    // No failure yet (the error side of a result starts this way).
    SdkError() = default;
    explicit SdkError(std::string errorCode, std::string message = {}, std::exception_ptr exception = nullptr)
        : errorCode(std::move(errorCode)), message(std::move(message)), exception(std::move(exception)) {}

    std::string errorCode;
    std::string message;
    // The underlying failure, or none.
    std::exception_ptr exception;
};

}  // namespace CoreKit::Agent
