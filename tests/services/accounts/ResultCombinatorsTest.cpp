/*
 * Tests the operators that chain streams of results: AndThen, OrElse, Map and MapErr. A test feeds
 * in a ready stream or a Subject that it drives by hand, and Record gathers the values, the error
 * and the completion that come out. Checked are the branch that bypasses the selector, a null
 * result handle, a selector that throws, and the merging of inner streams. Some tests also read
 * the log, since the operators differ in what they write there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "rx/Subject.h"
#include "services/accounts/Utils/ObservableResultExtension.h"

namespace {

using namespace Tandelle::Services::Accounts::Utils;
using Error = std::shared_ptr<std::string>;
using IntResult = ResultHandle<int, Error>;

// Results travel as shared pointers to const, so several streams can hand on one result, and a
// handle can also be null, as AMissingResult uses it.
IntResult Ok(int v) { return std::make_shared<const Tandelle::Services::Core::IResult<int, Error>>(
                          Tandelle::Services::Core::IResult<int, Error>::Ok(v)); }
IntResult Err(Error e) { return std::make_shared<const Tandelle::Services::Core::IResult<int, Error>>(
                             Tandelle::Services::Core::IResult<int, Error>::Err(std::move(e))); }

// Keeps the three outcomes of a stream apart: values, a failure in `error`, which stays null
// without one, and completion.
template <class T>
struct Recorded {
    std::vector<T> values;
    std::exception_ptr error;
    bool completed = false;
};

template <class T>
std::shared_ptr<Recorded<T>> Record(const rx::Observable<T>& stream) {
    auto r = std::make_shared<Recorded<T>>();
    stream.Subscribe([r](const T& v) { r->values.push_back(v); }, [r](std::exception_ptr e) { r->error = e; },
                     [r] { r->completed = true; });
    return r;
}

// Rethrows the stored exception so that the catch clauses can test its type; a class derived from
// E matches too. An empty message accepts any text. No error, another type or another text all
// give false.
template <class E>
bool FailedWith(const std::exception_ptr& error, const std::string& message) {
    try {
        // Rethrowing a null exception_ptr is undefined, so a stream that did not fail must skip
        // this.
        if (error) std::rethrow_exception(error);
    } catch (const E& e) {
        return message.empty() || e.what() == message;
    } catch (...) {
    }
    return false;
}

TEST(ResultCombinators, ErrPassesThroughAndThenAndOkThroughOrElseWithoutTheSelector) {
    const Error e = std::make_shared<std::string>("e");
    bool called = false;
    // The selector would change the value type from int to string. The refused result therefore
    // has to be rebuilt in the new type, yet its error must stay the same pointer.
    auto andThen = Record(ObservableResultExtension::AndThen(rx::Observable<IntResult>::Return(Err(e)), [&](int) {
        called = true;
        return rx::Observable<ResultHandle<std::string, Error>>::Empty();
    }));
    ASSERT_EQ(andThen->values.size(), 1u);
    EXPECT_FALSE(andThen->values[0]->IsOk());
    EXPECT_EQ(andThen->values[0]->Error.get(), e.get());  // the same object
    EXPECT_TRUE(andThen->completed);

    // The mirror case: the selector would change the error type to int, and the value 5 has to
    // survive the change of type.
    auto orElse = Record(ObservableResultExtension::OrElse(rx::Observable<IntResult>::Return(Ok(5)), [&](const Error&) {
        called = true;
        return rx::Observable<ResultHandle<int, int>>::Empty();
    }));
    ASSERT_EQ(orElse->values.size(), 1u);
    EXPECT_EQ(orElse->values[0]->Unwrap(), 5);
    EXPECT_TRUE(orElse->completed);
    EXPECT_FALSE(called);
}

TEST(ResultCombinators, MapAndMapErr) {
    const Error e = std::make_shared<std::string>("e");
    // 2 becomes 20 and then the text "20", so the value type changes while the error type stays.
    auto mapped = Record(ObservableResultExtension::Map(rx::Observable<IntResult>::Return(Ok(2)),
                                                        [](int v) { return std::to_string(v * 10); }));
    ASSERT_EQ(mapped->values.size(), 1u);
    EXPECT_EQ(mapped->values[0]->Unwrap(), "20");
    auto kept = Record(ObservableResultExtension::Map(rx::Observable<IntResult>::Return(Err(e)), [](int v) { return v; }));
    // at() throws when nothing was emitted, where an index would read past the end.
    EXPECT_EQ(kept->values.at(0)->Error.get(), e.get());

    // Capturing starts after the Map calls, so the two expected lines can only belong to the two
    // MapErr calls below.
    engine::LogCapture capture;
    auto remapped = Record(ObservableResultExtension::MapErr(rx::Observable<IntResult>::Return(Err(e)),
                                                             [](const Error& err) { return static_cast<int>(err->size()); }));
    // The error text "e" has one character, hence 1.
    EXPECT_EQ(remapped->values.at(0)->Error, 1);
    auto okKept = Record(ObservableResultExtension::MapErr(rx::Observable<IntResult>::Return(Ok(3)),
                                                           [](const Error&) { return 0; }));
    EXPECT_EQ(okKept->values.at(0)->Unwrap(), 3);
    EXPECT_EQ(capture.Messages(engine::LogType::Log),
              (std::vector<std::string>{"MapErr: result is null? False", "MapErr: result is null? False"}));
}

TEST(ResultCombinators, AMissingResult) {
    engine::LogCapture capture;
    // One value that is a null handle, which is neither Ok nor Err and differs from an empty
    // stream.
    const auto none = rx::Observable<IntResult>::Return(nullptr);
    auto andThen = Record(ObservableResultExtension::AndThen(none, [](int) {
        return rx::Observable<ResultHandle<int, Error>>::Empty();
    }));
    EXPECT_TRUE(FailedWith<std::invalid_argument>(andThen->error, "AndThen: source is null"));
    auto mapErr = Record(ObservableResultExtension::MapErr(none, [](const Error&) { return 0; }));
    EXPECT_TRUE(FailedWith<std::invalid_argument>(mapErr->error, "MapErr: source is null"));
    const auto logged = capture.Messages(engine::LogType::Log);
    ASSERT_EQ(logged.size(), 2u);
    // rfind starting at position 0 can match only at the very beginning, so this pins the prefix
    // and leaves the text after the plus sign open.
    EXPECT_EQ(logged[0].rfind("AndThen: source is null + ", 0), 0u);
    EXPECT_EQ(logged[1].rfind("MapErr: source is null + ", 0), 0u);

    capture.Clear();
    auto map = Record(ObservableResultExtension::Map(none, [](int v) { return v; }));
    auto orElse = Record(ObservableResultExtension::OrElse(none, [](const Error&) {
        return rx::Observable<ResultHandle<int, int>>::Empty();
    }));
    // Map and OrElse fail with a different type than the other two and log nothing. The empty
    // message means that only the type is checked.
    EXPECT_TRUE(FailedWith<NullReferenceError>(map->error, ""));
    EXPECT_TRUE(FailedWith<NullReferenceError>(orElse->error, ""));
    EXPECT_EQ(capture.Size(), 0u);
}

TEST(ResultCombinators, AThrowingSelectorEndsTheOutput) {
    rx::Subject<IntResult> source;
    int seen = 0;
    auto out = Record(ObservableResultExtension::AndThen(source.AsObservable(), [&](int v) -> rx::Observable<IntResult> {
        ++seen;
        if (v == 1) throw std::runtime_error("not yet claimed");
        return rx::Observable<IntResult>::Return(Ok(v));
    }));
    // The selector throws for 1 and that ends the output. The 2 comes after the end, so the
    // selector must not run again and `seen` stays 1.
    source.OnNext(Ok(1));
    source.OnNext(Ok(2));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(FailedWith<std::runtime_error>(out->error, "not yet claimed"));
    EXPECT_TRUE(out->values.empty());
}

TEST(ResultCombinators, InnerStreamsMergeInEmissionOrderAndEmptyOnesStillComplete) {
    rx::Subject<IntResult> source;
    rx::Subject<IntResult> first, second;
    auto out = Record(ObservableResultExtension::AndThen(source.AsObservable(), [&](int v) {
        // Value 1 leads to the first inner stream, 2 to the second and 3 to an empty one, so the
        // test decides when each inner emits and ends.
        return v == 1 ? first.AsObservable() : v == 2 ? second.AsObservable() : rx::Observable<IntResult>::Empty();
    }));
    source.OnNext(Ok(1));
    source.OnNext(Ok(2));
    source.OnNext(Ok(3));  // an empty inner adds nothing
    source.OnCompleted();
    // The second inner emits before the first, and the output must read 20, 10: order follows the
    // time of emission, not the order in which the inners were opened.
    second.OnNext(Ok(20));
    first.OnNext(Ok(10));
    second.OnCompleted();
    // The source, the empty inner and the second inner have ended, but the first is still open, so
    // the output may not complete yet.
    EXPECT_FALSE(out->completed);
    first.OnCompleted();
    ASSERT_EQ(out->values.size(), 2u);
    EXPECT_EQ(out->values[0]->Unwrap(), 20);
    EXPECT_EQ(out->values[1]->Unwrap(), 10);
    EXPECT_TRUE(out->completed);
}

}  // namespace
