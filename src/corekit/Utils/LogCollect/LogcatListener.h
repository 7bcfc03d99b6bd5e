#pragma once

// The bridge to the app's Java log reader: a Java "com.tandelle.logcollector.LogListener" whose
// "OnLogReceived" lines are raised as logMessageReceivedThreaded, on the Java thread that
// delivers them. The reader object ("com.tandelle.logcollector.LogCollector") is made on first
// need. Hold the listener in a std::shared_ptr (Java calls it through a weak reference).

#include <mutex>
#include <string>

#include "android/JavaObject.h"
#include "android/JavaProxy.h"
#include "task/Event.h"

namespace CoreKit::Util {

class LogcatListener : public android::JavaProxy {
public:
    static constexpr const char* kListenerInterface = "com.tandelle.logcollector.LogListener";
    static constexpr const char* kCollectorClass = "com.tandelle.logcollector.LogCollector";

    LogcatListener();
    ~LogcatListener() override;  // stops the reader and releases it

    // Bridge failures throw android::JavaException.
    bool canReadFromLogcat();
    // Calls the reader's "Start" with this listener and `arguments`.
    void Start(android::JavaValue arguments = {});
    // Calls the reader's "Stop" when the reader exists.
    void Stop();
    void OnLogReceived(const std::string& log);

    platform::Event<std::string> logMessageReceivedThreaded;

private:
    android::JavaObject Native();

    std::mutex mutex_;
    android::JavaObject nativeObject;
};

}  // namespace CoreKit::Util
