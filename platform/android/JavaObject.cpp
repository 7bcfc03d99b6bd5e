/*
 * Forwards calls made through bridge handles to the simulated Java classes and objects behind
 * them. Creating an object or looking up a class by name checks the thread and then asks the
 * registry. Calls and field access go through Checked(), which tests the thread and the handle
 * before the target is touched. Static access through an object handle uses the class of the
 * object it holds.
 */
#include "android/JavaObject.h"

#include "android/JavaRegistry.h"
#include "android/JavaVm.h"

namespace android {

JavaObject JavaObject::NewWith(std::string_view className, const JavaArgs& args) {
    JavaVm::EnsureCanCallJava();
    return JavaObject(JavaRegistry::Instance().NewObject(className, args));
}

JavaObject JavaObject::Wrap(std::shared_ptr<FakeObject> object) { return JavaObject(std::move(object)); }

// The thread is checked before the handle, so when both are wrong the thread failure is reported.
// The result refers to the handle's own pointer and is valid only while the handle holds it.
const std::shared_ptr<FakeObject>& JavaObject::Checked() const {
    JavaVm::EnsureCanCallJava();
    if (IsNull()) throw JavaException::NullPointer("call through a null Java object handle");
    return ref_.Get();
}

JavaValue JavaObject::CallWith(std::string_view method, const JavaArgs& args) const {
    return Checked()->Invoke(method, args);
}

JavaValue JavaObject::CallStaticWith(std::string_view method, const JavaArgs& args) const {
    return Checked()->Class()->InvokeStatic(method, args);
}

JavaValue JavaObject::GetField(std::string_view field) const { return Checked()->GetField(field); }

void JavaObject::SetField(std::string_view field, JavaValue value) const {
    Checked()->SetField(field, std::move(value));
}

JavaValue JavaObject::GetStaticField(std::string_view field) const {
    return Checked()->Class()->GetStaticField(field);
}

void JavaObject::SetStaticField(std::string_view field, JavaValue value) const {
    Checked()->Class()->SetStaticField(field, std::move(value));
}

// Makes no thread check and does not throw on a null handle; 0 is unambiguous because real ids
// start at 1.
JavaRawRef JavaObject::GetRawObject() const { return IsNull() ? 0 : ref_.Get()->Id(); }

JavaRawRef JavaObject::GetRawClass() const { return IsNull() ? 0 : ref_.Get()->Class()->Id(); }

JavaClass JavaClass::Get(std::string_view className) {
    JavaVm::EnsureCanCallJava();
    return JavaClass(JavaRegistry::Instance().Get(className));
}

JavaClass JavaClass::TryGet(std::string_view className) {
    JavaVm::EnsureCanCallJava();
    // Find answers a missing class with an empty pointer, which goes into the handle instead of
    // raising an error here.
    return JavaClass(JavaRegistry::Instance().Find(className));
}

const std::shared_ptr<FakeClass>& JavaClass::Checked() const {
    JavaVm::EnsureCanCallJava();
    if (IsNull()) throw JavaException::NullPointer("call through a null Java class handle");
    return ref_.Get();
}

JavaValue JavaClass::CallStaticWith(std::string_view method, const JavaArgs& args) const {
    return Checked()->InvokeStatic(method, args);
}

JavaValue JavaClass::GetStaticField(std::string_view field) const { return Checked()->GetStaticField(field); }

void JavaClass::SetStaticField(std::string_view field, JavaValue value) const {
    Checked()->SetStaticField(field, std::move(value));
}

}  // namespace android
