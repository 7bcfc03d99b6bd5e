#pragma once

#include <functional>
#include <thread>

namespace android {

// Status results of attach and detach, as the VM reports them.
inline constexpr int kJniOk = 0;
inline constexpr int kJniErr = -1;
inline constexpr int kJniDetached = -2;

// The Java VM's view of native threads. A bridge call is allowed on the engine's main thread
// (platform::MainThreadDispatcher's), on a Java-owned thread (JavaThread, the fake UI thread)
// and on a thread attached here; any other thread is refused with a JavaException.
class JavaVm {
public:
    // kJniOk; a thread already known to the VM stays as it is. A failure set by
    // SetAttachFailure answers that status and leaves the thread unattached.
    static int AttachCurrentThread();
    // kJniOk for a thread attached here; kJniErr for the main thread and Java-owned threads
    // (they cannot leave the VM); kJniDetached for a thread that is not attached.
    static int DetachCurrentThread();

    // Whether the calling thread is known to the VM (attached here, Java-owned, or the main
    // thread), as the VM's environment query tells: a helper that finds it attached must not
    // detach it afterwards.
    static bool IsCurrentThreadAttached();
    // Whether the calling thread may call Java now.
    static bool CanCallJava();
    // Throws java.lang.IllegalStateException when CanCallJava() is false.
    static void EnsureCanCallJava();

    // Calls of AttachCurrentThread / DetachCurrentThread made on a thread, whatever their result.
    static int AttachCount(std::thread::id thread = std::this_thread::get_id());
    static int DetachCount(std::thread::id thread = std::this_thread::get_id());

    // Non-zero: every later attach fails with this status. Zero: attaches succeed again.
    static void SetAttachFailure(int status);
    // Forgets the counts and any attach failure (between tests).
    static void Reset();

private:
    friend class JavaThread;
    static void MarkCurrentThreadJavaOwned();
};

// A thread that belongs to the Java side (a Java component's reader, a callback thread): it may
// call the bridge without attaching. Joined on destruction. An exception leaving the body is
// printed and ends the thread, as an uncaught Java exception ends a Java thread.
class JavaThread {
public:
    explicit JavaThread(std::function<void()> body);
    ~JavaThread();
    JavaThread(const JavaThread&) = delete;
    JavaThread& operator=(const JavaThread&) = delete;

    void Join();
    std::thread::id Id() const { return thread_.get_id(); }

private:
    std::thread thread_;
};

}  // namespace android
