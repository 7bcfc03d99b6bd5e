#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "android/FakeClass.h"
#include "android/JavaVm.h"

namespace android {

// The activity's user-interface thread: one Java-owned thread, started on first use, that runs
// posted work in order. It is a real thread (not the engine's main thread), so code that wrongly
// touches engine state from a UI-thread runnable shows up in tests; Flush() makes it deterministic.
class JavaUiThread {
public:
    static JavaUiThread& Instance();

    void Post(std::function<void()> action);
    // Blocks until everything posted before the call has run. Not to be called on the UI thread.
    void Flush();
    bool IsCurrent() const;

    // Messages of exceptions that escaped posted work (Android would end the app), oldest first.
    std::vector<std::string> TakeUncaught();

    // An activity method "runOnUiThread"(Runnable): queues the runnable's "run" on this thread.
    static FakeClass::Method RunOnUiThreadMethod();

private:
    JavaUiThread() = default;
    void Loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    std::vector<std::string> uncaught_;
    std::unique_ptr<JavaThread> thread_;
    std::thread::id threadId_;
};

}  // namespace android
