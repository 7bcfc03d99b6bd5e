/*
 * Pins down what a stream promises: how sources start and end, which handlers are called, and how
 * operators and combinators pass on values, errors and disposal. Most sources here are cold and
 * run to their end inside Subscribe, so results can be checked on the next line; Subject is used
 * where a test must choose the order of events itself. HasObservers on a subject then tells
 * whether an operator has let go of its source. One test sends from several threads and waits for
 * completion before it reads its results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "Recorder.h"
#include "rx/Observable.h"
#include "rx/Subject.h"
#include "task/Task.h"

namespace rx {
namespace {

using test::Recorder;

// The list is copied into the source function, so the observable does not depend on the argument
// and each subscription gets the whole list from the start. The loop does not stop early: it goes
// on calling OnNext even after an operator further down has ended the stream.
Observable<int> Values(std::vector<int> values) {
    return Observable<int>::Create([values](Observer<int> o) {
        for (int v : values) o.OnNext(v);
        o.OnCompleted();
    });
}

TEST(ObservableSources, ReturnEmptyThrow) {
    Recorder<int> ret, empty, thrown;
    Observable<int>::Return(7).Subscribe(ret.AsObserver());
    Observable<int>::Empty().Subscribe(empty.AsObserver());
    Observable<int>::Throw(std::runtime_error("boom")).Subscribe(thrown.AsObserver());

    EXPECT_EQ(ret.values, std::vector<int>{7});
    EXPECT_EQ(ret.completed, 1);
    EXPECT_TRUE(empty.values.empty());
    EXPECT_EQ(empty.completed, 1);
    EXPECT_EQ(thrown.ErrorText(), "boom");
    // An error ends the stream in place of completion, so the completion count stays at zero.
    EXPECT_EQ(thrown.completed, 0);
}

TEST(ObservableSources, ColdSourceRunsPerSubscription) {
    int runs = 0;
    auto source = Observable<int>::Create([&](Observer<int> o) {
        // The value sent is the number of the run, which shows that the second subscriber started
        // the source function again instead of sharing the first run.
        o.OnNext(++runs);
        o.OnCompleted();
    });
    Recorder<int> a, b;
    source.Subscribe(a.AsObserver());
    source.Subscribe(b.AsObserver());
    EXPECT_EQ(a.values, std::vector<int>{1});
    EXPECT_EQ(b.values, std::vector<int>{2});
}

TEST(ObservableSources, NothingPassesAfterTheEndAndCleanupRunsOnce) {
    int cleanups = 0;
    auto source = Observable<int>::Create([&](Observer<int> o) {
        o.OnNext(1);
        o.OnCompleted();
        o.OnNext(2);
        o.OnError(std::make_exception_ptr(std::runtime_error("late")));
        // The stream has already completed by the time this cleanup is handed over. It still has
        // to run at once, since no later end will come to trigger it.
        return Subscription::Create([&] { ++cleanups; });
    });
    Recorder<int> r;
    auto subscription = source.Subscribe(r.AsObserver());
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_EQ(r.completed, 1);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(cleanups, 1);  // the end drops the subscription
    subscription.Dispose();
    EXPECT_EQ(cleanups, 1);
}

TEST(ObservableSources, CreateThatThrowsThrowsFromSubscribe) {
    // The body only throws, so without the written return type it would be deduced as void.
    auto source = Observable<int>::Create([](Observer<int>) -> Subscription { throw std::runtime_error("no client"); });
    EXPECT_THROW(source.Subscribe([](int) {}), std::runtime_error);
    EXPECT_THROW(Observable<int>().Subscribe([](int) {}), std::logic_error);
}

TEST(Subscription, DisposeIsIdempotentAcrossThreads) {
    std::atomic<int> runs{0};
    auto subscription = Subscription::Create([&] { ++runs; });
    std::vector<std::thread> threads;
    // Each thread disposes its own copy of the handle. The copies share one state, so eight calls
    // here and one more after the joins still give a single run.
    for (int i = 0; i < 8; ++i) threads.emplace_back([subscription] { subscription.Dispose(); });
    for (auto& t : threads) t.join();
    subscription.Dispose();
    EXPECT_EQ(runs, 1);
    Subscription().Dispose();  // the empty one does nothing
}

TEST(Subscribe, HandlersPickedByWhatTheyTake) {
    int completed = 0;
    std::vector<int> values;
    // The second callable takes no argument, so it is used for completion. In the call further
    // down, the second callable takes an exception_ptr and is used for errors instead.
    Values({1, 2}).Subscribe([&](int v) { values.push_back(v); }, [&] { ++completed; });
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(completed, 1);

    std::string error;
    Observable<int>::Throw(std::runtime_error("x")).Subscribe([](int) {}, [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            error = ex.what();
        }
    });
    EXPECT_EQ(error, "x");
}

TEST(Subscribe, UnhandledErrorsAndThrowingHandlersAreReported) {
    std::vector<std::string> reported;
    SetUnhandledErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reported.push_back(ex.what());
        }
    });
    // This subscriber gives only a value handler, so the error goes to the handler set above.
    Observable<int>::Throw(std::runtime_error("no handler")).Subscribe([](int) {});

    Subject<int> subject;
    int seen = 0;
    subject.Subscribe([&](int) {
        ++seen;
        throw std::runtime_error("handler threw");
    });
    subject.OnNext(1);  // does not throw here
    // The first throw has already removed the subscriber, so this value reaches nobody and seen
    // stays at 1.
    subject.OnNext(2);
    // The handler writes into the local vector by reference, so it must be taken off before the
    // test returns; a later report would otherwise touch a destroyed object.
    SetUnhandledErrorHandler(nullptr);

    EXPECT_EQ(reported, (std::vector<std::string>{"no handler", "handler threw"}));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(subject.HasObservers());  // the throwing subscriber was dropped
}

TEST(Transform, SelectWhereDoMainPath) {
    std::vector<int> seen;
    Recorder<std::string> r;
    // 1 doubles to 2 and fails the test v > 2, so Do and the steps after it see just 4 and 6.
    Values({1, 2, 3})
        .Select([](int v) { return v * 2; })
        .Where([](int v) { return v > 2; })
        .Do([&](int v) { seen.push_back(v); })
        .Select([](int v) { return std::to_string(v); })
        .Subscribe(r.AsObserver());
    EXPECT_EQ(r.values, (std::vector<std::string>{"4", "6"}));
    EXPECT_EQ(seen, (std::vector<int>{4, 6}));
    EXPECT_EQ(r.completed, 1);
}

// A function that throws ends the stream with its error; later values are not processed.
TEST(Transform, ThrowingFunctionsEndTheStream) {
    // Each row puts one operator on the stream it is given. The operator's function counts its
    // calls and throws at the value 2, so the same checks serve for all rows.
    struct Case {
        const char* name;
        std::function<Observable<int>(Observable<int>, int&)> apply;
    };
    const Case cases[] = {
        {"Select", [](Observable<int> s, int& calls) {
             return s.Select([&calls](int v) {
                 ++calls;
                 if (v == 2) throw std::runtime_error("bad");
                 return v;
             });
         }},
        {"Where", [](Observable<int> s, int& calls) {
             return s.Where([&calls](int v) {
                 ++calls;
                 if (v == 2) throw std::runtime_error("bad");
                 return true;
             });
         }},
        {"Do", [](Observable<int> s, int& calls) {
             return s.Do([&calls](int v) {
                 ++calls;
                 if (v == 2) throw std::runtime_error("bad");
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        Recorder<int> r;
        c.apply(Values({1, 2, 3}), calls).Subscribe(r.AsObserver());
        EXPECT_EQ(r.values, std::vector<int>{1});
        EXPECT_EQ(r.ErrorText(), "bad");
        // The source still sends 3 after the failure at 2, so a count of two shows that the
        // operator's function was not run for it.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(r.completed, 0);
    }
}

TEST(Transform, SourceErrorPassesThroughAndDoSeesIt) {
    std::string doSaw;
    Recorder<int> r;
    // No value is sent, so Select's function and Do's first handler have nothing to do. Do's
    // second handler watches the error without consuming it, and the recorder gets it as well.
    Observable<int>::Throw(std::runtime_error("src"))
        .Select([](int v) { return v; })
        .Do([](int) {}, [&](std::exception_ptr) { doSaw = "error"; })
        .Subscribe(r.AsObserver());
    EXPECT_EQ(doSaw, "error");
    EXPECT_EQ(r.ErrorText(), "src");
}

TEST(Transform, FinallyRunsOnceOnEveryEnding) {
    int runs = 0;
    std::vector<std::string> order;
    // The subscriber hears of the completion first and the final action follows, so the action may
    // rely on the subscriber being done.
    Values({1}).Finally([&] { order.push_back("finally"); }).Subscribe([](int) {}, [&] { order.push_back("completed"); });
    EXPECT_EQ(order, (std::vector<std::string>{"completed", "finally"}));

    Observable<int>::Throw(std::runtime_error("e")).Finally([&] { ++runs; }).Subscribe([](int) {}, [](std::exception_ptr) {});
    EXPECT_EQ(runs, 1);

    Subject<int> subject;
    // This subject does not end, which leaves disposal as the ending under test. The counter
    // stands at 1 from the error case above, and two Dispose calls must raise it to 2, not 3.
    auto subscription = subject.AsObservable().Finally([&] { ++runs; }).Subscribe([](int) {});
    EXPECT_EQ(runs, 1);
    subscription.Dispose();
    subscription.Dispose();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(subject.HasObservers());
}

TEST(Transform, TakeCompletesAndDropsTheSource) {
    Subject<int> subject;
    Recorder<int> r;
    // The returned handle is thrown away and the value 5 still arrives, so letting go of a handle
    // does not unsubscribe. It is Take that drops the source after its one value.
    subject.AsObservable().Take(1).Subscribe(r.AsObserver());
    subject.OnNext(5);
    subject.OnNext(6);
    EXPECT_EQ(r.values, std::vector<int>{5});
    EXPECT_EQ(r.completed, 1);
    EXPECT_FALSE(subject.HasObservers());

    Recorder<int> none;
    // With a count of zero the stream completes during Subscribe, without waiting for a value to
    // arrive.
    subject.AsObservable().Take(0).Subscribe(none.AsObserver());
    EXPECT_EQ(none.completed, 1);
    EXPECT_FALSE(subject.HasObservers());
}

TEST(SelectMany, MergesInEmissionOrderAndCompletesAfterSourceAndEveryInner) {
    Subject<int> source;
    std::vector<Subject<std::string>> inners(2);
    Recorder<std::string> r;
    // The source value is used as an index into the two subjects, so only 0 and 1 may be sent.
    source.AsObservable().SelectMany([&](int i) { return inners[i].AsObservable(); }).Subscribe(r.AsObserver());

    source.OnNext(0);
    source.OnNext(1);
    inners[1].OnNext("second");
    inners[0].OnNext("first");
    EXPECT_EQ(r.values, (std::vector<std::string>{"second", "first"}));

    // The end of the source alone does not complete the merged stream, because both inner streams
    // are still open. Completion comes with the last of the three endings, and values sent before
    // that still pass.
    source.OnCompleted();
    EXPECT_EQ(r.completed, 0);
    inners[0].OnCompleted();
    EXPECT_EQ(r.completed, 0);
    inners[1].OnNext("late");
    inners[1].OnCompleted();
    EXPECT_EQ(r.completed, 1);
    EXPECT_EQ(r.values.back(), "late");
}

TEST(SelectMany, EmptyAndSynchronousInners) {
    Recorder<int> r;
    // These inner streams end while they are being subscribed, in the middle of the source's own
    // loop. 1 and 3 give 10 and 30, 2 gives nothing, and none of these early endings may complete
    // the merged stream too soon.
    Values({1, 2, 3})
        .SelectMany([](int v) { return v == 2 ? Observable<int>::Empty() : Observable<int>::Return(v * 10); })
        .Subscribe(r.AsObserver());
    EXPECT_EQ(r.values, (std::vector<int>{10, 30}));
    EXPECT_EQ(r.completed, 1);
}

TEST(SelectMany, InnerErrorEndsEverything) {
    Subject<int> source;
    Subject<int> quiet, failing;
    Recorder<int> r;
    source.AsObservable().SelectMany([&](int i) { return i == 0 ? quiet.AsObservable() : failing.AsObservable(); })
        .Subscribe(r.AsObserver());
    source.OnNext(0);
    source.OnNext(1);
    // One failing inner stream ends the merged stream, so both the outer source and the inner that
    // has sent nothing must lose their observer.
    failing.OnError(std::make_exception_ptr(std::runtime_error("inner")));
    EXPECT_EQ(r.ErrorText(), "inner");
    EXPECT_FALSE(source.HasObservers());
    EXPECT_FALSE(quiet.HasObservers());
}

TEST(SelectMany, SelectorThrowing) {
    int calls = 0;
    Recorder<int> r;
    // A throwing selector counts as an error of the stream: 1 passes, 2 fails, and 3 does not
    // reach the selector, which gives two calls.
    Values({1, 2, 3})
        .SelectMany([&](int v) {
            ++calls;
            if (v == 2) throw std::invalid_argument("AndThen: source is null");
            return Observable<int>::Return(v);
        })
        .Subscribe(r.AsObserver());
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_EQ(r.ErrorText(), "AndThen: source is null");
    EXPECT_EQ(calls, 2);
}

// Inner streams emitting from pool threads reach the subscriber one at a time.
TEST(SelectMany, SerialisesInnersFromPoolThreads) {
    constexpr int kInners = 16, kValues = 200;
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
    int count = 0;
    platform::TaskCompletionSource<void> done;
    auto inner = [](int) {
        return Observable<int>::Create([](Observer<int> o) {
            // The observer is copied into the task, because the source function returns before the
            // task has finished sending.
            platform::Run([o] {
                for (int i = 0; i < kValues; ++i) o.OnNext(i);
                o.OnCompleted();
            });
        });
    };
    Observable<int>::Create([&](Observer<int> o) {
        for (int i = 0; i < kInners; ++i) o.OnNext(i);
        o.OnCompleted();
    })
        .SelectMany(inner)
        .Subscribe(
            [&](int) {
                // The exchange gives back the previous flag. If it was already true, another
                // thread was still inside this handler. The plain int count also depends on the
                // calls coming one at a time.
                if (inside.exchange(true)) overlapped = true;
                ++count;
                inside = false;
            },
            [done] { done.SetResult(); });
    // Completion follows the last inner stream, so the count is read only after it and must be 16
    // * 200 = 3200. The time limit turns a lost completion into a failed test instead of a hang.
    ASSERT_TRUE(done.GetTask().Wait(std::chrono::seconds(30)));
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(count, kInners * kValues);
}

TEST(Catch, ContinuesWithTheFallback) {
    Recorder<int> r;
    // The inner error comes out of SelectMany and Catch replaces it with a new stream, whose value
    // and completion are what the recorder sees.
    Values({1})
        .SelectMany([](int) { return Observable<int>::Throw(std::runtime_error("x")); })
        .Catch([](std::exception_ptr) { return Observable<int>::Return(0); })
        .Subscribe(r.AsObserver());
    EXPECT_EQ(r.values, std::vector<int>{0});
    EXPECT_EQ(r.completed, 1);
}

TEST(Catch, TypedCatchLetsOtherErrorsThroughAndHandlerErrorsEndIt) {
    Recorder<int> other, thrown;
    // A runtime_error is not an out_of_range, so the handler is passed over and the error arrives
    // unchanged.
    Observable<int>::Throw(std::runtime_error("not mine"))
        .Catch<std::out_of_range>([](const std::out_of_range&) { return Observable<int>::Return(1); })
        .Subscribe(other.AsObserver());
    EXPECT_EQ(other.ErrorText(), "not mine");

    // Here the type matches, but the handler throws instead of returning a fallback, and its error
    // takes the place of the caught one.
    Observable<int>::Throw(std::out_of_range("mine"))
        .Catch<std::out_of_range>([](const std::out_of_range&) -> Observable<int> { throw std::logic_error("handler"); })
        .Subscribe(thrown.AsObserver());
    EXPECT_EQ(thrown.ErrorText(), "handler");
}

TEST(Zip, PairsByIndexAndCompletesWhenOneSideIsExhausted) {
    Subject<int> a;
    Subject<std::string> b;
    Recorder<std::tuple<int, std::string>> r;
    Zip(a.AsObservable(), b.AsObservable()).Subscribe(r.AsObserver());
    // Both values of a wait until b sends something. Pairs are formed by position, so x meets 1
    // and y meets 2, whatever the time of arrival.
    a.OnNext(1);
    a.OnNext(2);
    b.OnNext("x");
    a.OnCompleted();
    EXPECT_EQ(r.completed, 0);  // 2 still waits for a partner
    // This uses up the last waiting value of the finished side. No further pair is possible, so
    // the result completes and releases b, which has not ended itself.
    b.OnNext("y");
    ASSERT_EQ(r.values.size(), 2u);
    EXPECT_EQ(r.values[0], std::make_tuple(1, std::string("x")));
    EXPECT_EQ(r.values[1], std::make_tuple(2, std::string("y")));
    EXPECT_EQ(r.completed, 1);
    EXPECT_FALSE(b.HasObservers());
}

TEST(Zip, ErrorEndsIt) {
    Subject<int> a, b;
    Recorder<std::tuple<int, int>> r;
    Zip(a.AsObservable(), b.AsObservable()).Subscribe(r.AsObserver());
    b.OnError(std::make_exception_ptr(std::runtime_error("zip")));
    EXPECT_EQ(r.ErrorText(), "zip");
    EXPECT_FALSE(a.HasObservers());

    // A source that cannot start leaves none of the others subscribed.
    auto unstartable = Observable<int>::Create([](Observer<int>) -> Subscription { throw std::runtime_error("start"); });
    EXPECT_THROW(Zip(a.AsObservable(), unstartable).Subscribe(), std::runtime_error);
    EXPECT_FALSE(a.HasObservers());
}

TEST(WhenAll, LastValueOfEachInSourceOrder) {
    Subject<int> a, b;
    Recorder<std::vector<int>> r;
    // b finishes first, yet the result keeps the order of the list. Of a's values, 10 replaces 1,
    // and nothing is sent until both sources have completed.
    WhenAll(std::vector<Observable<int>>{a, b}).Subscribe(r.AsObserver());
    b.OnNext(20);
    b.OnCompleted();
    a.OnNext(1);
    a.OnNext(10);
    EXPECT_TRUE(r.values.empty());
    a.OnCompleted();
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.values[0], (std::vector<int>{10, 20}));
    EXPECT_EQ(r.completed, 1);
}

TEST(WhenAll, ErrorEmptyListAndValuelessSource) {
    Subject<int> a;
    Recorder<std::vector<int>> failed, none, valueless;
    // The second source fails while the list is being subscribed, and the subscription to a must
    // not be left behind.
    WhenAll(std::vector<Observable<int>>{a, Observable<int>::Throw(std::runtime_error("w"))}).Subscribe(failed.AsObserver());
    EXPECT_EQ(failed.ErrorText(), "w");
    EXPECT_FALSE(a.HasObservers());

    // With no sources there is nothing to wait for, so a single empty vector is sent.
    WhenAll(std::vector<Observable<int>>{}).Subscribe(none.AsObserver());
    ASSERT_EQ(none.values.size(), 1u);
    EXPECT_TRUE(none.values[0].empty());

    // The second source completes without a last value, so no full vector can be built. The value
    // 1 is discarded and the result just completes.
    WhenAll(std::vector<Observable<int>>{Observable<int>::Return(1), Observable<int>::Empty()})
        .Subscribe(valueless.AsObserver());
    EXPECT_TRUE(valueless.values.empty());
    EXPECT_EQ(valueless.completed, 1);
}

}  // namespace
}  // namespace rx
