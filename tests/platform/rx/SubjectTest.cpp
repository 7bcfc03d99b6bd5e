/*
 * Checks the subjects, which are both observer and source, and Share, which puts several
 * subscribers on one source subscription. The subject kinds differ in what a late subscriber gets:
 * Subject hands over just the ending, ReplaySubject its kept values and the ending, AsyncSubject
 * the last value once completed. The Share tests count connections and releases at the source,
 * since that is where sharing shows. All of it runs on one thread, so the order of the lines is
 * the order of the events.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Recorder.h"
#include "rx/AsyncSubject.h"
#include "rx/Observable.h"
#include "rx/ReplaySubject.h"
#include "rx/Subject.h"

namespace rx {
namespace {

using test::Recorder;

TEST(Subject, HotLateSubscribersAndEnding) {
    Subject<int> subject;
    Recorder<int> early, late, afterEnd;
    auto earlySub = subject.Subscribe(early.AsObserver());
    subject.OnNext(1);
    subject.Subscribe(late.AsObserver());
    subject.OnNext(2);
    earlySub.Dispose();
    subject.OnNext(3);
    subject.OnError(std::make_exception_ptr(std::runtime_error("end")));
    // The subject has already failed, so this subscriber gets the stored error at once and none of
    // the earlier values.
    subject.Subscribe(afterEnd.AsObserver());

    EXPECT_EQ(early.values, (std::vector<int>{1, 2}));
    EXPECT_FALSE(early.error);
    EXPECT_EQ(late.values, (std::vector<int>{2, 3}));
    EXPECT_EQ(late.ErrorText(), "end");
    EXPECT_TRUE(afterEnd.values.empty());
    EXPECT_EQ(afterEnd.ErrorText(), "end");
    EXPECT_FALSE(subject.HasObservers());
}

TEST(Subject, ObserverCanLeaveWhileItIsBeingCalled) {
    Subject<int> subject;
    Subscription self;
    int calls = 0;
    Recorder<int> other;
    // The handler refers to the handle that this very call returns. That works because self is
    // declared beforehand and assigned before the first value is sent.
    self = subject.Subscribe([&](int) {
        ++calls;
        self.Dispose();
    });
    subject.Subscribe(other.AsObserver());
    // The first observer leaves in the middle of this round, and the second must still get the
    // value 1.
    subject.OnNext(1);
    subject.OnNext(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other.values, (std::vector<int>{1, 2}));
    subject.OnCompleted();
}

TEST(ReplaySubject, ReplaysItsBufferThenTheEnd) {
    ReplaySubject<int> all;
    ReplaySubject<int> lastTwo(2);
    for (int v : {1, 2, 3}) {
        all.OnNext(v);
        lastTwo.OnNext(v);
    }
    Recorder<int> live;
    // The buffer of two holds 2 and 3 at this point, so they arrive first and 4 follows live. By
    // the time the subject completes, the buffer has moved on to 3 and 4.
    lastTwo.Subscribe(live.AsObserver());
    lastTwo.OnNext(4);
    lastTwo.OnCompleted();
    all.OnCompleted();

    Recorder<int> lateAll, lateTwo;
    all.Subscribe(lateAll.AsObserver());
    lastTwo.Subscribe(lateTwo.AsObserver());
    EXPECT_EQ(live.values, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(lateAll.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lateTwo.values, (std::vector<int>{3, 4}));
    EXPECT_EQ(lateAll.completed + lateTwo.completed + live.completed, 3);
}

TEST(AsyncSubject, OneOutcomeForEverySubscriberLateOnesIncluded) {
    AsyncSubject<std::string> subject;
    Recorder<std::string> early;
    subject.Subscribe(early.AsObserver());
    subject.OnNext("a");
    subject.OnNext("b");
    EXPECT_TRUE(early.values.empty());
    subject.OnCompleted();
    // The outcome was fixed at completion, so this value must not replace "b" for the later
    // subscriber.
    subject.OnNext("ignored");

    Recorder<std::string> late;
    subject.Subscribe(late.AsObserver());
    for (auto* r : {&early, &late}) {
        EXPECT_EQ(r->values, std::vector<std::string>{"b"});
        EXPECT_EQ(r->completed, 1);
    }
}

TEST(AsyncSubject, ErrorAndValuelessOutcomes) {
    AsyncSubject<int> failed, empty;
    failed.OnNext(1);
    // An error discards the value that was held back, so the later subscriber sees the error
    // alone.
    failed.OnError(std::make_exception_ptr(std::runtime_error("failed")));
    empty.OnCompleted();
    Recorder<int> f, e;
    failed.Subscribe(f.AsObserver());
    empty.Subscribe(e.AsObserver());
    EXPECT_TRUE(f.values.empty());
    EXPECT_EQ(f.ErrorText(), "failed");
    EXPECT_TRUE(e.values.empty());
    EXPECT_EQ(e.completed, 1);
}

// Counts subscriptions to a subject-backed source, and how many were dropped.
struct CountedSource {
    Subject<int> subject;
    int subscribed = 0;
    int dropped = 0;
    // The observable refers to this object, so the object must outlive it and its subscriptions.
    // The cleanup counts the release before it disposes the inner handle, and it runs both when a
    // subscriber leaves and when the stream ends.
    Observable<int> Get() {
        return Observable<int>::Create([this](Observer<int> o) {
            ++subscribed;
            auto inner = subject.Subscribe(o);
            return Subscription::Create([this, inner] {
                ++dropped;
                inner.Dispose();
            });
        });
    }
};

TEST(Share, OneSourceSubscriptionResetWhenTheLastSubscriberLeaves) {
    CountedSource source;
    auto shared = source.Get().Share();
    Recorder<int> a, b;
    auto subA = shared.Subscribe(a.AsObserver());
    // The second subscriber joins the running connection, so the source still counts one
    // subscription.
    auto subB = shared.Subscribe(b.AsObserver());
    source.subject.OnNext(1);
    EXPECT_EQ(source.subscribed, 1);
    EXPECT_EQ(a.values, std::vector<int>{1});
    EXPECT_EQ(b.values, std::vector<int>{1});

    subA.Dispose();
    // One subscriber is left, so the source has to stay connected. It is released with the last
    // one, and disposing that handle again must not count a second release.
    EXPECT_EQ(source.dropped, 0);
    subB.Dispose();
    EXPECT_EQ(source.dropped, 1);
    subB.Dispose();
    EXPECT_EQ(source.dropped, 1);

    Recorder<int> c;
    // After the reset a new subscriber connects to the source again instead of joining the closed
    // connection.
    auto subC = shared.Subscribe(c.AsObserver());
    EXPECT_EQ(source.subscribed, 2);
    source.subject.OnNext(2);
    EXPECT_EQ(c.values, std::vector<int>{2});
    EXPECT_EQ(a.values, std::vector<int>{1});
    subC.Dispose();
}

TEST(Share, ResetWhenTheSourceEnds) {
    CountedSource source;
    auto shared = source.Get().Share();
    Recorder<int> a, b;
    shared.Subscribe(a.AsObserver());
    shared.Subscribe(b.AsObserver());
    source.subject.OnNext(1);
    source.subject.OnCompleted();
    EXPECT_EQ(a.completed + b.completed, 2);
    // The source's end releases the connection although neither subscriber has disposed its
    // handle.
    EXPECT_EQ(source.dropped, 1);

    Recorder<int> later;
    shared.Subscribe(later.AsObserver());
    EXPECT_EQ(source.subscribed, 2);  // a new run (the ended subject hands it its end)
    EXPECT_EQ(later.completed, 1);

    // A source that ends while it is being connected.
    int runs = 0;
    // This source ends inside the first Subscribe, before Share has finished connecting. The ended
    // run must still be cleared away, so the second subscriber starts run 2 instead of joining run
    // 1.
    auto sync = Observable<int>::Create([&](Observer<int> o) {
                    o.OnNext(++runs);
                    o.OnCompleted();
                }).Share();
    Recorder<int> first, second;
    sync.Subscribe(first.AsObserver());
    sync.Subscribe(second.AsObserver());
    EXPECT_EQ(first.values, std::vector<int>{1});
    EXPECT_EQ(second.values, std::vector<int>{2});
}

TEST(Share, ErrorReachesEverySubscriber) {
    Subject<int> subject;
    auto shared = subject.AsObservable().Share();
    Recorder<int> a, b;
    shared.Subscribe(a.AsObserver());
    shared.Subscribe(b.AsObserver());
    subject.OnError(std::make_exception_ptr(std::runtime_error("shared")));
    EXPECT_EQ(a.ErrorText(), "shared");
    EXPECT_EQ(b.ErrorText(), "shared");
}

}  // namespace
}  // namespace rx
