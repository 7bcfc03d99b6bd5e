/*
 * Runs calls, constructions and field access of a simulated Java side against handlers and values
 * declared from C++. A class holds the declarations; an instance keeps its class alive, owns a
 * copy of the field defaults and looks its methods up in the class at call time. Handlers are
 * copied out under the class's mutex and run after it is released, with stray C++ exceptions
 * turned into Java ones. A method is sought by name first, then through the fallback, before the
 * call fails.
 */
#include "android/FakeClass.h"

#include "android/JavaException.h"

namespace android {

namespace {

std::atomic<int> g_liveHandles{0};
// Starts at 1 because 0 stands for no reference. Classes and objects draw from the same counter,
// so a class and an object do not share an id either.
std::atomic<JavaRawRef> g_nextId{1};

bool IsReference(JavaType type) {
    return type == JavaType::String || type == JavaType::StringArray || type == JavaType::BoolArray ||
           type == JavaType::IntArray || type == JavaType::Object;
}

// Decides whether a field may hold a value, widening but not narrowing: a Long field takes an Int,
// an Int field refuses a Long. A field declared Null takes null or any reference type, and since a
// write leaves the declared type alone, it may hold a String now and an Object later.
bool Assignable(JavaType declared, const JavaValue& value) {
    if (declared == JavaType::Null) return value.IsNull() || IsReference(value.Type());
    if (value.IsNull()) return IsReference(declared);
    if (declared == value.Type()) return true;
    if (declared == JavaType::Long) return value.Type() == JavaType::Int;
    if (declared == JavaType::Float) return value.Type() == JavaType::Int || value.Type() == JavaType::Long;
    return false;
}

// Java code fails with Java exceptions only; a stray C++ one becomes a RuntimeException.
template <class F>
auto RunAsJava(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const JavaException&) {
        // JavaException derives from std::runtime_error, so its clause must come first; the next
        // one would rewrap it and lose its exception class.
        throw;
    } catch (const std::exception& e) {
        throw JavaException("java.lang.RuntimeException", e.what());
    } catch (...) {
        throw JavaException("java.lang.RuntimeException", "unknown failure");
    }
}

// Callers hold the mutex that guards the field. The check precedes the write, so a refused value
// leaves the field as it was.
void Assign(FakeClass::Field& field, std::string_view className, std::string_view name, JavaValue value) {
    if (!Assignable(field.declared, value)) {
        throw JavaException::IllegalArgument("field '" + std::string(name) + "' of " + std::string(className) +
                                             " cannot take a " + value.TypeName());
    }
    // Keep the field's own type when Java would widen the value.
    if (field.declared == JavaType::Long && value.Type() == JavaType::Int) value = JavaValue(value.AsLong());
    if (field.declared == JavaType::Float && !value.IsNull() && value.Type() != JavaType::Float) {
        value = JavaValue(value.AsFloat());
    }
    field.value = std::move(value);
}

FakeClass::Field MakeField(JavaValue value) {
    const JavaType type = value.Type();
    return FakeClass::Field{type, std::move(value)};
}

}  // namespace

int HandleCounter::LiveTotal() { return g_liveHandles.load(); }

void HandleCounter::Add() {
    count_.fetch_add(1);
    g_liveHandles.fetch_add(1);
}

void HandleCounter::Release() {
    count_.fetch_sub(1);
    g_liveHandles.fetch_sub(1);
}

FakeClass::FakeClass(std::string name) : name_(std::move(name)), id_(g_nextId.fetch_add(1)) {}

std::shared_ptr<FakeClass> FakeClass::Create(std::string name) {
    // The constructor is private and out of std::make_shared's reach. A shared_ptr must own the
    // class because NewInstance calls shared_from_this.
    return std::shared_ptr<FakeClass>(new FakeClass(std::move(name)));
}

FakeClass& FakeClass::AddStaticMethod(std::string name, StaticMethod fn) {
    std::lock_guard lock(mutex_);
    staticMethods_.insert_or_assign(std::move(name), std::move(fn));
    return *this;
}

FakeClass& FakeClass::AddMethod(std::string name, Method fn) {
    std::lock_guard lock(mutex_);
    methods_.insert_or_assign(std::move(name), std::move(fn));
    return *this;
}

FakeClass& FakeClass::SetConstructor(Constructor fn) {
    std::lock_guard lock(mutex_);
    constructor_ = std::move(fn);
    return *this;
}

FakeClass& FakeClass::SetFallback(Fallback fn) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(fn);
    return *this;
}

// Declaring a name again replaces its type along with its value, whereas SetStaticField keeps the
// type and checks against it.
FakeClass& FakeClass::AddStaticField(std::string name, JavaValue value) {
    std::lock_guard lock(mutex_);
    staticFields_.insert_or_assign(std::move(name), MakeField(std::move(value)));
    return *this;
}

