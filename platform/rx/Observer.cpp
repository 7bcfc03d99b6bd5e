/*
 * Routes reported errors to one process-wide handler, or to stderr when none is set. The handler
 * slot is guarded by handlerMutex, and reporting works on a copy of it.
 */
#include "rx/Observer.h"

#include <cstdio>
#include <mutex>

namespace rx {
namespace {

std::mutex handlerMutex;
std::function<void(std::exception_ptr)>& Handler() {
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}

void PrintError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rx: unhandled error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "rx: unhandled error of an unknown type\n");
    }
}

}  // namespace

void SetUnhandledErrorHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(handlerMutex);
    Handler() = std::move(handler);
}

void ReportUnhandledError(std::exception_ptr error) {
    // The copy is called after the lock is released, so a handler may install another one without
    // deadlocking.
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    try {
        if (handler) handler(error);
        else PrintError(error);
    } catch (...) {
        // What the handler itself throws is printed and goes no further.
        PrintError(std::current_exception());
    }
}

}  // namespace rx
