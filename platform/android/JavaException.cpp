/*
 * Builds the exceptions that bridge calls throw, pairing a Java class name with a detail text made
 * from the caller's arguments.
 */
#include "android/JavaException.h"

namespace android {

// The base is initialized before the members, so what() is composed while both strings are still
// intact; only then are they moved. "java.lang.RuntimeException" with "boom" reads
// "java.lang.RuntimeException: boom".
JavaException::JavaException(std::string exceptionClass, std::string detail)
    : std::runtime_error(exceptionClass + ": " + detail),
      exceptionClass_(std::move(exceptionClass)),
      detail_(std::move(detail)) {}

JavaException JavaException::ClassNotFound(std::string_view className) {
    // The braced return in these factories relies on the two-argument constructor not being
    // explicit.
    return {"java.lang.ClassNotFoundException", std::string(className)};
}

// For class "a.B", method "run" and isStatic true, the detail is "no static method 'run' in class
// a.B".
JavaException JavaException::NoSuchMethod(std::string_view className, std::string_view method, bool isStatic) {
    return {"java.lang.NoSuchMethodError", std::string(isStatic ? "no static method '" : "no method '") +
                                               std::string(method) + "' in class " + std::string(className)};
}

// Uses the same exception class as NoSuchMethod, so code that tests ExceptionClass() cannot tell
// the two apart; only the detail differs.
JavaException JavaException::NoSuchConstructor(std::string_view className, std::size_t argumentCount) {
    return {"java.lang.NoSuchMethodError", "no constructor of " + std::string(className) + " taking " +
                                               std::to_string(argumentCount) + " argument(s)"};
}

JavaException JavaException::NoSuchField(std::string_view className, std::string_view field, bool isStatic) {
    return {"java.lang.NoSuchFieldError", std::string(isStatic ? "no static field '" : "no field '") +
                                              std::string(field) + "' in class " + std::string(className)};
}

JavaException JavaException::NullPointer(std::string detail) {
    return {"java.lang.NullPointerException", std::move(detail)};
}

JavaException JavaException::ClassCast(std::string_view from, std::string_view to) {
    return {"java.lang.ClassCastException", std::string(from) + " cannot be cast to " + std::string(to)};
}

JavaException JavaException::IllegalArgument(std::string detail) {
    return {"java.lang.IllegalArgumentException", std::move(detail)};
}

JavaException JavaException::IllegalState(std::string detail) {
    return {"java.lang.IllegalStateException", std::move(detail)};
}

}  // namespace android
