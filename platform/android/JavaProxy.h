#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "android/FakeClass.h"

namespace android {

// A C++ object implementing a Java interface. Passed to Java (as a call argument, boxed from a
// std::shared_ptr), it appears there as an object of the interface's name; a Java caller invokes
// it by method name with boxed arguments, on the caller's thread.
//
// Java holds the proxy weakly: its C++ owner decides its lifetime, and a Java call that arrives
// after the last owner let go fails with java.lang.IllegalStateException.
class JavaProxy : public std::enable_shared_from_this<JavaProxy> {
public:
    using Handler = std::function<JavaValue(const JavaArgs&)>;

    explicit JavaProxy(std::string interfaceName);
    virtual ~JavaProxy() = default;
    JavaProxy(const JavaProxy&) = delete;
    JavaProxy& operator=(const JavaProxy&) = delete;

    const std::string& InterfaceName() const { return interfaceName_; }

    // Registers the handler of one interface method (typically in the derived constructor).
    void Handle(std::string method, Handler handler);

    // Java's call into the proxy. The default runs the handler of that name, or fails with
    // java.lang.NoSuchMethodError.
    virtual JavaValue Invoke(std::string_view method, const JavaArgs& args);

    // The Java-side object standing for this proxy, the same one every time. The proxy must be
    // owned by a std::shared_ptr (std::bad_weak_ptr otherwise).
    std::shared_ptr<FakeObject> JavaSide();

private:
    const std::string interfaceName_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler, std::less<>> handlers_;
    std::shared_ptr<FakeObject> javaSide_;
};

// A C++ action handed to Java as a "java.lang.Runnable" (for "runOnUiThread" and the like).
// Java holds the action for as long as it holds the runnable.
class JavaRunnable {
public:
    explicit JavaRunnable(std::function<void()> run);
    const std::shared_ptr<FakeObject>& JavaSide() const { return javaSide_; }

private:
    std::shared_ptr<FakeObject> javaSide_;
};

}  // namespace android
