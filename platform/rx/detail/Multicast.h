/*
 * Fans one stream out to many observers. A subject core keeps its observers in an ObserverList
 * under a mutex, and takes a snapshot there to call them after the lock is released, so handlers
 * can subscribe, leave or emit from inside a call. The first terminal event takes the list and
 * stores the ending, which later subscribers receive at once. Share puts such a core, its hub,
 * between a source and its subscribers: the first subscriber connects, the last one to leave or
 * the source's end disconnects, and the next one starts a new run with a fresh hub.
 */
#pragma once

// The observer lists behind the subjects, and Share().

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rx/Observable.h"

namespace rx {
namespace detail {

// Copy-on-write list: emitting takes a snapshot without copying, so observers may leave (or join)
// while it runs. Not locked: the owner locks.
template <class T>
class ObserverList {
public:
    using Entry = std::pair<std::uint64_t, Observer<T>>;
    using Snapshot = std::shared_ptr<const std::vector<Entry>>;

    // Copies the whole list, so joining costs time in proportion to its size, while emitting only
    // copies a pointer. Keys count up and are not reused, so a late Remove cannot hit another
    // observer.
    std::uint64_t Add(Observer<T> observer) {
        auto next = items_ ? std::make_shared<std::vector<Entry>>(*items_) : std::make_shared<std::vector<Entry>>();
        const auto key = nextKey_++;
        next->emplace_back(key, std::move(observer));
        items_ = std::move(next);
        return key;
    }
    // With entries 0, 1 and 2, removing 1 publishes a new list of 0 and 2; a loop already running
    // over the old snapshot still reaches 1. An unknown key leaves the same entries.
    void Remove(std::uint64_t key) {
        if (!items_) return;
        auto next = std::make_shared<std::vector<Entry>>();
        next->reserve(items_->size());
        for (const auto& entry : *items_)
            if (entry.first != key) next->push_back(entry);
        // An empty list is stored as null, which is what Empty() tests.
        items_ = next->empty() ? nullptr : std::move(next);
    }
    Snapshot Get() const { return items_; }
    Snapshot Take() { return std::exchange(items_, nullptr); }
    bool Empty() const { return !items_; }

private:
    Snapshot items_;
    std::uint64_t nextKey_ = 0;
};

// What a subject remembers of how it ended.
struct Ending {
    bool ended = false;
    // Null stands for normal completion.
    std::exception_ptr error;

    template <class T>
    void Deliver(const Observer<T>& observer) const {
        if (error) observer.OnError(error);
        else observer.OnCompleted();
    }
};

// What the subject cores share: the observer list, the ending and the lock that guards both.
template <class T, class Mutex>
class SubjectCoreBase : public IObserver<T>, public std::enable_shared_from_this<SubjectCoreBase<T, Mutex>> {
public:
    bool HasObservers() const {
        std::lock_guard lock(mutex_);
        return !observers_.Empty();
    }

protected:
    // With mutex_ held: adds the observer; the returned subscription removes it.
    Subscription AddLocked(Observer<T> observer) {
        const auto key = observers_.Add(std::move(observer));
        // The subscription holds the core weakly, so it does not keep a subject alive. The core
        // must be owned by a shared_ptr, otherwise weak is empty and disposing does not remove the
        // observer.
        return Subscription::Create([weak = this->weak_from_this(), key] {
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->mutex_);
                self->observers_.Remove(key);
            }
        });
    }

    // Marks the end; the observers to tell it, or nothing when it had already ended.
    std::optional<typename ObserverList<T>::Snapshot> End(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (ending_.ended) return std::nullopt;
        ending_ = {true, std::move(error)};
        return observers_.Take();
    }

    mutable Mutex mutex_;
    ObserverList<T> observers_;
    Ending ending_;  // immutable once ended
};

template <class T>
class SubjectCore final : public SubjectCoreBase<T, std::mutex> {
public:
    Subscription Subscribe(Observer<T> observer) {
        std::unique_lock lock(this->mutex_);
        if (this->ending_.ended) {
            // The observer may call back into this subject, and std::mutex is not recursive.
            // Reading ending_ unlocked works because it no longer changes.
            lock.unlock();
            this->ending_.Deliver(observer);
            return {};
        }
        return this->AddLocked(std::move(observer));
    }
    void OnNext(const T& value) override {
        typename ObserverList<T>::Snapshot observers;
        {
            std::lock_guard lock(this->mutex_);
            if (this->ending_.ended) return;
            observers = this->observers_.Get();
        }
        if (observers)
            for (const auto& entry : *observers) entry.second.OnNext(value);
    }
    void OnError(std::exception_ptr error) override { Finish(std::move(error)); }
    void OnCompleted() override { Finish(nullptr); }

private:
    void Finish(std::exception_ptr error) {
        auto observers = this->End(std::move(error));
        // No value means the subject had already ended; a null snapshot means it ended now with
        // nobody listening.
        if (observers && *observers)
            for (const auto& entry : **observers) this->ending_.Deliver(entry.second);
    }
};

