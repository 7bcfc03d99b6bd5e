#pragma once

#include <functional>

namespace platform {

// Somewhere work can be queued: the thread pool, the main-thread dispatcher.
class Executor {
public:
    virtual ~Executor() = default;
    // May throw when the executor takes no more work (a pool that was shut down).
    virtual void Post(std::function<void()> work) = 0;
};

}  // namespace platform
