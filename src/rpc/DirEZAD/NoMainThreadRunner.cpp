/*
 * Runs queued work items one at a time on a single thread. Enqueue puts an item under queueMutex_
 * and sets the event; WorkerLoop drains the queue and sleeps on the event once it is empty. Items
 * queued before Init wait until the worker starts. Stop closes the queue, ends the worker and then
 * abandons what is left, so an item is either run or abandoned.
 */
#include "rpc/DirEZAD/NoMainThreadRunner.h"

#include "engine/Debug.h"

void NoMainThreadRunner::AutoResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_one();
}

void NoMainThreadRunner::AutoResetEvent::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

NoMainThreadRunner& NoMainThreadRunner::Instance() {
    // Never destroyed: the worker serves until the process ends.
    static NoMainThreadRunner* instance = new NoMainThreadRunner();
    return *instance;
}

NoMainThreadRunner::NoMainThreadRunner() = default;

NoMainThreadRunner::~NoMainThreadRunner() { Dispose(); }

void NoMainThreadRunner::Init() {
    if (isInit_.load() || !isRunning_.load()) return;
    std::lock_guard lock(syncRoot_);
    // Checked again under the lock, since two callers can both pass the unlocked test above.
    if (isInit_.load() || !isRunning_.load() || workerThread_.joinable()) return;
    workerThread_ = std::thread([this] { WorkerLoop(); });
    isInit_.store(true);
}

void NoMainThreadRunner::Enqueue(WorkItem item) {
    bool accepted = false;
    {
        std::lock_guard lock(queueMutex_);
        if (!stopped_) {
            taskQueue_.push_back(item);
            accepted = true;
        }
    }
    if (!accepted) return item.abandon();
    // Queue first, then signal: an item queued between the worker's empty take and its wait
    // still finds the signal set.
    taskAvailable_.Set();
}

bool NoMainThreadRunner::TryDequeue(WorkItem& item) {
    std::lock_guard lock(queueMutex_);
    if (taskQueue_.empty()) return false;
    item = std::move(taskQueue_.front());
    taskQueue_.pop_front();
    return true;
}

void NoMainThreadRunner::WorkerLoop() {
    WorkItem item;
    while (isRunning_.load()) {
        if (!TryDequeue(item)) {
            taskAvailable_.Wait();
            continue;
        }
        // An exception leaving a thread function would end the process.
        try {
            item.run();
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
        } catch (...) {
            engine::Debug::LogError("NoMainThreadRunner: work item threw a non-standard exception");
        }
        // Drops the item's captures now, not when the next item arrives.
        item = {};
    }
}

void NoMainThreadRunner::Stop() {
    {
        // Closing the queue first means nothing can be added after the final swap below.
        std::lock_guard lock(queueMutex_);
        stopped_ = true;
    }
    isRunning_.store(false);
    taskAvailable_.Set();
    {
        std::lock_guard lock(syncRoot_);
        if (workerThread_.joinable()) {
            // Stop called from a queued item cannot wait for itself.
            if (workerThread_.get_id() == std::this_thread::get_id()) workerThread_.detach();
            else workerThread_.join();
        }
    }
    std::deque<WorkItem> left;
    {
        std::lock_guard lock(queueMutex_);
        left.swap(taskQueue_);
    }
    // Called without queueMutex_, so a continuation that queues more work cannot deadlock on it.
    for (auto& item : left) item.abandon();
}

void NoMainThreadRunner::Dispose() { Dispose(true); }

void NoMainThreadRunner::Dispose(bool disposing) {
    if (disposed_.exchange(true)) return;
    if (disposing) Stop();
}
