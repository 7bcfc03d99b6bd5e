/*
 * Drives the virtual clock and the main-thread dispatcher through their timing and ordering rules.
 * Most clock tests share one process-wide instance, so they measure from a captured start time or
 * timer count and never assume that the clock begins at zero. They schedule callbacks, advance
 * time by hand and check what ran before the advance returned. The dispatcher tests post actions,
 * some from another thread, and run them by draining on the test's own thread. Handlers that refer
 * to a test's locals are cleared before the test ends, since the shared instances live on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

using namespace platform;

TEST(VirtualClock, TimerFiresAtExactlyItsDueTimeAndNotBefore) {
    auto& clock = VirtualClock::Instance();
    std::vector<std::string> fired;
    const auto start = clock.Now();
    // Dividing by 1000000 turns the clock's nanoseconds into milliseconds: 100,000,000 becomes
    // "a@100". The callback reads the clock itself, so the text shows the time at which it fired.
    clock.ScheduleMs(100, [&] { fired.push_back("a@" + std::to_string((clock.Now() - start).count() / 1000000)); });
    clock.ScheduleMs(50, [&] { fired.push_back("b@" + std::to_string((clock.Now() - start).count() / 1000000)); });
    // Stops 1 ms short of the first timer. The one scheduled second is due at 50 and fires alone,
    // so due time decides and not the order of scheduling.
    clock.AdvanceSeconds(0.099);
    EXPECT_EQ(fired, (std::vector<std::string>{"b@50"}));
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fired, (std::vector<std::string>{"b@50", "a@100"}));
}

TEST(VirtualClock, TimersScheduledByTimersFireWithinTheSameAdvance) {
    auto& clock = VirtualClock::Instance();
    int count = 0;
    // The function captures itself by reference to reschedule, so it must outlive its last timer.
    // The 30th run schedules nothing, which leaves no timer behind for later tests.
    std::function<void()> again = [&] {
        if (++count < 30) clock.ScheduleMs(500, again);
    };
    clock.ScheduleMs(500, again);
    // 30 steps of 500 ms make exactly 15 s, so the last timer is due right at the end of the
    // advance and must still fire.
    clock.AdvanceSeconds(15.0);
    EXPECT_EQ(count, 30);
}

TEST(VirtualClock, DelayCompletesOnAdvanceAndCancelsOnStop) {
    auto& clock = VirtualClock::Instance();
    auto d = Delay(1000);
    clock.AdvanceSeconds(0.5);
    EXPECT_FALSE(d.IsCompleted());
    clock.AdvanceSeconds(0.5);
    EXPECT_TRUE(d.IsCompletedSuccessfully());

    std::stop_source source;
    // Counted before the second delay exists. The later comparison therefore covers both the
    // delay's timer and the one that CancelAfter adds, which has fired by 200 ms.
    const auto pending = clock.PendingTimers();
    auto c = Delay(1000, source.get_token());
    CancelAfter(source, 200);
    clock.AdvanceSeconds(0.2);
    EXPECT_TRUE(c.IsCanceled());
    EXPECT_EQ(clock.PendingTimers(), pending);  // the delay's own timer is gone too
}

TEST(VirtualClock, CanceledTimerNeverFires) {
    auto& clock = VirtualClock::Instance();
    bool fired = false;
    auto id = clock.ScheduleMs(10, [&] { fired = true; });
    EXPECT_TRUE(clock.Cancel(id));
    // The id is spent after the first call, so a repeated cancel reports false.
    EXPECT_FALSE(clock.Cancel(id));
    clock.AdvanceSeconds(1);
    EXPECT_FALSE(fired);
}

TEST(MainThreadDispatcher, RunsInOrderNextDrainAndSurvivesThrowingAction) {
    auto& d = MainThreadDispatcher::Instance();
    d.SetMainThread();
    std::vector<int> ran;
    std::vector<std::string> errors;
    d.SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            errors.push_back(ex.what());
        }
    });
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // The index is copied because the loop has moved on by the time the action runs. The
            // actions touch the vector only during Drain, after the join, so it needs no lock.
            d.Post([&ran, i] {
                if (i == 50) throw std::runtime_error("action 50");
                ran.push_back(i);
            });
        }
    });
    worker.join();
    d.Post([&] { d.Post([&] { ran.push_back(1000); }); });  // queued from inside: next drain
    d.Drain();
    // 100 numbered actions less the one that threw. The value 1000 is still missing because it was
    // posted while this drain was running.
    ASSERT_EQ(ran.size(), 99u);
    for (size_t i = 1; i < ran.size(); ++i) EXPECT_LT(ran[i - 1], ran[i]);
    EXPECT_EQ(errors, (std::vector<std::string>{"action 50"}));
    d.Drain();
    EXPECT_EQ(ran.back(), 1000);
    // The handler refers to a local vector, while the dispatcher outlives this test.
    d.SetExceptionHandler(nullptr);
}

TEST(MainThreadDispatcher, OnMainThreadHopsFromWorker) {
    auto& d = MainThreadDispatcher::Instance();
    d.SetMainThread();
    auto mainId = std::this_thread::get_id();
    auto hop = []() -> Task<std::thread::id> {
        // Leaves the test's thread first, so that the second await has a real hop to make.
        co_await OnThreadPool();
        co_await OnMainThread();
        co_return std::this_thread::get_id();
    };
    auto t = hop();
    // The coroutine's last part runs from Drain on this thread, so the loop keeps draining until
    // the task is done.
    while (!t.IsCompleted()) {
        d.Drain();
        std::this_thread::yield();
    }
    EXPECT_EQ(t.Result(), mainId);
}

namespace {
// Collects what a clock or dispatcher reports through its exception handler.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> seen;
    // The returned handler keeps a pointer to this object, which must stay in place for as long as
    // the handler is installed.
    std::function<void(std::exception_ptr)> Handler() {
        return [this](std::exception_ptr e) {
            // Stays as it is when the thrown value is no std::exception, as with an int, which has
            // no message to read.
            std::string what = "non-standard";
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                what = ex.what();
            } catch (...) {
            }
            // A clock in real mode reports from its timer thread while the test reads on its own.
            std::lock_guard lock(mutex);
            seen.push_back(what);
        };
    }
};
}  // namespace

TEST(VirtualClock, RealModeWakesForAnEarlierTimerAndSurvivesThrowingTimers) {
    // A separate instance, because switching the shared one to real time would disturb the tests
    // that advance it by hand.
    VirtualClock clock;
    Reports reports;
    clock.SetExceptionHandler(reports.Handler());
    clock.UseRealTime();
    clock.ScheduleMs(100'000, [] {});
    std::promise<std::uint64_t> first;
    std::promise<void> fired;
    clock.ScheduleMs(1, [&] {
        // Reads the wait count before the timer thread can go back to waiting, so a later change
        // proves that it has. The throw then checks that the thread outlives a failing timer.
        first.set_value(clock.TimerThreadWaits());
        throw 7;
    });
    // Once the timer thread waits again, it waits for the 100 s timer.
    const auto waits = first.get_future().get();
    while (clock.TimerThreadWaits() == waits) std::this_thread::yield();
    // Must cut short the wait for the 100 s timer. If it did not, the 30 s limit below would run
    // out first.
    clock.ScheduleMs(20, [&] { fired.set_value(); });
    ASSERT_EQ(fired.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"non-standard"}));
}

TEST(VirtualClock, ThrowingTimersAreReportedAndTimeNeverGoesBack) {
    auto& clock = VirtualClock::Instance();
    Reports reports;
    clock.SetExceptionHandler(reports.Handler());
    const auto start = clock.Now();
    std::vector<std::string> fired;
    clock.ScheduleMs(10, [] { throw std::runtime_error("first"); });
    clock.ScheduleMs(20, [] { throw 1; });
    clock.ScheduleMs(30, [&] {
        fired.push_back("nested");
        // The outer advance ends at 100 ms, but this one starts at 30 and ends at 1030, passing
        // the timer due at 40. When control returns to the outer advance it must leave the time at
        // 1030.
        clock.AdvanceSeconds(1);  // from inside a timer: moves past the outer advance's end
    });
    clock.ScheduleMs(40, [&] { fired.push_back("after"); });
    clock.AdvanceSeconds(0.1);
    clock.SetExceptionHandler(nullptr);
    EXPECT_EQ(fired, (std::vector<std::string>{"nested", "after"}));
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"first", "non-standard"}));
    EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(1030));
}

TEST(VirtualClock, MinusOneMeansNoTimeOut) {
    auto& clock = VirtualClock::Instance();
    const auto pending = clock.PendingTimers();
    auto forever = Delay(-1);
    std::stop_source stop;
    auto untilStopped = Delay(-1, stop.get_token());
    std::stop_source never;
    // With -1 no timer is made: the returned id is 0 and the pending count stays the same. A stop
    // request still ends such a delay, as checked below.
    EXPECT_EQ(CancelAfter(never, -1), 0u);
    EXPECT_EQ(clock.PendingTimers(), pending);
    clock.AdvanceSeconds(24 * 3600.0);
    EXPECT_FALSE(forever.IsCompleted());
    EXPECT_FALSE(untilStopped.IsCompleted());
    EXPECT_FALSE(never.stop_requested());
    stop.request_stop();
    EXPECT_TRUE(untilStopped.IsCanceled());

    EXPECT_THROW(Delay(-2), std::invalid_argument);
    EXPECT_THROW(CancelAfter(never, -2), std::invalid_argument);
}

TEST(VirtualClock, DelayStopRacingItsTimerIsSafe) {
    auto& clock = VirtualClock::Instance();
    const auto pending = clock.PendingTimers();
    for (int i = 0; i < 1000; ++i) {
        std::stop_source source;
        auto d = Delay(1, source.get_token());
        std::thread stopper([&] { source.request_stop(); });
        // The timer and the stop request race for the same delay. Either may win, so the test asks
        // only whether the delay completed, and at the end that no round left a timer behind.
        clock.Advance(std::chrono::milliseconds(1));
        // Both contenders must have finished before the result is read and the stop source is
        // destroyed.
        stopper.join();
        ASSERT_TRUE(d.IsCompleted());
    }
    EXPECT_EQ(clock.PendingTimers(), pending);
}

TEST(MainThreadDispatcher, ThrowingExceptionHandlerLosesNoAction) {
    auto& d = MainThreadDispatcher::Instance();
    d.SetMainThread();
    int handled = 0;
    d.SetExceptionHandler([&](std::exception_ptr) {
        ++handled;
        // Fails inside the handler itself, which must not stop the drain from reaching the actions
        // behind it.
        throw std::runtime_error("handler failed");
    });
    std::vector<int> ran;
    d.Post([] { throw std::runtime_error("action"); });
    d.Post([&] { ran.push_back(1); });
    d.Post([] { throw 2; });
    d.Post([&] { ran.push_back(3); });
    // The count includes the two actions that threw.
    EXPECT_EQ(d.Drain(), 4u);
    d.SetExceptionHandler(nullptr);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(handled, 2);
}
