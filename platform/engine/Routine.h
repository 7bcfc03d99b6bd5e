#pragma once

// Time-sliced routines: C++20 coroutines run by the frame loop on the main thread.
//
//   engine::Routine Blink(int times) {
//       for (int i = 0; i < times; ++i) {
//           co_await engine::WaitForSeconds{0.5f};   // scaled time: stands still at time scale 0
//           ...
//       }
//   }
//   component.StartCoroutine(Blink(3));
//
// A routine runs at once up to its first co_await, then resumes in the routine phase of later
// frames (after Update, see Engine.h), except WaitForEndOfFrame, which resumes at the end of the
// frame. It dies with its component (destroyed, or its object deactivated) or by StopCoroutine;
// its frame is then destroyed, so locals are released. An exception that escapes a routine is
// logged and ends it. Only the engine's waits can be awaited here (not tasks: use WaitUntil).
// Keep awaited expressions simple: `co_await engine::WaitForSeconds{s};`.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

class Component;
class AsyncOperation;

struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct WaitForEndOfFrame {};
// Resumes in the next frame's routine phase (the engine's "yield null").
struct NextFrame {};
// Polled once per frame in the routine phase.
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

namespace detail {

enum class WaitKind { None, NextFrame, Seconds, Realtime, EndOfFrame, Until, While, Routine };

struct RoutineState;

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double until = 0;
    int frame = 0;
    std::function<bool()> predicate;
    std::weak_ptr<RoutineState> routine;
};

// Sets the wait of the suspending routine (implemented in Routine.cpp).
void SuspendFor(RoutineState* state, RoutineWait wait);

}  // namespace detail

class Coroutine;

class Routine {
public:
    struct promise_type {
        detail::RoutineState* state = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            detail::RoutineWait wait;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) { detail::SuspendFor(h.promise().state, std::move(wait)); }
            void await_resume() const noexcept {}
        };

        Awaiter await_transform(WaitForSeconds w);
        Awaiter await_transform(WaitForSecondsRealtime w);
        Awaiter await_transform(WaitForEndOfFrame w);
        Awaiter await_transform(NextFrame w);
        Awaiter await_transform(WaitUntil w);
        Awaiter await_transform(WaitWhile w);
        // Waits until the other routine has finished (or was stopped).
        Awaiter await_transform(const Coroutine& other);
        // Starts the nested routine on the same component and waits for it.
        Awaiter await_transform(Routine&& nested);
        // Waits until the operation is done (an async scene load).
        Awaiter await_transform(const AsyncOperation& operation);
    };

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

private:
    friend class Component;
    friend struct detail::RoutineState;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> Release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }
    std::coroutine_handle<promise_type> handle_;
};

// Handle of a started routine, for StopCoroutine and for waiting on it.
class Coroutine {
public:
    Coroutine() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }

private:
    friend class Component;
    friend struct Routine::promise_type;
    explicit Coroutine(std::weak_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
    std::weak_ptr<detail::RoutineState> state_;
};

}  // namespace engine
