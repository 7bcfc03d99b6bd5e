#pragma once

#include <exception>
#include <functional>

namespace platform {

// Reports an exception that nobody is left to catch (a queued action, a timer, pool work): to
// `handler` when one is set, else to stderr as "<where>: <what>". A handler that throws itself is
// reported to stderr too; nothing escapes.
void ReportUnhandled(const char* where, std::exception_ptr error,
                     const std::function<void(std::exception_ptr)>& handler = nullptr) noexcept;

}  // namespace platform