// Instances copy the defaults when they are created, so a field added later does not appear in
// existing ones.
FakeClass& FakeClass::AddField(std::string name, JavaValue initial) {
    std::lock_guard lock(mutex_);
    fieldDefaults_.insert_or_assign(std::move(name), MakeField(std::move(initial)));
    return *this;
}

std::shared_ptr<FakeObject> FakeClass::NewInstance(const JavaArgs& args) {
    Constructor constructor;
    std::map<std::string, Field, std::less<>> fields;
    {
        // Copied so that the constructor runs unlocked: it may create another instance or call a
        // static method of this class, which locks this mutex again.
        std::lock_guard lock(mutex_);
        constructor = constructor_;
        fields = fieldDefaults_;
    }
    if (!constructor && !args.empty()) throw JavaException::NoSuchConstructor(name_, args.size());
    std::shared_ptr<FakeObject> object(new FakeObject(shared_from_this(), std::move(fields)));
    // The object already has its default fields and an owner here, so the constructor can set
    // fields and use shared_from_this. If it throws, the caller gets no object.
    if (constructor) RunAsJava([&] { constructor(*object, args); });
    return object;
}

JavaValue FakeClass::InvokeStatic(std::string_view method, const JavaArgs& args) {
    StaticMethod fn;
    Fallback fallback;
    {
        std::lock_guard lock(mutex_);
        if (auto it = staticMethods_.find(method); it != staticMethods_.end()) fn = it->second;
        fallback = fallback_;
    }
    if (fn) return RunAsJava([&] { return fn(args); });
    if (fallback) {
        // A returned value, even a Java null, counts as an answer; only nullopt falls through to
        // the missing-method error.
        if (auto answer = RunAsJava([&] { return fallback(nullptr, method, args); })) return *answer;
    }
    throw JavaException::NoSuchMethod(name_, method, true);
}

JavaValue FakeClass::GetStaticField(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = staticFields_.find(name);
    if (it == staticFields_.end()) throw JavaException::NoSuchField(name_, name, true);
    return it->second.value;
}

void FakeClass::SetStaticField(std::string_view name, JavaValue value) {
    std::lock_guard lock(mutex_);
    auto it = staticFields_.find(name);
    if (it == staticFields_.end()) throw JavaException::NoSuchField(name_, name, true);
    Assign(it->second, name_, name, std::move(value));
}

// Existing instances keep their own field values, but their method lookups fail afterwards until
// handlers are declared again.
void FakeClass::Forget() {
    std::map<std::string, StaticMethod, std::less<>> staticMethods;
    std::map<std::string, Method, std::less<>> methods;
    std::map<std::string, Field, std::less<>> staticFields, fieldDefaults;
    Constructor constructor;
    Fallback fallback;
    {
        std::lock_guard lock(mutex_);
        staticMethods.swap(staticMethods_);
        methods.swap(methods_);
        staticFields.swap(staticFields_);
        fieldDefaults.swap(fieldDefaults_);
        constructor.swap(constructor_);
        fallback.swap(fallback_);
    }
    // Destroyed here, outside the lock: they may hold objects of this very class.
}

std::optional<FakeClass::Method> FakeClass::FindMethod(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (auto it = methods_.find(name); it != methods_.end()) return it->second;
    return std::nullopt;
}

FakeClass::Fallback FakeClass::GetFallback() const {
    std::lock_guard lock(mutex_);
    return fallback_;
}

FakeObject::FakeObject(std::shared_ptr<FakeClass> cls, std::map<std::string, FakeClass::Field, std::less<>> fields)
    : class_(std::move(cls)), id_(g_nextId.fetch_add(1)), fields_(std::move(fields)) {}

JavaValue FakeObject::Invoke(std::string_view method, const JavaArgs& args) {
    if (auto fn = class_->FindMethod(method)) return RunAsJava([&] { return (*fn)(*this, args); });
    if (auto fallback = class_->GetFallback()) {
        if (auto answer = RunAsJava([&] { return fallback(this, method, args); })) return *answer;
    }
    throw JavaException::NoSuchMethod(ClassName(), method, false);
}

JavaValue FakeObject::GetField(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(name);
    if (it == fields_.end()) throw JavaException::NoSuchField(ClassName(), name, false);
    return it->second.value;
}

void FakeObject::SetField(std::string_view name, JavaValue value) {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(name);
    if (it == fields_.end()) throw JavaException::NoSuchField(ClassName(), name, false);
    Assign(it->second, ClassName(), name, std::move(value));
}

}  // namespace android
