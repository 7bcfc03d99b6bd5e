/*
 * Tracks which native threads may call Java. Each thread keeps its own state in a thread-local,
 * read without a lock, while the main thread is recognised through the dispatcher. Attach and
 * detach counts live in a shared map under a mutex, so one thread can query another's.
 */
#include "android/JavaVm.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

#include "android/JavaException.h"
#include "task/MainThreadDispatcher.h"

namespace android {

namespace {

enum class ThreadState { Unknown, Attached, JavaOwned };

thread_local ThreadState t_state = ThreadState::Unknown;

struct Counts {
    int attaches = 0;
    int detaches = 0;
};

std::mutex g_mutex;
std::map<std::thread::id, Counts> g_counts;
std::atomic<int> g_attachFailure{0};

Counts& CountsOf(std::thread::id id) { return g_counts[id]; }

bool IsMainThread() { return platform::MainThreadDispatcher::Instance().IsMainThread(); }

}  // namespace

int JavaVm::AttachCurrentThread() {
    {
        std::lock_guard lock(g_mutex);
        ++CountsOf(std::this_thread::get_id()).attaches;
    }
    // Known threads succeed before the configured failure is looked at, so SetAttachFailure
    // affects only threads not yet attached.
    if (t_state != ThreadState::Unknown || IsMainThread()) return kJniOk;
    if (int failure = g_attachFailure.load(); failure != kJniOk) return failure;
    t_state = ThreadState::Attached;
    return kJniOk;
}

int JavaVm::DetachCurrentThread() {
    {
        std::lock_guard lock(g_mutex);
        ++CountsOf(std::this_thread::get_id()).detaches;
    }
    // The main thread's state may still be Unknown, so it must be tested before the check below,
    // which would answer kJniDetached.
    if (t_state == ThreadState::JavaOwned || IsMainThread()) return kJniErr;
    if (t_state != ThreadState::Attached) return kJniDetached;
    // Attaches do not nest: after two attaches, one detach leaves the thread unattached and a
    // second returns kJniDetached.
    t_state = ThreadState::Unknown;
    return kJniOk;
}

bool JavaVm::IsCurrentThreadAttached() { return t_state != ThreadState::Unknown || IsMainThread(); }

bool JavaVm::CanCallJava() { return IsCurrentThreadAttached(); }

void JavaVm::EnsureCanCallJava() {
    if (!CanCallJava()) {
        throw JavaException::IllegalState("the calling thread is not attached to the Java VM");
    }
}

int JavaVm::AttachCount(std::thread::id thread) {
    std::lock_guard lock(g_mutex);
    // Uses find rather than CountsOf, so asking about an unseen thread adds no entry.
    auto it = g_counts.find(thread);
    return it == g_counts.end() ? 0 : it->second.attaches;
}

int JavaVm::DetachCount(std::thread::id thread) {
    std::lock_guard lock(g_mutex);
    auto it = g_counts.find(thread);
    return it == g_counts.end() ? 0 : it->second.detaches;
}

void JavaVm::SetAttachFailure(int status) { g_attachFailure.store(status); }

// Thread states are untouched: an attached thread stays attached with its counts back at zero.
void JavaVm::Reset() {
    std::lock_guard lock(g_mutex);
    g_counts.clear();
    g_attachFailure.store(kJniOk);
}

void JavaVm::MarkCurrentThreadJavaOwned() { t_state = ThreadState::JavaOwned; }

JavaThread::JavaThread(std::function<void()> body)
    : thread_([body = std::move(body)] {
          // Must precede the body, whose bridge calls would otherwise be refused. The handlers
          // below matter because an exception escaping a std::thread terminates the process.
          JavaVm::MarkCurrentThreadJavaOwned();
          try {
              body();
          } catch (const std::exception& e) {
              std::fprintf(stderr, "uncaught exception in Java thread: %s\n", e.what());
          } catch (...) {
              std::fprintf(stderr, "uncaught exception in Java thread\n");
          }
      }) {}

JavaThread::~JavaThread() { Join(); }

void JavaThread::Join() {
    // The check makes a repeated Join, including the destructor's, do nothing.
    if (thread_.joinable()) thread_.join();
}

}  // namespace android
