#include "corekit/Sdk/Agent/TandelleMainThreadDispatcher.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/Debug.h"

namespace CoreKit::Agent {

namespace {

struct Queues {
    std::mutex lock;
    std::vector<std::function<void()>> UpdateQueue1;
    std::vector<std::function<void()>> UpdateQueue2;
    std::vector<std::function<void()>>* CurrentQueue = &UpdateQueue1;
    std::vector<std::function<void()>>* ExecutionQueue = &UpdateQueue2;
    // Read without the lock by the frame step: one flag test when nothing is queued.
    std::atomic<bool> NoUpdate{true};
};

Queues& State() {
    static auto* queues = new Queues();
    return *queues;
}

}  // namespace

void TandelleMainThreadDispatcher::ExecuteUpdate(std::function<void()> action) {
    Queues& q = State();
    std::lock_guard guard(q.lock);
    q.CurrentQueue->push_back(std::move(action));
    q.NoUpdate.store(false, std::memory_order_release);
}

void TandelleMainThreadDispatcher::Update() {
    Queues& q = State();
    if (q.NoUpdate.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>>* running;
    {
        std::lock_guard guard(q.lock);
        std::swap(q.CurrentQueue, q.ExecutionQueue);
        q.NoUpdate.store(true, std::memory_order_release);
        running = q.ExecutionQueue;
    }
    // Only the main thread touches the execution list, so it runs outside the lock.
    for (auto& action : *running) {
        if (!action) continue;
        try {
            action();
        } catch (...) {
            engine::Debug::LogException(std::current_exception());
        }
    }
    running->clear();
}

}  // namespace CoreKit::Agent
