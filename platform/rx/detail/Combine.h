/*
 * Pairs or collects values from several sources through one sink per subscription. The sink
 * subscribes to its sources through small Part observers, which hold the sink and know their
 * source's index. The parts put values into per-source storage under gate_, and the sink emits
 * from there: Zip when every queue has a value, WhenAll when the last source has completed. Start
 * must run after the sink is owned by a shared_ptr, since the parts take shared_from_this().
 * Complete, Fail and Dispose each drop the whole group of upstream subscriptions.
 */
#pragma once

// Zip and WhenAll.

#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "rx/Observable.h"

namespace rx {
namespace detail {

// Keeps one queue per source, so a fast source can run ahead without losing values. If A gives 1,
// 2 and completes, Done finds [1, 2] queued and waits; B's x emits (1, x), then B's y emits (2,
// y), empties A's queue and completes the stream.
template <class... T>
class ZipSink final : public GroupSink<std::tuple<T...>>, public std::enable_shared_from_this<ZipSink<T...>> {
    using Tuple = std::tuple<T...>;
    using Indices = std::index_sequence_for<T...>;
    static constexpr std::size_t N = sizeof...(T);

public:
    using GroupSink<Tuple>::GroupSink;

    void Start(const Observable<T>&... sources) { StartAll(Indices{}, sources...); }

private:
    // The index is a template argument because each source can have its own value type.
    template <std::size_t I>
    class Part final : public IObserver<std::tuple_element_t<I, Tuple>> {
    public:
        explicit Part(std::shared_ptr<ZipSink> parent) : parent_(std::move(parent)) {}
        void OnNext(const std::tuple_element_t<I, Tuple>& value) override { parent_->template Push<I>(value); }
        void OnError(std::exception_ptr error) override { parent_->Fail(std::move(error)); }
        void OnCompleted() override { parent_->template Done<I>(); }

    private:
        std::shared_ptr<ZipSink> parent_;
    };

    // All keys are reserved before the first subscription, because a source may emit or end while
    // it is still being subscribed.
    template <std::size_t... I>
    void StartAll(std::index_sequence<I...>, const Observable<T>&... sources) {
        ((keys_[I] = this->group_.Reserve()), ...);
        try {
            (SubscribeOne<I>(sources), ...);
        } catch (...) {
            // The sources subscribed so far are dropped before the exception goes on to the
            // caller.
            this->Dispose();
            throw;
        }
    }
    template <std::size_t I, class S>
    void SubscribeOne(const S& source) {
        // An earlier source may already have ended the stream from inside its own subscription.
        if (this->Stopped()) return;
        this->group_.Set(keys_[I], Access::Raw(source, Observer<std::tuple_element_t<I, Tuple>>(
                                                           std::make_shared<Part<I>>(this->shared_from_this()))));
    }

    template <std::size_t I, class V>
    void Push(const V& value) {
        bool end;
        {
            std::lock_guard lock(this->gate_);
            if (this->Stopped()) return;
            std::get<I>(queues_).push_back(value);
            // The values are popped before the observer is called, so a Push re-entered from
            // downstream sees queues without this tuple.
            if (AllReady(Indices{})) this->Emit(PopAll(Indices{}));
            end = AnyExhausted(Indices{});
        }
        // Runs after this call's lock is released, so that Complete disposes the group outside it.
        if (end) this->Complete();
    }
    template <std::size_t I>
    void Done() {
        {
            std::lock_guard lock(this->gate_);
            done_[I] = true;
            // Queued values may still find partners; the Push that uses up the last one then
            // completes.
            if (!std::get<I>(queues_).empty()) return;
        }
        this->Complete();
    }

    template <std::size_t... I>
    bool AllReady(std::index_sequence<I...>) const {
        return (!std::get<I>(queues_).empty() && ...);
    }
    template <std::size_t... I>
    Tuple PopAll(std::index_sequence<I...>) {
        Tuple values{std::move(std::get<I>(queues_).front())...};
        (std::get<I>(queues_).pop_front(), ...);
        return values;
    }
    // A source that is done and has nothing queued can complete no further tuple.
    template <std::size_t... I>
    bool AnyExhausted(std::index_sequence<I...>) const {
        return ((done_[I] && std::get<I>(queues_).empty()) || ...);
    }

