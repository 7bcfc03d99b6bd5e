/*
 * Runs posted actions one at a time on a single lazily started thread. Post appends to the queue
 * and wakes Loop, which takes the oldest action, runs it unlocked and keeps the message of an
 * escaped exception for TakeUncaught. One mutex guards the queue, the busy flag, the messages and
 * the thread's identity.
 */
#include "android/JavaUiThread.h"

#include <utility>

#include "android/JavaException.h"

namespace android {

JavaUiThread& JavaUiThread::Instance() {
    // Never destroyed: its thread waits for work until the process ends.
    static JavaUiThread* instance = new JavaUiThread();
    return *instance;
}

void JavaUiThread::Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    if (!thread_) {
        // The new thread's Loop needs the mutex held here, so it cannot look at the queue before
        // threadId_ is set and the action queued.
        thread_ = std::make_unique<JavaThread>([this] { Loop(); });
        threadId_ = thread_->Id();
    }
    queue_.push_back(std::move(action));
    wake_.notify_one();
}

void JavaUiThread::Flush() {
    std::unique_lock lock(mutex_);
    // An action leaves the queue before it runs, so an empty queue alone would end the wait during
    // the last action.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool JavaUiThread::IsCurrent() const {
    std::lock_guard lock(mutex_);
    return thread_ && std::this_thread::get_id() == threadId_;
}

std::vector<std::string> JavaUiThread::TakeUncaught() {
    std::lock_guard lock(mutex_);
    return std::exchange(uncaught_, {});
}

void JavaUiThread::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty(); });
        auto action = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Unlocked so that the action itself may call Post or IsCurrent.
        lock.unlock();
        std::string failure;
        try {
            if (action) action();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown failure";
        }
        lock.lock();
        busy_ = false;
        if (!failure.empty()) uncaught_.push_back(std::move(failure));
        if (queue_.empty()) idle_.notify_all();
    }
}

FakeClass::Method JavaUiThread::RunOnUiThreadMethod() {
    return [](FakeObject&, const JavaArgs& args) {
        auto runnable = ArgAt(args, 0).AsObject();
        if (!runnable) throw JavaException::NullPointer("runOnUiThread with a null Runnable");
        Instance().Post([runnable] { runnable->Invoke("run"); });
        return JavaValue();
    };
}

}  // namespace android
