#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace android {

// A failure of a bridge call: a missing class, method or field, a Java-side exception, a call
// from a thread the VM does not know. what() reads like a Java exception: "<class>: <detail>".
class JavaException : public std::runtime_error {
public:
    JavaException(std::string exceptionClass, std::string detail);

    // The Java exception's class, for example "java.lang.NoSuchMethodError".
    const std::string& ExceptionClass() const { return exceptionClass_; }
    const std::string& Detail() const { return detail_; }

    static JavaException ClassNotFound(std::string_view className);
    static JavaException NoSuchMethod(std::string_view className, std::string_view method, bool isStatic);
    static JavaException NoSuchConstructor(std::string_view className, std::size_t argumentCount);
    static JavaException NoSuchField(std::string_view className, std::string_view field, bool isStatic);
    static JavaException NullPointer(std::string detail);
    static JavaException ClassCast(std::string_view from, std::string_view to);
    static JavaException IllegalArgument(std::string detail);
    static JavaException IllegalState(std::string detail);

private:
    std::string exceptionClass_;
    std::string detail_;
};

}  // namespace android
