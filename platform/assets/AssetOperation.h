#pragma once

// Handle to an asynchronous operation of the asset catalogue. Handles are read on the main thread.
//
// The work runs anywhere; its outcome is applied on the main thread: status, result and
// IsDone change only there (at the dispatcher's next drain after the work ends), and the
// completion handlers run there, in registration order. A handler added after completion is
// queued for the next drain as well. Progress may be set from any thread.
//
// An operation made with autoRelease is released right after its completion handlers have run.
// A released handle is no longer valid: its result is dropped and later handlers never run.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "task/MainThreadDispatcher.h"

namespace platform {

enum class AsyncOperationStatus { None, Succeeded, Failed };

// The failure of a catalogue operation; its message is what OperationException reports.
class AssetOperationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class AssetOperationSource;

template <class T>
class AssetOperation {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

public:
    using Handler = std::function<void(const AssetOperation&)>;

    AssetOperation() = default;

    bool IsValid() const { return state_ && !state_->released; }
    bool IsDone() const { return state_ && state_->status != AsyncOperationStatus::None; }
    AsyncOperationStatus Status() const { return state_ ? state_->status : AsyncOperationStatus::None; }
    // 0 to 1; 1 once done.
    float PercentComplete() const {
        if (!state_) return 0;
        return IsDone() ? 1.0f : state_->progress.load(std::memory_order_relaxed);
    }
    std::exception_ptr OperationException() const { return state_ ? state_->error : nullptr; }
    // The failure's message, empty when the operation did not fail.
    std::string OperationExceptionMessage() const {
        if (!state_ || !state_->error) return {};
        try {
            std::rethrow_exception(state_->error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    }

    // The result of a succeeded operation; throws otherwise.
    template <class U = T>
        requires(!std::is_void_v<U>)
    const U& Result() const {
        if (!state_ || !state_->result) throw std::logic_error("The operation has no result.");
        return *state_->result;
    }

    // Runs on the main thread once the operation is done (next drain when it already is).
    void Completed(Handler handler) const {
        if (!state_ || !handler) return;
        bool done;
        {
            std::lock_guard lock(state_->mutex);
            done = state_->completed;
            if (!done) state_->handlers.push_back(std::move(handler));
        }
        if (done) {
            auto state = state_;
            MainThreadDispatcher::Instance().Post([state, handler = std::move(handler)] {
                if (!state->released) handler(AssetOperation(state));
            });
        }
    }

    void Release() const {
        if (!state_) return;
        state_->released = true;
        state_->result.reset();
    }

    // Two handles of the same operation are equal.
    friend bool operator==(const AssetOperation& a, const AssetOperation& b) { return a.state_ == b.state_; }

private:
    friend class AssetOperationSource<T>;

    struct State {
        std::mutex mutex;
        bool completed = false;  // the outcome has been applied (main thread)
        std::vector<Handler> handlers;
        AsyncOperationStatus status = AsyncOperationStatus::None;
        std::optional<Stored> result;
        std::exception_ptr error;
        std::atomic<float> progress{0};
        bool autoRelease = false;
        bool released = false;
        std::atomic<bool> finishing{false};
    };

    explicit AssetOperation(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

// The side that does the work and reports its outcome. Thread-safe; the first outcome wins.
template <class T>
class AssetOperationSource {
    using Op = AssetOperation<T>;
    using State = typename Op::State;
    using Stored = typename Op::Stored;

public:
    explicit AssetOperationSource(bool autoRelease = false) : state_(std::make_shared<State>()) {
        state_->autoRelease = autoRelease;
    }

    Op Operation() const { return Op(state_); }

    void SetProgress(float fraction) const {
        if (fraction < 0) fraction = 0;
        if (fraction > 1) fraction = 1;
        state_->progress.store(fraction, std::memory_order_relaxed);
    }

    template <class U = T>
        requires(!std::is_void_v<U>)
    void Succeed(U value) const {
        Finish(AsyncOperationStatus::Succeeded, Stored(std::move(value)), nullptr);
    }
    template <class U = T>
        requires std::is_void_v<U>
    void Succeed() const {
        Finish(AsyncOperationStatus::Succeeded, true, nullptr);
    }
    void Fail(std::exception_ptr error) const { Finish(AsyncOperationStatus::Failed, std::nullopt, std::move(error)); }
    void Fail(const std::string& message) const { Fail(std::make_exception_ptr(AssetOperationException(message))); }

private:
    void Finish(AsyncOperationStatus status, std::optional<Stored> result, std::exception_ptr error) const {
        if (state_->finishing.exchange(true)) return;
        auto state = state_;
        MainThreadDispatcher::Instance().Post([state, status, result = std::move(result), error]() mutable {
            if (state->released) return;
            state->result = std::move(result);
            state->error = std::move(error);
            state->status = status;
            std::vector<typename Op::Handler> handlers;
            {
                std::lock_guard lock(state->mutex);
                state->completed = true;
                handlers.swap(state->handlers);
            }
            // A throwing handler does not keep the others (or the release) from running.
            std::exception_ptr firstError;
            for (auto& handler : handlers) {
                if (state->released) break;
                try {
                    handler(Op(state));
                } catch (...) {
                    if (!firstError) firstError = std::current_exception();
                }
            }
            if (state->autoRelease) Op(state).Release();
            if (firstError) std::rethrow_exception(firstError);
        });
    }

    std::shared_ptr<State> state_;
};

}  // namespace platform