// The public face of a subject: a shared handle to its core.
template <class T, class Core>
class SubjectHandle {
public:
    void OnNext(const T& value) const { core_->OnNext(value); }
    void OnError(std::exception_ptr error) const { core_->OnError(std::move(error)); }
    void OnCompleted() const { core_->OnCompleted(); }
    bool HasObservers() const { return core_->HasObservers(); }

    Observable<T> AsObservable() const {
        return Observable<T>([core = core_](Observer<T> observer) { return core->Subscribe(std::move(observer)); });
    }
    Observer<T> AsObserver() const { return Observer<T>(core_); }
    operator Observable<T>() const { return AsObservable(); }

    template <class... A>
    Subscription Subscribe(A&&... handlers) const {
        return AsObservable().Subscribe(std::forward<A>(handlers)...);
    }

protected:
    explicit SubjectHandle(std::shared_ptr<Core> core) : core_(std::move(core)) {}

private:
    std::shared_ptr<Core> core_;
};

// Each run has a generation number, and Release and Ended ignore calls from another run. If the
// source completes inside the first Subscribe, Ended(1) clears the hub, Connect finds none and
// disposes its connection, and the subscriber's later Release(1) does nothing even when run 2 is
// live.
template <class T>
class ShareState final : public std::enable_shared_from_this<ShareState<T>> {
public:
    explicit ShareState(Observable<T> source) : source_(std::move(source)) {}

    Subscription Subscribe(Observer<T> observer) {
        std::shared_ptr<SubjectCore<T>> hub;
        std::uint64_t generation;
        bool connect = false;
        {
            std::lock_guard lock(mutex_);
            if (!hub_) {
                hub_ = std::make_shared<SubjectCore<T>>();
                ++generation_;
                connect = true;
            }
            ++refs_;
            hub = hub_;
            generation = generation_;
        }
        // A hub that ended meanwhile hands its ending to this observer.
        Subscription member = hub->Subscribe(std::move(observer));
        // The observer has joined the hub first, so it also gets values the source emits while
        // connecting.
        if (connect) Connect(hub, generation);
        return Subscription::Create([self = this->shared_from_this(), generation, member] {
            member.Dispose();
            self->Release(generation);
        });
    }

private:
    class Forwarder final : public IObserver<T> {
    public:
        Forwarder(std::weak_ptr<ShareState> state, std::shared_ptr<SubjectCore<T>> hub, std::uint64_t generation)
            : state_(std::move(state)), hub_(std::move(hub)), generation_(generation) {}
        void OnNext(const T& value) override { hub_->OnNext(value); }
        void OnError(std::exception_ptr error) override {
            // The run is closed before the ending is passed on, so an observer that subscribes
            // again from its handler starts a new run instead of joining the ended hub.
            Reset();
            hub_->OnError(std::move(error));
        }
        void OnCompleted() override {
            Reset();
            hub_->OnCompleted();
        }

    private:
        void Reset() {
            if (auto state = state_.lock()) state->Ended(generation_);
        }
        // Weak because the state holds the connection to the source, which may in turn hold this
        // observer; a strong pointer could close a cycle.
        std::weak_ptr<ShareState> state_;
        std::shared_ptr<SubjectCore<T>> hub_;
        std::uint64_t generation_;
    };

    void Connect(const std::shared_ptr<SubjectCore<T>>& hub, std::uint64_t generation) {
        Subscription connection;
        try {
            connection = Access::Raw(source_, Observer<T>(std::make_shared<Forwarder>(this->weak_from_this(), hub, generation)));
        } catch (...) {
            Ended(generation);
            throw;
        }
        {
            std::lock_guard lock(mutex_);
            if (hub_ && generation_ == generation) {
                connection_ = std::move(connection);
                return;
            }
        }
        // The stream ended while connecting, or every subscriber left.
        connection.Dispose();
    }
    void Release(std::uint64_t generation) {
        Subscription connection;
        {
            std::lock_guard lock(mutex_);
            // The count drops only when the run matches, as the tests stop at the first that
            // holds.
            if (!hub_ || generation_ != generation || --refs_ > 0) return;
            hub_.reset();
            connection = std::move(connection_);
        }
        // Disposed outside the lock, as it can run source code that comes back into this state.
        connection.Dispose();
    }
    void Ended(std::uint64_t generation) {
        Subscription connection;
        {
            std::lock_guard lock(mutex_);
            if (!hub_ || generation_ != generation) return;
            hub_.reset();
            refs_ = 0;
            connection = std::move(connection_);
        }
        connection.Dispose();
    }

    Observable<T> source_;
    std::mutex mutex_;
    std::shared_ptr<SubjectCore<T>> hub_;  // set while a run is live
    std::uint64_t generation_ = 0;         // counts runs
    int refs_ = 0;                         // subscribers of the live run
    Subscription connection_;
};

}  // namespace detail

template <class T>
Observable<T> Observable<T>::Share() const {
    // One state per call to Share: subscribers of the returned observable share a connection,
    // those of another Share() call do not.
    auto state = std::make_shared<detail::ShareState<T>>(*this);
    return Observable([state](Observer<T> down) { return state->Subscribe(std::move(down)); });
}

}  // namespace rx
