/*
 * Checks the two-way bridge between tasks and streams. FromTask turns a task's outcome into one
 * value and a completion, or into an error. ToTask, FirstToTask and co_await go the other way and
 * reduce a stream to a single result. Cancellation is the case to watch, because a stream has no
 * separate signal for it and carries it as an exception type in both directions.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Recorder.h"
#include "rx/Observable.h"
#include "rx/Subject.h"
#include "task/Task.h"

namespace rx {
namespace {

using test::Recorder;

TEST(FromTask, DeliversTheOutcomeToEverySubscriber) {
    platform::TaskCompletionSource<int> tcs;
    auto source = Observable<int>::FromTask(tcs.GetTask());
    Recorder<int> early;
    source.Subscribe(early.AsObserver());
    EXPECT_TRUE(early.values.empty());
    tcs.SetResult(42);
    Recorder<int> late;
    source.Subscribe(late.AsObserver());  // at once, on this thread
    for (auto* r : {&early, &late}) {
        EXPECT_EQ(r->values, std::vector<int>{42});
        EXPECT_EQ(r->completed, 1);
    }
}

TEST(FromTask, FaultedCanceledAndVoidTasks) {
    Recorder<int> faulted, canceled;
    Observable<int>::FromTask(platform::Task<int>::FromException(std::make_exception_ptr(std::runtime_error("io"))))
        .Subscribe(faulted.AsObserver());
    // The canceled task arrives as an error of type TaskCanceledException, so a subscriber must
    // look at the type to tell it from a failure.
    Observable<int>::FromTask(platform::Task<int>::Canceled()).Subscribe(canceled.AsObserver());
    EXPECT_EQ(faulted.ErrorText(), "io");
    ASSERT_TRUE(canceled.error);
    EXPECT_THROW(std::rethrow_exception(canceled.error), platform::TaskCanceledException);

    Recorder<Unit> done;
    // A void task has no result, so a single Unit stands in as the value before completion.
    Observable<Unit>::FromTask(platform::Task<void>::CompletedTask()).Subscribe(done.AsObserver());
    EXPECT_EQ(done.values.size(), 1u);
    EXPECT_EQ(done.completed, 1);
}

TEST(FromTask, DeliversOnTheCompletingThread) {
    platform::TaskCompletionSource<int> tcs;
    platform::TaskCompletionSource<std::thread::id> seen;
    Observable<int>::FromTask(tcs.GetTask()).Subscribe([&](int) { seen.SetResult(std::this_thread::get_id()); });
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        tcs.SetResult(1);
    });
    // The join makes it sound to read worker here, and the handler has already run within
    // SetResult on that thread.
    t.join();
    EXPECT_EQ(seen.GetTask().Get(), worker);
}

TEST(ToTask, LastValueOrTheError) {
    auto last = Observable<int>::Create([](Observer<int> o) {
                    o.OnNext(1);
                    o.OnNext(2);
                    o.OnCompleted();
                }).ToTask();
    EXPECT_EQ(last.Get(), 2);

    // Without a value there is nothing to return, so Get throws instead of giving a default.
    auto empty = Observable<int>::Empty().ToTask();
    EXPECT_THROW(empty.Get(), NoElementsException);

    auto failed = Observable<int>::Throw(std::runtime_error("bad")).ToTask();
    EXPECT_TRUE(failed.IsFaulted());

    // The exception type is turned back into a canceled task, not a faulted one.
    auto canceled = Observable<int>::Throw(platform::TaskCanceledException()).ToTask();
    EXPECT_TRUE(canceled.IsCanceled());

    // A failure to subscribe also ends up in the task; ToTask itself does not throw.
    auto unsubscribable = Observable<int>::Create([](Observer<int>) -> Subscription { throw std::runtime_error("start"); }).ToTask();
    EXPECT_TRUE(unsubscribable.IsFaulted());
}

TEST(ToTask, FirstValueDropsTheSource) {
    Subject<int> subject;
    auto first = subject.AsObservable().FirstToTask();
    EXPECT_FALSE(first.IsCompleted());
    // The first value is enough to complete the task, without waiting for the subject to end.
    subject.OnNext(7);
    EXPECT_EQ(first.Result(), 7);
    EXPECT_FALSE(subject.HasObservers());
}

// The source is taken by value, so it lives in the coroutine's frame while the task is suspended.
platform::Task<int> AwaitLast(Observable<int> source) {
    int value = co_await source;
    co_return value + 1;
}

TEST(ToTask, AwaitingAnObservableGivesItsLastValue) {
    Subject<int> subject;
    auto task = AwaitLast(subject.AsObservable());
    subject.OnNext(1);
    subject.OnNext(9);
    EXPECT_FALSE(task.IsCompleted());
    // Only the end shows that 9 was the last value; the coroutine then resumes and adds 1.
    subject.OnCompleted();
    EXPECT_EQ(task.Result(), 10);
}

}  // namespace
}  // namespace rx
