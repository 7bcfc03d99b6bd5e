/*
 * Checks how tasks complete, chain, fail and cancel, and how the thread pool and waiting threads
 * carry them along. Most tests hold a completion source, build continuations or coroutines on its
 * task, then complete it, often from another thread, and read the outcome at the end of the chain.
 * Errors travel the same path as results and surface when the last task is read. The later tests
 * cover long chains, stopped pools, wake-ups of pool workers and waiters that do the awaited work
 * themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "task/Task.h"

using namespace platform;

TEST(Task, CompletesFromAnotherThreadAndWakesWaiter) {
    TaskCompletionSource<int> tcs;
    // The thread gets its own copy of the source, yet completes the task seen outside, so copies
    // share one state.
    std::thread t([tcs] { tcs.SetResult(42); });
    EXPECT_EQ(tcs.GetTask().Get(), 42);
    t.join();
    EXPECT_TRUE(tcs.GetTask().IsCompletedSuccessfully());
    // The two setters differ only in how they report a task that is already done: one throws, the
    // other returns false.
    EXPECT_THROW(tcs.SetResult(1), std::logic_error);
    EXPECT_FALSE(tcs.TrySetResult(1));
}

TEST(Task, ContinuationsRunInRegistrationOrderAndInlineWhenDone) {
    TaskCompletionSource<void> tcs;
    std::vector<int> order;
    auto a = tcs.GetTask().Then([&](Task<void>) { order.push_back(1); });
    // The callback's return type sets the type of the new task, here Task<int>, while the callback
    // above returns nothing and gives a Task<void>.
    auto b = tcs.GetTask().Then([&](Task<void>) { order.push_back(2); return 7; });
    EXPECT_TRUE(order.empty());
    tcs.SetResult();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(b.Result(), 7);
    // Registered after completion: runs at once on this thread.
    auto c = tcs.GetTask().Then([&](Task<void>) { order.push_back(3); });
    EXPECT_EQ(order.back(), 3);
    EXPECT_TRUE(c.IsCompleted());
}

TEST(Task, ThenFollowsReturnedTaskAndCarriesFaults) {
    TaskCompletionSource<int> inner;
    // The callback returns a task and not a value. The chained task takes on that inner task's
    // outcome, so it stays open until the inner source is set and then yields 5.
    auto chained = Task<int>::FromResult(1).Then([inner](Task<int> t) {
        EXPECT_EQ(t.Result(), 1);
        return inner.GetTask();
    });
    EXPECT_FALSE(chained.IsCompleted());
    inner.SetResult(5);
    EXPECT_EQ(chained.Result(), 5);

    // The explicit return type is needed because a body that only throws would otherwise deduce
    // void. The exception ends up in the returned task and does not escape from Then.
    auto failed = Task<int>::FromResult(1).Then([](Task<int>) -> int { throw std::runtime_error("boom"); });
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_THROW(failed.Result(), std::runtime_error);
}

namespace {
// The tasks are taken by value so that the coroutine keeps its own copies while it is suspended.
Task<int> AddLater(Task<int> a, Task<int> b) {
    int x = co_await a;
    int y = co_await b;
    co_return x + y;
}
Task<std::string> Chain(TaskCompletionSource<int> src) {
    // The second operand is already complete, so only the source's task holds up the sum.
    auto sum = AddLater(src.GetTask(), Task<int>::FromResult(10));
    int v = co_await sum;
    co_return std::to_string(v);
}
Task<void> Thrower(Task<int> gate) {
    // Puts the throw after the await, so the error arises only once the gate is complete and not
    // during the first call.
    co_await gate;
    throw std::invalid_argument("bad");
}
Task<int> Catcher(Task<void> failing) {
    try {
        co_await failing;
    } catch (const std::invalid_argument& e) {
        co_return 1;
    }
    // Reached only if the awaited task ends without an error, which lets the caller tell the two
    // cases apart.
    co_return 0;
}
}  // namespace

TEST(Task, CoAwaitChainsAcrossThreads) {
    TaskCompletionSource<int> src;
    auto result = Chain(src);
    EXPECT_FALSE(result.IsCompleted());
    // 32 from this thread plus the fixed 10 gives 42, which the outer coroutine turns into text.
    std::thread t([src] { src.SetResult(32); });
    EXPECT_EQ(result.Get(), "42");
    t.join();
}

TEST(Task, ExceptionsCrossThreadsThroughCoAwait) {
    TaskCompletionSource<int> gate;
    auto failing = Thrower(gate.GetTask());
    auto caught = Catcher(failing);
    std::thread t([gate] { gate.SetResult(0); });
    EXPECT_EQ(caught.Get(), 1);
    t.join();
    EXPECT_TRUE(failing.IsFaulted());
    // The fault can be read again although the catching coroutine has already handled it.
    EXPECT_THROW(failing.Get(), std::invalid_argument);
}

TEST(Task, RunExecutesOnPool) {
    auto caller = std::this_thread::get_id();
    // The comparison happens inside the work, so a true result means that it ran on a different
    // thread from the one blocked in Get.
    auto t = platform::Run([caller] { return std::this_thread::get_id() != caller; });
    EXPECT_TRUE(t.Get());
}

TEST(Task, WhenAllWaitsForAllAndReportsFirstFault) {
    TaskCompletionSource<int> a, b, c;
    auto all = WhenAll(std::vector<Task<int>>{a.GetTask(), b.GetTask(), c.GetTask()});
    // The fault arrives first, but the combined task must still wait for the other two.
    b.SetException(std::make_exception_ptr(std::runtime_error("b failed")));
    a.SetResult(1);
    EXPECT_FALSE(all.IsCompleted());  // c still running
    c.SetResult(3);
    ASSERT_TRUE(all.IsFaulted());
    // Caught by hand because the message has to be checked as well as the type.
    try {
        all.Result();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "b failed");
    }

    auto ok = WhenAll(std::vector<Task<int>>{Task<int>::FromResult(1), Task<int>::FromResult(2)});
    // The results follow the order of the input tasks. The empty list below has nothing to wait
    // for and is complete at once.
    EXPECT_EQ(ok.Result(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(WhenAll(std::vector<Task<void>>{}).IsCompletedSuccessfully());
}

TEST(Task, UnstartedTaskRunsOnlyAfterStart) {
    std::atomic<int> runs{0};
    auto t = Task<int>::Create([&] { return ++runs; });
    EXPECT_EQ(t.Status(), TaskStatus::Created);
    // Gives a wrongly started task a chance to run before the count is read.
    std::this_thread::yield();
    EXPECT_EQ(runs.load(), 0);
    t.Start();
    EXPECT_EQ(t.Get(), 1);
    EXPECT_THROW(t.Start(), std::logic_error);
    // A task made from a result has no work to start. Neither refused start may run the function
    // again, so the count stays at 1.
    EXPECT_THROW(Task<int>::FromResult(1).Start(), std::logic_error);
    EXPECT_EQ(runs.load(), 1);
}

TEST(Task, CanceledTaskThrowsTaskCanceledException) {
    TaskCompletionSource<int> tcs;
    tcs.SetCanceled();
    EXPECT_TRUE(tcs.GetTask().IsCanceled());
    EXPECT_THROW(tcs.GetTask().Get(), TaskCanceledException);

    // A coroutine that lets the cancellation escape ends canceled, not faulted.
    auto forward = [](Task<int> t) -> Task<int> { co_return co_await t; };
    // The awaited task is already canceled, so the coroutine has finished when the call returns
    // and no wait is needed.
    auto f = forward(tcs.GetTask());
    EXPECT_TRUE(f.IsCanceled());
}

TEST(Task, DeferralKeepsCallersContinuationsOffTheCompletingThread) {
    TaskCompletionSource<int> tcs;
    std::vector<std::string> ran;
    // A ThenInline callback runs within the completing call even while a deferral is active; one
    // added with Then is set aside.
    auto plumbing = tcs.GetTask().ThenInline([&](Task<int> t) {
        ran.push_back("inline");
        return t.Result() + 1;
    });
    auto caller = plumbing.Then([&](Task<int> t) {
        ran.push_back("caller");
        return t.Result();
    });
    std::vector<std::function<void()>> deferred;
    {
        // From here to the end of the block, completions on this thread collect such continuations
        // in place of running them.
        detail::ContinuationDeferral deferral;
        tcs.SetResult(1);
        EXPECT_TRUE(plumbing.IsCompleted());
        EXPECT_FALSE(caller.IsCompleted());
        // Taken out while the deferral exists, because the list must outlive the block.
        deferred = deferral.Take();
    }
    EXPECT_EQ(ran, std::vector<std::string>{"inline"});
    ASSERT_EQ(deferred.size(), 1u);
    // Runs the collected continuation by hand: the source's 1 became 2 in the inline step, and the
    // caller passes it on.
    deferred[0]();
    EXPECT_EQ(caller.Result(), 2);
    EXPECT_EQ(detail::ContinuationDeferral::Current(), nullptr);
}

namespace {
// The await binds tighter than the plus, so 1 is added to the awaited result.
Task<int> Step(Task<int> previous) { co_return co_await previous + 1; }
}  // namespace

TEST(Task, LongChainsCompleteWithoutGrowingTheStack) {
    constexpr int kLinks = 100'000;
    TaskCompletionSource<int> thenSource, awaitSource;
    Task<int> thenChain = thenSource.GetTask();
    Task<int> awaitChain = awaitSource.GetTask();
    // Each pass hangs one more link on both chains, so each final value equals the number of
    // links.
    for (int i = 0; i < kLinks; ++i) {
        thenChain = thenChain.Then([](Task<int> t) { return t.Result() + 1; });
        awaitChain = Step(awaitChain);
    }
    // If every link completed the next from within its own call, this would nest 100,000 levels
    // deep and exhaust the stack.
    thenSource.SetResult(0);
    awaitSource.SetResult(0);
    // Both chains are done by the time the completing call returns.
    EXPECT_EQ(thenChain.Result(), kLinks);
    EXPECT_EQ(awaitChain.Result(), kLinks);
}

TEST(Task, NullFaultAndStoppedExecutorsFaultTheTask) {
    TaskCompletionSource<int> tcs;
    // A null exception still completes the task, with an invalid_argument in its place, so waiters
    // always get something that can be thrown.
    EXPECT_TRUE(tcs.TrySetException(nullptr));
    EXPECT_THROW(tcs.GetTask().Get(), std::invalid_argument);
    EXPECT_THROW(Task<void>::FromException(nullptr).Get(), std::invalid_argument);

    ThreadPool pool(1);
    pool.Shutdown();
    // A direct post to a stopped pool throws at the caller. Through Run, Then or Start, the same
    // error lands in the task, so whoever waits for it is not left hanging.
    EXPECT_THROW(pool.Post([] {}), std::runtime_error);
    EXPECT_THROW(platform::Run([] { return 1; }, pool).Get(), std::runtime_error);
    EXPECT_THROW(Task<int>::FromResult(1).Then([](Task<int> t) { return t.Result(); }, &pool).Get(),
                 std::runtime_error);
    auto unstarted = Task<int>::Create([] { return 1; });
    unstarted.Start(pool);
    EXPECT_THROW(unstarted.Get(), std::runtime_error);
}

TEST(Task, PoolRefusesShutdownFromItsOwnWorker) {
    ThreadPool pool(2);
    // A worker that shut down its own pool would have to wait for itself to end.
    auto refused = platform::Run([&pool] { pool.Shutdown(); }, pool);
    EXPECT_THROW(refused.Get(), std::logic_error);
    EXPECT_EQ(platform::Run([] { return 5; }, pool).Get(), 5);  // still working
}

// Workers look for work a moment before they sleep; a post must reach one either way, from outside
// the pool or from a job, alone or in a burst.
TEST(Task, PoolRunsEveryPostWhetherItsWorkersLookOrSleep) {
    ThreadPool pool(3);
    std::atomic<int> ran{0};
    int expected = 0;
    for (int i = 0; i < 300; ++i) {
        // Every fifth round pauses for 0, 30, 60 or 90 microseconds in turn, so that posts meet
        // workers in different states.
        if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(30 * (i % 4)));
        pool.Post([&] { ran.fetch_add(1); });
        ++expected;
        if (i % 7 == 0) {
            pool.Post([&] {
                // Posted from within a job. Both this job and the one around it count, which is
                // why two are added to the expected total: 300 rounds and 43 such pairs make 386.
                pool.Post([&] { ran.fetch_add(1); });
                ran.fetch_add(1);
            });
            expected += 2;
        }
    }
    // A lost wake-up leaves work queued for ever: the bound is far beyond any scheduling delay.
    auto settle = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ran.load() < expected && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ran.load();
    };
    EXPECT_EQ(settle(), expected);
    // Lone posts to a pool whose workers have all gone to sleep.
    for (int i = 0; i < 5; ++i) {
        // Each post must wake a worker on its own, since no later post follows that could hide a
        // lost wake-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pool.Post([&] { ran.fetch_add(1); });
        ++expected;
        EXPECT_EQ(settle(), expected);
    }
}

// A waiter runs the awaited work itself through the helper its chain leads to, and learns whether
// every link of the chain completes inline (so finishing the work finishes its task on its thread).
TEST(Task, WaitersRunTheAwaitedWorkThroughTheirChainsHelper) {
    struct Completes : detail::WaitHelper {
        TaskCompletionSource<int> source;
        std::vector<bool> calls;
        std::thread::id ranOn;
        // Finishes the work on the waiting thread and records that thread and the flag it was
        // given.
        bool Help(bool inlineChain) override {
            calls.push_back(inlineChain);
            ranOn = std::this_thread::get_id();
            source.TrySetResult(20);
            return true;
        }
    };
    auto make = [] {
        auto helper = std::make_shared<Completes>();
        // The helper owns the source and the source's state is given the helper, so the two hold
        // each other until the task is done.
        helper->source.GetTask().State()->SetHelper(helper);
        return helper;
    };

    auto inlineHelper = make();
    // The source's 20 becomes 21 and then 42. The second step returns a task, and the chain still
    // counts as inline throughout.
    auto inlineTail = inlineHelper->source.GetTask().ThenInline([](Task<int> t) { return t.Result() + 1; }).ThenInline(
        [](Task<int> t) { return Task<int>::FromResult(t.Result() * 2); });
    EXPECT_EQ(inlineTail.Get(), 42);
    EXPECT_EQ(inlineHelper->calls, std::vector<bool>{true});
    EXPECT_EQ(inlineHelper->ranOn, std::this_thread::get_id());
    EXPECT_EQ(inlineTail.Get(), 42);
    EXPECT_EQ(inlineHelper->calls.size(), 1u) << "a done task asks no helper";

    auto thenHelper = make();
    // A step added with Then may be deferred, so finishing the work does not promise that the tail
    // is done, and the helper is told false.
    EXPECT_EQ(thenHelper->source.GetTask().Then([](Task<int> t) { return t.Result(); }).Get(), 20);
    EXPECT_EQ(thenHelper->calls, std::vector<bool>{false});

    auto awaitHelper = make();
    // The lambda object is gone after this statement, but the coroutine does not need it: nothing
    // is captured and the task is a parameter.
    auto awaiting = [](Task<int> inner) -> Task<int> { co_return co_await inner + 1; }(awaitHelper->source.GetTask());
    EXPECT_EQ(awaiting.Get(), 21);
    EXPECT_EQ(awaitHelper->calls, std::vector<bool>{false});

    // A timed wait never runs the work: it may take longer than the caller is willing to wait.
    auto timedHelper = make();
    EXPECT_FALSE(timedHelper->source.GetTask().Wait(std::chrono::milliseconds(1)));
    EXPECT_TRUE(timedHelper->calls.empty());
    timedHelper->source.TrySetResult(0);  // a task lets go of its helper once done
}
