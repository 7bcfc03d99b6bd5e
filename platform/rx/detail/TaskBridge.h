/*
 * Converts between tasks and streams in both directions. A finished task becomes one value and a
 * completion, or one error; a stream becomes a task that settles when the stream ends.
 */
#pragma once

// FromTask, ToTask, FirstToTask.

#include <memory>
#include <optional>

#include "rx/Observable.h"
#include "task/Task.h"

namespace rx {
namespace detail {

// value(task) reads the value of a task that ran to completion.
template <class V, class TaskValue, class Value>
Observable<V> FromTaskState(platform::Task<TaskValue> task, Value value) {
    return Observable<V>([task = std::move(task), value](Observer<V> observer) {
        // The callback holds its own copies of the task and observer, since it can run after this
        // lambda has returned.
        task.State()->OnDone([task, value, observer] {
            switch (task.Status()) {
                case platform::TaskStatus::RanToCompletion:
                    observer.OnNext(value(task));
                    observer.OnCompleted();
                    break;
                case platform::TaskStatus::Canceled:
                    // A stream has no cancelled ending, so cancellation arrives as an error.
                    observer.OnError(std::make_exception_ptr(platform::TaskCanceledException()));
                    break;
                default: observer.OnError(task.Exception()); break;
            }
        });
        return Subscription();
    });
}

}  // namespace detail

template <class T>
Observable<T> Observable<T>::FromTask(platform::Task<T> task) {
    return detail::FromTaskState<T>(std::move(task), [](const platform::Task<T>& t) { return t.Result(); });
}

template <class T>
Observable<T> Observable<T>::FromTask(platform::Task<void> task)
    requires std::is_same_v<T, Unit>
{
    return detail::FromTaskState<Unit>(std::move(task), [](const platform::Task<void>&) { return Unit{}; });
}

template <class T>
platform::Task<T> Observable<T>::ToTask() const {
    platform::TaskCompletionSource<T> tcs;
    // Shared by the value and completion handlers; each value replaces the one before, so 1, 2, 3
    // gives 3.
    auto last = std::make_shared<std::optional<T>>();
    try {
        Subscribe([last](const T& value) { last->emplace(value); },
                  [tcs](std::exception_ptr error) { tcs.TrySetException(std::move(error)); },
                  [tcs, last] {
                      if (*last) tcs.TrySetResult(std::move(**last));
                      else tcs.TrySetException(std::make_exception_ptr(NoElementsException()));
                  });
    } catch (...) {
        // A failure to subscribe ends up in the task rather than being thrown at the caller.
        tcs.TrySetException(std::current_exception());
    }
    return tcs.GetTask();
}

template <class T>
platform::Task<T> Observable<T>::FirstToTask() const {
    // A source that ends without a value gives NoElementsException through ToTask.
    return Take(1).ToTask();
}

}  // namespace rx
