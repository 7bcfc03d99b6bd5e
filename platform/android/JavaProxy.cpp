/*
 * Connects C++ handlers with fake Java objects. A proxy's Java object belongs to a class made on
 * the spot, whose fallback sends instance calls to Invoke, which finds the handler by method name.
 * One mutex guards both the handler map and the cached Java object, and handlers run outside it.
 */
#include "android/JavaProxy.h"

#include "android/JavaException.h"

namespace android {

JavaProxy::JavaProxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {}

void JavaProxy::Handle(std::string method, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.insert_or_assign(std::move(method), std::move(handler));
}

JavaValue JavaProxy::Invoke(std::string_view method, const JavaArgs& args) {
    // The handler is copied out so that it runs unlocked: one that calls Handle or JavaSide on its
    // own proxy would otherwise block on the mutex its thread already holds.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        if (auto it = handlers_.find(method); it != handlers_.end()) handler = it->second;
    }
    if (!handler) throw JavaException::NoSuchMethod(interfaceName_, method, false);
    return handler(args);
}

std::shared_ptr<FakeObject> JavaProxy::JavaSide() {
    std::weak_ptr<JavaProxy> self = shared_from_this();
    std::lock_guard lock(mutex_);
    if (!javaSide_) {
        auto cls = FakeClass::Create(interfaceName_);
        const std::string name = interfaceName_;
        // Captures the name by value because the error message is built when the proxy may already
        // be gone.
        cls->SetFallback([self, name](FakeObject* target, std::string_view method,
                                      const JavaArgs& args) -> std::optional<JavaValue> {
            if (target == nullptr) return std::nullopt;  // an interface has no static methods here
            auto proxy = self.lock();
            if (!proxy) throw JavaException::IllegalState("the proxy for " + name + " has been released");
            return proxy->Invoke(method, args);
        });
        javaSide_ = cls->NewInstance();
    }
    return javaSide_;
}

JavaRunnable::JavaRunnable(std::function<void()> run) {
    auto cls = FakeClass::Create("java.lang.Runnable");
    cls->AddMethod("run", [run = std::move(run)](FakeObject&, const JavaArgs&) {
        if (run) run();
        return JavaValue();
    });
    javaSide_ = cls->NewInstance();
}

}  // namespace android
