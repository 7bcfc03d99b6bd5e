#pragma once

// Widgets are main-thread state. In Debug builds a call from another thread throws at once with
// a message naming the call, instead of racing the frame loop.

#include <stdexcept>
#include <string>

#include "task/MainThreadDispatcher.h"

namespace platform::detail {

inline void CheckMainThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    if (MainThreadDispatcher::Instance().IsOffMainThread())
        throw std::logic_error(std::string(what) + " called off the main thread: UI state belongs to the main thread");
#endif
}

}  // namespace platform::detail
