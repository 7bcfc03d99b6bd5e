#pragma once

// Progress of an operation that completes on a later frame (an async scene load). A copyable handle.

#include <functional>
#include <memory>

namespace engine {

class AsyncOperation {
public:
    AsyncOperation();

    // False for an operation that could not start (an unknown scene); such an operation is done.
    bool IsValid() const;
    bool isDone() const;
    // 0 to 1; a scene load rests at 0.9 while allowSceneActivation is false.
    float progress() const;
    int priority() const;
    void SetPriority(int priority);
    bool allowSceneActivation() const;
    void SetAllowSceneActivation(bool allow);

    // Runs on the main thread when the operation completes; at once when it already has.
    void OnCompleted(std::function<void(const AsyncOperation&)> callback);

    struct State;
    explicit AsyncOperation(std::shared_ptr<State> state) : state_(std::move(state)) {}
    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
