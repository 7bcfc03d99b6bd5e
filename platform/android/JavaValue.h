#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace android {

class FakeObject;

// In the order of JavaValue's alternatives.
enum class JavaType { Null, String, Bool, Int, Long, Float, StringArray, BoolArray, IntArray, Object };

// One boxed Java value: a call argument, a return value or a field. "Nothing" (a void answer)
// is the null value. Objects are held the way Java holds them: shared, compared by identity.
class JavaValue {
public:
    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    JavaValue(const char* text);  // a null pointer is Java null
    JavaValue(std::string text) : value_(std::move(text)) {}
    JavaValue(std::string_view text) : value_(std::string(text)) {}
    JavaValue(bool value) : value_(value) {}
    JavaValue(std::int32_t value) : value_(value) {}
    JavaValue(std::int64_t value) : value_(value) {}
    JavaValue(float value) : value_(value) {}
    JavaValue(std::vector<std::string> values) : value_(std::move(values)) {}
    JavaValue(std::vector<bool> values) : value_(std::move(values)) {}
    JavaValue(std::vector<std::int32_t> values) : value_(std::move(values)) {}
    JavaValue(std::shared_ptr<FakeObject> object);  // an empty pointer is Java null

    JavaType Type() const { return static_cast<JavaType>(value_.index()); }
    bool IsNull() const { return Type() == JavaType::Null; }

    // Each throws JavaException (ClassCastException, or NullPointerException for null) when the
    // value is of another type. Int widens to long and float, long to float, as Java does.
    const std::string& AsString() const;
    bool AsBool() const;
    std::int32_t AsInt() const;
    std::int64_t AsLong() const;
    float AsFloat() const;
    const std::vector<std::string>& AsStringArray() const;
    const std::vector<bool>& AsBoolArray() const;
    const std::vector<std::int32_t>& AsIntArray() const;
    // Null gives an empty pointer.
    std::shared_ptr<FakeObject> AsObject() const;

    // "java.lang.String", "boolean", "int", "long", "float", "java.lang.String[]", "boolean[]",
    // "int[]", the object's class name, or "null".
    std::string TypeName() const;
    std::string ToString() const;

    friend bool operator==(const JavaValue& a, const JavaValue& b) { return a.value_ == b.value_; }

private:
    std::variant<std::monostate, std::string, bool, std::int32_t, std::int64_t, float,
                 std::vector<std::string>, std::vector<bool>, std::vector<std::int32_t>, std::shared_ptr<FakeObject>>
        value_;
};

using JavaArgs = std::vector<JavaValue>;

std::ostream& operator<<(std::ostream& out, const JavaValue& value);

// The argument at `index`, or an IllegalArgumentException naming how many were passed.
const JavaValue& ArgAt(const JavaArgs& args, std::size_t index);

}  // namespace android
