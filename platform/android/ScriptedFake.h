#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "android/FakeClass.h"

namespace android {

// One call that reached a scripted fake.
struct RecordedCall {
    std::string method;  // "<init>" for a construction
    JavaArgs args;
    bool isStatic = false;
    JavaRawRef target = 0;  // the instance called, 0 for static calls and constructions
};

// A registered fake Java class for tests: every static call, instance call and construction is
// recorded (method and arguments) and answered from a script. A method without a script answers
// nothing (null), unless the fake is strict, where it is a missing method. Static and instance
// calls of one name share the script.
class ScriptedFake {
public:
    using AnswerFn = std::function<JavaValue(const JavaArgs&)>;

    static std::shared_ptr<ScriptedFake> Register(std::string className, bool strict = false);

    // Each replaces the method's script. A sequence answers one value per call; its last value
    // repeats once the others are used.
    ScriptedFake& Answer(std::string method, JavaValue value);
    ScriptedFake& AnswerSequence(std::string method, std::vector<JavaValue> values);
    ScriptedFake& AnswerWith(std::string method, AnswerFn fn);
    ScriptedFake& Throw(std::string method, std::string exceptionClass, std::string detail);
    // Strict fakes: the method exists and answers nothing.
    ScriptedFake& Accept(std::string method) { return Answer(std::move(method), JavaValue()); }

    std::vector<RecordedCall> Calls() const;
    std::vector<JavaArgs> CallsTo(std::string_view method) const;
    int CountOf(std::string_view method) const;
    void ClearCalls();

    // A Java-side instance of the class (recorded as a construction).
    std::shared_ptr<FakeObject> NewInstance(const JavaArgs& args = {});
    // For fields and hand-written methods (the latter are not recorded).
    FakeClass& Class() { return *class_; }

private:
    ScriptedFake() = default;
    std::optional<JavaValue> Respond(FakeObject* self, std::string_view method, const JavaArgs& args, bool isStatic);

    struct Script {
        std::vector<JavaValue> values;
        std::size_t next = 0;
        AnswerFn fn;
    };

    bool strict_ = false;
    std::shared_ptr<FakeClass> class_;
    mutable std::mutex mutex_;
    std::map<std::string, Script, std::less<>> scripts_;
    std::vector<RecordedCall> calls_;
};

}  // namespace android
