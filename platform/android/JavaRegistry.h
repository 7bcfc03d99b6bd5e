#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "android/FakeClass.h"

namespace android {

// The fake Java side's class path: classes by their Java names ("com.example.Foo",
// "android.os.Build$VERSION"). Tests and the player fill it; the bridge looks classes up here.
class JavaRegistry {
public:
    static JavaRegistry& Instance();

    // Makes a class, registers it (replacing one of the same name) and answers it for declaring.
    std::shared_ptr<FakeClass> Define(std::string name);
    void Register(std::shared_ptr<FakeClass> cls);
    void Unregister(std::string_view name);

    // Null when missing.
    std::shared_ptr<FakeClass> Find(std::string_view name) const;
    // Throws JavaException (java.lang.ClassNotFoundException) when missing.
    std::shared_ptr<FakeClass> Get(std::string_view name) const;

    // A Java-side construction ("new") of a registered class.
    std::shared_ptr<FakeObject> NewObject(std::string_view className, const JavaArgs& args = {});

    // Bridge handles (JavaObject and JavaClass) alive now, over every class and object.
    static int LiveReferences() { return HandleCounter::LiveTotal(); }

    // Forgets every class and empties its declarations (between tests), so Java objects captured
    // by their own class's handlers or statics are freed. Handles still alive keep their targets.
    void Reset();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<FakeClass>, std::less<>> classes_;
};

}  // namespace android
