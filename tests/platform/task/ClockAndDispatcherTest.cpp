#include <gtest/gtest.h>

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
    clock.ScheduleMs(100, [&] { fired.push_back("a@" + std::to_string((clock.Now() - start).count() / 1000000)); });
    clock.ScheduleMs(50, [&] { fired.push_back("b@" + std::to_string((clock.Now() - start).count() / 1000000)); });
    clock.AdvanceSeconds(0.099);
    EXPECT_EQ(fired, (std::vector<std::string>{"b@50"}));
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fired, (std::vector<std::string>{"b@50", "a@100"}));
}

TEST(VirtualClock, TimersScheduledByTimersFireWithinTheSameAdvance) {
    auto& clock = VirtualClock::Instance();
    int count = 0;
    std::function<void()> again = [&] {
        if (++count < 30) clock.ScheduleMs(500, again);
    };
    clock.ScheduleMs(500, again);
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
            d.Post([&ran, i] {
                if (i == 50) throw std::runtime_error("action 50");
                ran.push_back(i);
            });
        }
    });
    worker.join();
    d.Post([&] { d.Post([&] { ran.push_back(1000); }); });  // queued from inside: next drain
    d.Drain();
    ASSERT_EQ(ran.size(), 99u);
    for (size_t i = 1; i < ran.size(); ++i) EXPECT_LT(ran[i - 1], ran[i]);
    EXPECT_EQ(errors, (std::vector<std::string>{"action 50"}));
    d.Drain();
    EXPECT_EQ(ran.back(), 1000);
    d.SetExceptionHandler(nullptr);
}

TEST(MainThreadDispatcher, OnMainThreadHopsFromWorker) {
    auto& d = MainThreadDispatcher::Instance();
    d.SetMainThread();
    auto mainId = std::this_thread::get_id();
    auto hop = []() -> Task<std::thread::id> {
        co_await OnThreadPool();
        co_await OnMainThread();
        co_return std::this_thread::get_id();
    };
    auto t = hop();
    while (!t.IsCompleted()) {
        d.Drain();
        std::this_thread::yield();
    }
    EXPECT_EQ(t.Result(), mainId);
}