    // Guarded by gate_.
    std::tuple<std::deque<T>...> queues_;
    std::array<bool, N> done_{};
    std::array<CompositeSubscription::Key, N> keys_{};
};

// Holds the latest value of each source and counts completions in left_: with three sources it
// goes 3, 2, 1, 0, and only the step to 0 looks at the values.
template <class T>
class WhenAllSink final : public GroupSink<std::vector<T>>, public std::enable_shared_from_this<WhenAllSink<T>> {
public:
    WhenAllSink(Observer<std::vector<T>> down, std::size_t count)
        : GroupSink<std::vector<T>>(std::move(down)), values_(count), left_(count) {}

    void Start(const std::vector<Observable<T>>& sources) {
        std::vector<CompositeSubscription::Key> keys;
        keys.reserve(sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i) keys.push_back(this->group_.Reserve());
        try {
            for (std::size_t i = 0; i < sources.size() && !this->Stopped(); ++i)
                this->group_.Set(keys[i], Access::Raw(sources[i], Observer<T>(std::make_shared<Part>(this->shared_from_this(), i))));
        } catch (...) {
            this->Dispose();
            throw;
        }
    }

private:
    class Part final : public IObserver<T> {
    public:
        Part(std::shared_ptr<WhenAllSink> parent, std::size_t index) : parent_(std::move(parent)), index_(index) {}
        void OnNext(const T& value) override { parent_->Set(index_, value); }
        void OnError(std::exception_ptr error) override { parent_->Fail(std::move(error)); }
        void OnCompleted() override { parent_->Done(); }

    private:
        std::shared_ptr<WhenAllSink> parent_;
        std::size_t index_;
    };

    void Set(std::size_t index, const T& value) {
        std::lock_guard lock(this->gate_);
        values_[index].emplace(value);
    }
    void Done() {
        {
            std::lock_guard lock(this->gate_);
            // Stopped() is tested first, so a completion after the end no longer changes left_.
            if (this->Stopped() || --left_ > 0) return;
            bool complete = true;
            for (const auto& v : values_) complete = complete && v.has_value();
            if (complete) {
                std::vector<T> values;
                values.reserve(values_.size());
                for (auto& v : values_) values.push_back(std::move(*v));
                this->Emit(values);
            }
        }
        this->Complete();
    }

    // Guarded by gate_.
    std::vector<std::optional<T>> values_;
    std::size_t left_;
};

}  // namespace detail

// Pairs the n-th values of every source into a tuple. Completes once a source has completed and
// every value it gave was paired; the first error ends it.
template <class... T>
    requires(sizeof...(T) >= 2)
Observable<std::tuple<T...>> Zip(Observable<T>... sources) {
    return Observable<std::tuple<T...>>([sources...](Observer<std::tuple<T...>> down) {
        auto sink = std::make_shared<detail::ZipSink<T...>>(std::move(down));
        sink->Start(sources...);
        return Subscription(sink);
    });
}

// Once every source has completed: one vector with the last value of each, in source order, then
// completion. A source that completed without a value gives completion alone; the first error
// ends it. No sources: an empty vector at once.
template <class T>
Observable<std::vector<T>> WhenAll(std::vector<Observable<T>> sources) {
    return Observable<std::vector<T>>([sources = std::move(sources)](Observer<std::vector<T>> down) {
        // Without sources no Part would call Done, so the sink could never finish.
        if (sources.empty()) {
            down.OnNext({});
            down.OnCompleted();
            return Subscription();
        }
        auto sink = std::make_shared<detail::WhenAllSink<T>>(std::move(down), sources.size());
        sink->Start(sources);
        return Subscription(sink);
    });
}

}  // namespace rx
