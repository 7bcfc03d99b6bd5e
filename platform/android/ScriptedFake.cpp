/*
 * Answers and records the calls that reach a registered fake Java class. Register hooks a fallback
 * and a constructor callback into the class; the fallback hands each call it gets to Respond,
 * which logs it and picks the answer from the method's script. Constructions go straight to the
 * log without consulting a script. The script setters, Respond and the log readers share one
 * mutex, so a test may script and inspect while other threads call.
 */
#include "android/ScriptedFake.h"

#include "android/JavaException.h"
#include "android/JavaRegistry.h"

namespace android {

std::shared_ptr<ScriptedFake> ScriptedFake::Register(std::string className, bool strict) {
    std::shared_ptr<ScriptedFake> fake(new ScriptedFake());
    fake->strict_ = strict;
    fake->class_ = JavaRegistry::Instance().Define(std::move(className));
    // The class (held by the registry) must not keep the fake alive: tests own it.
    std::weak_ptr<ScriptedFake> weak = fake;
    fake->class_->SetFallback([weak](FakeObject* self, std::string_view method, const JavaArgs& args) {
        // Once the test has dropped the fake, a call finds no owner and gets nullopt, the same
        // reply a strict fake gives for an unscripted method.
        auto owner = weak.lock();
        return owner ? owner->Respond(self, method, args, self == nullptr) : std::nullopt;
    });
    fake->class_->SetConstructor([weak](FakeObject&, const JavaArgs& args) {
        if (auto owner = weak.lock()) {
            std::lock_guard lock(owner->mutex_);
            owner->calls_.push_back({"<init>", args, false, 0});
        }
    });
    return fake;
}

ScriptedFake& ScriptedFake::Answer(std::string method, JavaValue value) {
    return AnswerSequence(std::move(method), {std::move(value)});
}

ScriptedFake& ScriptedFake::AnswerSequence(std::string method, std::vector<JavaValue> values) {
    // Respond indexes values without a bounds check, so an empty sequence becomes one default
    // value.
    if (values.empty()) values.emplace_back();
    std::lock_guard lock(mutex_);
    scripts_.insert_or_assign(std::move(method), Script{std::move(values), 0, nullptr});
    return *this;
}

ScriptedFake& ScriptedFake::AnswerWith(std::string method, AnswerFn fn) {
    std::lock_guard lock(mutex_);
    scripts_.insert_or_assign(std::move(method), Script{{}, 0, std::move(fn)});
    return *this;
}

ScriptedFake& ScriptedFake::Throw(std::string method, std::string exceptionClass, std::string detail) {
    return AnswerWith(std::move(method), [exceptionClass, detail](const JavaArgs&) -> JavaValue {
        throw JavaException(exceptionClass, detail);
    });
}

std::optional<JavaValue> ScriptedFake::Respond(FakeObject* self, std::string_view method, const JavaArgs& args,
                                              bool isStatic) {
    AnswerFn fn;
    JavaValue value;
    {
        std::lock_guard lock(mutex_);
        auto it = scripts_.find(method);
        // Returns before the push below, so a strict fake's unscripted calls do not show up in
        // Calls or CountOf.
        if (it == scripts_.end() && strict_) return std::nullopt;
        calls_.push_back({std::string(method), args, isStatic, self ? self->Id() : 0});
        if (it != scripts_.end()) {
            auto& script = it->second;
            if (script.fn) {
                // Copied out so that it runs after the lock is released; a function calling back
                // into this fake would otherwise deadlock on the non-recursive mutex.
                fn = script.fn;
            } else {
                value = script.values[script.next];
                // With values {a, b}, next goes 0, 1, 1 and the calls get a, b, b.
                if (script.next + 1 < script.values.size()) ++script.next;
            }
        }
    }
    if (fn) return fn(args);
    return value;
}

std::vector<RecordedCall> ScriptedFake::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<JavaArgs> ScriptedFake::CallsTo(std::string_view method) const {
    std::lock_guard lock(mutex_);
    std::vector<JavaArgs> out;
    for (const auto& call : calls_) {
        if (call.method == method) out.push_back(call.args);
    }
    return out;
}

int ScriptedFake::CountOf(std::string_view method) const { return static_cast<int>(CallsTo(method).size()); }

void ScriptedFake::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::shared_ptr<FakeObject> ScriptedFake::NewInstance(const JavaArgs& args) { return class_->NewInstance(args); }

}  // namespace android
