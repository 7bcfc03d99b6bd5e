/*
 * Passes Java-side messages to one replaceable sink shared by the process, called on the sender's
 * thread.
 */
#include "android/EngineMessage.h"

#include <cstdio>
#include <mutex>

namespace android {

namespace {
std::mutex g_mutex;
EngineMessageSink g_sink;
}  // namespace

void SetEngineMessageSink(EngineMessageSink sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void SendEngineMessage(std::string_view objectPath, std::string_view method, std::string_view text) {
    EngineMessageSink sink;
    {
        // Only the copy happens under the lock, so a sink may itself send a message or replace the
        // sink without deadlocking.
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    std::string path(objectPath), name(method);
    if (!sink) {
        std::fprintf(stderr, "engine message %s to %s dropped: no engine to receive it\n", name.c_str(),
                     path.c_str());
        return;
    }
    sink(path, name, std::string(text));
}

}  // namespace android
