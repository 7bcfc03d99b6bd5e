/*
 * Turns an exception_ptr into a stderr line by rethrowing it, unless the caller's handler takes
 * the error first.
 */
#include "task/Unhandled.h"

#include <cstdio>

namespace platform {

namespace {
void Print(const char* where, const std::exception_ptr& error) noexcept {
    try {
        // Rethrowing a null exception_ptr is undefined, so an empty one prints `where` alone.
        if (error) std::rethrow_exception(error);
        std::fprintf(stderr, "%s\n", where);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an exception of unknown type\n", where);
    }
}
}  // namespace

void ReportUnhandled(const char* where, std::exception_ptr error,
                     const std::function<void(std::exception_ptr)>& handler) noexcept {
    if (handler) {
        try {
            handler(error);
            return;
        } catch (...) {
            // Control then falls through, so the original error is still printed, as a second
            // line.
            Print("exception handler threw", std::current_exception());
        }
    }
    Print(where, error);
}

}  // namespace platform
