/*
 * Forwards log lines from a Java reader to a C++ event and starts or stops that reader on request.
 * The reader is created by the first Native call; the mutex guards its reference, while the
 * reader's own methods are called outside it.
 */
#include "corekit/Utils/LogCollect/LogcatListener.h"

#include <utility>

#include "android/JavaException.h"

namespace CoreKit::Util {

LogcatListener::LogcatListener() : android::JavaProxy(kListenerInterface) {
    Handle("OnLogReceived", [this](const android::JavaArgs& args) {
        // A missing or null line is dropped.
        if (!args.empty() && !args.front().IsNull()) OnLogReceived(args.front().AsString());
        return android::JavaValue();
    });
}

LogcatListener::~LogcatListener() {
    try {
        Stop();
    } catch (const std::exception&) {
        // Finalising off a Java-capable thread: the reference goes regardless.
    }
    std::lock_guard lock(mutex_);
    nativeObject.Dispose();
}

android::JavaObject LogcatListener::Native() {
    std::lock_guard lock(mutex_);
    if (!nativeObject) nativeObject = android::JavaObject::New(kCollectorClass);
    return nativeObject;
}

bool LogcatListener::canReadFromLogcat() { return Native().Call<bool>("canReadFromLogcat"); }

void LogcatListener::Start(android::JavaValue arguments) {
    Native().Call("Start", shared_from_this(), std::move(arguments));
}

void LogcatListener::Stop() {
    android::JavaObject reader;
    {
        std::lock_guard lock(mutex_);
        // Copied rather than taken from Native(), so stopping does not create a reader that was
        // never needed.
        reader = nativeObject;
    }
    if (reader) reader.Call("Stop");
}

void LogcatListener::OnLogReceived(const std::string& log) {
    if (logMessageReceivedThreaded.HasHandlers()) logMessageReceivedThreaded.Raise(log);
}

}  // namespace CoreKit::Util
