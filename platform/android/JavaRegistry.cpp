/*
 * A process-wide map from Java class name to fake class, guarded by one mutex. Lookups hand out
 * shared pointers, so a class that is replaced or unregistered stays usable for those already
 * holding it.
 */
#include "android/JavaRegistry.h"

#include "android/JavaException.h"

namespace android {

JavaRegistry& JavaRegistry::Instance() {
    static JavaRegistry* registry = new JavaRegistry();
    return *registry;
}

std::shared_ptr<FakeClass> JavaRegistry::Define(std::string name) {
    auto cls = FakeClass::Create(std::move(name));
    Register(cls);
    return cls;
}

void JavaRegistry::Register(std::shared_ptr<FakeClass> cls) {
    std::lock_guard lock(mutex_);
    // std::move is only a cast here, so Name() still reads a live pointer in whichever order the
    // arguments are evaluated.
    classes_.insert_or_assign(cls->Name(), std::move(cls));
}

void JavaRegistry::Unregister(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (auto it = classes_.find(name); it != classes_.end()) classes_.erase(it);
}

std::shared_ptr<FakeClass> JavaRegistry::Find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
}

std::shared_ptr<FakeClass> JavaRegistry::Get(std::string_view name) const {
    auto cls = Find(name);
    if (!cls) throw JavaException::ClassNotFound(name);
    return cls;
}

std::shared_ptr<FakeObject> JavaRegistry::NewObject(std::string_view className, const JavaArgs& args) {
    return Get(className)->NewInstance(args);
}

void JavaRegistry::Reset() {
    std::map<std::string, std::shared_ptr<FakeClass>, std::less<>> old;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the map in one step, so lookups during the teardown below no longer
        // find the old classes.
        old.swap(classes_);
    }
    // Outside the lock: a class's statics may hold objects whose teardown looks classes up.
    for (auto& [name, cls] : old) cls->Forget();
}

}  // namespace android
