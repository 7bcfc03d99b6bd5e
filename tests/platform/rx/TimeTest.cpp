/*
 * Checks the operators that depend on time or on the main thread, without any real waiting. The
 * tests move a virtual clock by hand, which makes due times exact to the millisecond, and they
 * drain the main-thread dispatcher themselves. Clock and dispatcher are singletons shared between
 * tests, so the fixture names the main thread before each test and afterwards requires that no
 * timer is pending. An operator that forgets a timer on completion, error or disposal therefore
 * fails its test even where the body does not check for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "Recorder.h"
#include "rx/Observable.h"
#include "rx/Subject.h"
#include "task/MainThreadDispatcher.h"
#include "task/Task.h"
#include "task/VirtualClock.h"

namespace rx {
namespace {

using namespace std::chrono_literals;
using platform::MainThreadDispatcher;
using platform::VirtualClock;
using test::Recorder;

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThreadDispatcher::Instance().SetMainThread();
        // Elapsed times are measured from this reading, because the shared clock may already have
        // been moved by an earlier test.
        start_ = Clock().Now();
    }
    void TearDown() override {
        // Work still queued is run first, so that it cannot reach into a later test, and the
        // timers are counted after that.
        MainThreadDispatcher::Instance().Drain();
        EXPECT_EQ(Clock().PendingTimers(), 0u) << "a timer outlived its subscription";
    }
    static VirtualClock& Clock() { return VirtualClock::Instance(); }
    static void Advance(Duration d) { Clock().Advance(d); }
    Duration Elapsed() const { return Clock().Now() - start_; }

    Duration start_{};
};

TEST_F(TimeTest, TimerFiresAtItsDueTime) {
    Recorder<Unit> r;
    Timer(2s).Subscribe(r.AsObserver());
    Advance(1999ms);
    EXPECT_TRUE(r.values.empty());
    Advance(1ms);
    EXPECT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.completed, 1);
}

TEST_F(TimeTest, DisposingStopsTheTimer) {
    Recorder<Unit> r;
    auto subscription = Timer(5s).Subscribe(r.AsObserver());
    EXPECT_EQ(Clock().PendingTimers(), 1u);
    subscription.Dispose();
    // Disposal removes the timer itself; it does not merely mute a timer that goes on running.
    EXPECT_EQ(Clock().PendingTimers(), 0u);
    Advance(10s);
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(r.completed, 0);
}

TEST_F(TimeTest, DelayShiftsValuesAndCompletion) {
    Subject<int> subject;
    Recorder<int> r;
    // The value 1 is due at 100 ms. The value 2 and the completion are both sent at 50 ms and so
    // are due at 150 ms, with the value first. The checks stand at 100, 149 and 150 ms.
    subject.AsObservable().Delay(100ms).Subscribe(r.AsObserver());
    subject.OnNext(1);
    Advance(50ms);
    subject.OnNext(2);
    subject.OnCompleted();
    Advance(50ms);
    EXPECT_EQ(r.values, std::vector<int>{1});
    Advance(49ms);
    EXPECT_EQ(r.completed, 0);
    Advance(1ms);
    EXPECT_EQ(r.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.completed, 1);
}

TEST_F(TimeTest, DelayPassesErrorsAtOnceAndDisposeDropsPendingValues) {
    Subject<int> failing;
    Recorder<int> failed;
    failing.AsObservable().Delay(1s).Subscribe(failed.AsObserver());
    failing.OnNext(1);
    // The error does not wait its second. It overtakes the value 1, which is dropped together with
    // its timer.
    failing.OnError(std::make_exception_ptr(std::runtime_error("now")));
    EXPECT_EQ(failed.ErrorText(), "now");
    EXPECT_EQ(Clock().PendingTimers(), 0u);

    Subject<int> subject;
    Recorder<int> r;
    auto subscription = subject.AsObservable().Delay(1s).Subscribe(r.AsObserver());
    subject.OnNext(1);
    subscription.Dispose();
    Advance(2s);
    EXPECT_TRUE(r.values.empty());
    EXPECT_TRUE(failed.values.empty());
}

TEST_F(TimeTest, TimeoutFailsAfterFortySecondsOfSilence) {
    Subject<int> subject;
    Recorder<int> r;
    subject.AsObservable().Timeout(40s).Subscribe(r.AsObserver());
    // The value at 30 s moves the deadline from 40 s to 70 s. At 69 s nothing has happened yet,
    // and the next second brings the timeout.
    Advance(30s);
    subject.OnNext(1);  // restarts the wait
    Advance(39s);
    EXPECT_FALSE(r.error);
    Advance(1s);
    ASSERT_TRUE(r.error);
    EXPECT_THROW(std::rethrow_exception(r.error), TimeoutException);
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_FALSE(subject.HasObservers());
    EXPECT_EQ(Elapsed(), 70s);
}

TEST_F(TimeTest, TimeoutCancelsItsTimerWhenTheStreamEndsOrIsDisposed) {
    Subject<int> subject;
    Recorder<int> r;
    subject.AsObservable().Timeout(40s).Subscribe(r.AsObserver());
    subject.OnNext(1);
    subject.OnCompleted();
    EXPECT_EQ(Clock().PendingTimers(), 0u);
    EXPECT_EQ(r.completed, 1);

    // The Subject is a temporary that is gone after this statement, but the subscription stays
    // alive with its timer still pending.
    auto subscription = Subject<int>().AsObservable().Timeout(40s).Subscribe([](int) {});
    EXPECT_EQ(Clock().PendingTimers(), 1u);
    subscription.Dispose();

    auto unstartable = Observable<int>::Create([](Observer<int>) -> Subscription { throw std::runtime_error("start"); });
    // The source throws out of Subscribe. The check in TearDown then makes sure that the failed
    // start left no timeout timer.
    EXPECT_THROW(unstartable.Timeout(40s).Subscribe(), std::runtime_error);
}

// A source that fails its first `failures` subscriptions.
Observable<int> FailingSource(int failures, int& subscriptions) {
    // The counter goes up before the comparison, so with two failures subscriptions 1 and 2 fail
    // and the third sends the value 3. It is held by reference and must outlive the observable.
    return Observable<int>::Create([failures, &subscriptions](Observer<int> o) {
        if (++subscriptions <= failures) {
            o.OnError(std::make_exception_ptr(std::runtime_error("attempt failed")));
            return;
        }
        o.OnNext(subscriptions);
        o.OnCompleted();
    });
}

TEST_F(TimeTest, RetrySubscribesAgainUpToItsAttempts) {
    struct Case {
        int failures;
        int attempts;
        int subscriptions;
        bool succeeds;
    };
    // The attempts include the first subscription: two failures with three attempts succeed on the
    // third. Zero attempts still subscribe once. The last row goes through a thousand failures,
    // all within the one Subscribe call.
    for (const Case& c : {Case{2, 3, 3, true}, Case{3, 3, 3, false}, Case{5, 0, 1, false}, Case{1000, 1000, 1000, false}}) {
        SCOPED_TRACE(c.failures);
        int subscriptions = 0;
        Recorder<int> r;
        FailingSource(c.failures, subscriptions).Retry(c.attempts).Subscribe(r.AsObserver());
        EXPECT_EQ(subscriptions, c.subscriptions);
        EXPECT_EQ(r.completed, c.succeeds ? 1 : 0);
        EXPECT_EQ(r.ErrorText(), c.succeeds ? "" : "attempt failed");
    }
}

// Having its own type lets a typed retry pick it out, while a plain runtime_error does not match.
struct NotReady : std::runtime_error {
    NotReady() : std::runtime_error("EnsureAgentHubInitializedRetryException") {}
};

// Checks `ready` at each subscription, as a cold readiness poll does.
Observable<bool> ReadinessCheck(const bool& ready, int& checks) {
    // Both arguments are captured by reference, so a test can change ready between two checks.
    // They must outlive the observable.
    return Observable<bool>::Create([&ready, &checks](Observer<bool> o) {
        ++checks;
        if (!ready) return o.OnError(std::make_exception_ptr(NotReady()));
        o.OnNext(true);
        o.OnCompleted();
    });
}

TEST_F(TimeTest, RetryWithDelaySucceedsAtTheFifthCheck) {
    bool ready = false;
    int checks = 0, failures = 0;
    Recorder<bool> r;
    ReadinessCheck(ready, checks)
        .RetryWithDelay<NotReady>(30, 500ms, [&](const NotReady&) { ++failures; })
        .Subscribe(r.AsObserver());
    // Checks at 0, 500, 1000 and 1500 ms have failed by now. Setting the flag does nothing by
    // itself; the fifth check, due at 2000 ms, is the one that sees it, hence the steps to 1999
    // and 2000.
    Advance(1800ms);
    ready = true;
    Advance(199ms);
    EXPECT_TRUE(r.values.empty());
    Advance(1ms);
    EXPECT_EQ(r.values, std::vector<bool>{true});
    EXPECT_EQ(checks, 5);
    EXPECT_EQ(failures, 4);
}

TEST_F(TimeTest, RetryWithDelayGivesUpAfterItsAttempts) {
    bool ready = false;
    int checks = 0, failures = 0;
    Recorder<bool> r;
    ReadinessCheck(ready, checks)
        .RetryWithDelay<NotReady>(30, 500ms, [&](const NotReady&) { ++failures; })
        .Catch([](std::exception_ptr) { return Observable<bool>::Return(false); })
        .Subscribe(r.AsObserver());
    // Thirty checks have 29 pauses between them, and 29 * 500 ms is 14500 ms. The error of the
    // last check then goes on to Catch, which turns it into false.
    Advance(14499ms);
    EXPECT_TRUE(r.values.empty());
    Advance(1ms);
    EXPECT_EQ(r.values, std::vector<bool>{false});
    EXPECT_EQ(r.completed, 1);
    EXPECT_EQ(checks, 30);
    EXPECT_EQ(failures, 30);  // the last failure is reported too
}

TEST_F(TimeTest, RetryWithDelayPassesOtherErrorsAndStopsOnDispose) {
    int subscriptions = 0;
    Recorder<int> other;
    // The error is not a NotReady, so it passes through at once, with no pause and no second
    // subscription.
    FailingSource(1, subscriptions).RetryWithDelay<NotReady>(15, 2s).Subscribe(other.AsObserver());
    EXPECT_EQ(other.ErrorText(), "attempt failed");
    EXPECT_EQ(subscriptions, 1);
    EXPECT_EQ(Clock().PendingTimers(), 0u);

    bool ready = false;
    int checks = 0;
    // No error type is named here, and the failure still starts a pause. Disposing during that
    // pause has to cancel the next check.
    auto subscription = ReadinessCheck(ready, checks).RetryWithDelay(15, 2s).Subscribe([](bool) {});
    EXPECT_EQ(Clock().PendingTimers(), 1u);
    subscription.Dispose();
    EXPECT_EQ(Clock().PendingTimers(), 0u);
    Advance(10s);
    EXPECT_EQ(checks, 1);
}

// A watcher that moves the clock when it hears of a failure finds the retry's pause already begun;
// a report that throws ends the stream with its own error and leaves no timer behind.
TEST_F(TimeTest, RetryWithDelayReportsOnceThePauseHasBegun) {
    bool ready = false;
    int checks = 0;
    std::vector<std::size_t> timersAtReport;
    Recorder<bool> r;
    ReadinessCheck(ready, checks)
        .RetryWithDelay<NotReady>(3, 2s, [&](const NotReady&) { timersAtReport.push_back(Clock().PendingTimers()); })
        .Subscribe(r.AsObserver());
    // With pauses of 2 s the three checks fall at 0, 2 and 4 s, so this one step runs through both
    // remaining attempts.
    Advance(4s);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(timersAtReport, (std::vector<std::size_t>{1, 1, 0}));  // the last failure has no pause

    checks = 0;
    Recorder<bool> failed;
    ReadinessCheck(ready, checks)
        .RetryWithDelay<NotReady>(3, 2s, [](const NotReady&) { throw std::runtime_error("report failed"); })
        .Subscribe(failed.AsObserver());
    EXPECT_EQ(failed.ErrorText(), "report failed");
    EXPECT_EQ(Clock().PendingTimers(), 0u);
    // Time for several pauses goes by, and the count of one shows that no further check was made.
    Advance(10s);
    EXPECT_EQ(checks, 1);
}

TEST_F(TimeTest, ObserveOnMainThreadDeliversAtTheNextDrain) {
    Subject<int> subject;
    std::vector<int> values;
    std::vector<bool> onMain;
    int completed = 0;
    subject.AsObservable().ObserveOnMainThread().Subscribe(
        [&](int v) {
            values.push_back(v);
            onMain.push_back(MainThreadDispatcher::Instance().IsMainThread());
        },
        [&] { ++completed; });
    // The task captures a copy of the subject, which reaches the same subscriber. Waiting for it
    // means that all three signals have been sent, so the empty list below shows that they were
    // queued and not lost or delivered on the worker.
    platform::Run([subject] {
        subject.OnNext(1);
        subject.OnNext(2);
        subject.OnCompleted();
    }).Wait();
    EXPECT_TRUE(values.empty());
    MainThreadDispatcher::Instance().Drain();
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
    EXPECT_EQ(completed, 1);
}

TEST_F(TimeTest, ObserveOnMainThreadDeliversNothingAfterDispose) {
    Subject<int> subject;
    int seen = 0;
    auto subscription = subject.AsObservable().ObserveOnMainThread().Subscribe([&](int) { ++seen; });
    // The value is already queued for the main thread when the handle is disposed, so the drain
    // has to skip it.
    subject.OnNext(1);
    subscription.Dispose();
    MainThreadDispatcher::Instance().Drain();
    EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace rx
