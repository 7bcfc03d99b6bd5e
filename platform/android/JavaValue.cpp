/*
 * Implements the checked reads and the printing of a boxed Java value. Each accessor looks at the
 * variant's current alternative, applies the few widenings it allows, and otherwise throws through
 * the Java exception types. TypeName feeds the text of those errors, while ToString gives a
 * readable form for output.
 */
#include "android/JavaValue.h"

#include <ostream>

#include "android/FakeClass.h"
#include "android/JavaException.h"

namespace android {

namespace {

// Never returns, which is why the accessors can end with a call to it. Null is tested first, so
// reading null as an int is a null pointer error, while reading a string as an int is a class cast
// error.
[[noreturn]] void Mismatch(const JavaValue& value, std::string_view wanted) {
    if (value.IsNull()) throw JavaException::NullPointer("null where " + std::string(wanted) + " was expected");
    throw JavaException::ClassCast(value.TypeName(), wanted);
}

}  // namespace

JavaValue::JavaValue(const char* text) {
    if (text != nullptr) value_ = std::string(text);
}

JavaValue::JavaValue(std::shared_ptr<FakeObject> object) {
    // An empty pointer leaves the value null, so TypeName and ToString can dereference a
    // constructed Object value without a check.
    if (object) value_ = std::move(object);
}

const std::string& JavaValue::AsString() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    Mismatch(*this, "java.lang.String");
}

bool JavaValue::AsBool() const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    Mismatch(*this, "boolean");
}

std::int32_t JavaValue::AsInt() const {
    // No narrowing: a long holding 5 is refused here, although it would fit.
    if (auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    Mismatch(*this, "int");
}

std::int64_t JavaValue::AsLong() const {
    if (auto* l = std::get_if<std::int64_t>(&value_)) return *l;
    if (auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    Mismatch(*this, "long");
}

float JavaValue::AsFloat() const {
    if (auto* f = std::get_if<float>(&value_)) return *f;
    if (auto* i = std::get_if<std::int32_t>(&value_)) return static_cast<float>(*i);
    // Large integers lose precision in a float: 16777217 becomes 16777216.
    if (auto* l = std::get_if<std::int64_t>(&value_)) return static_cast<float>(*l);
    Mismatch(*this, "float");
}

const std::vector<std::string>& JavaValue::AsStringArray() const {
    if (auto* a = std::get_if<std::vector<std::string>>(&value_)) return *a;
    Mismatch(*this, "java.lang.String[]");
}

const std::vector<bool>& JavaValue::AsBoolArray() const {
    if (auto* a = std::get_if<std::vector<bool>>(&value_)) return *a;
    Mismatch(*this, "boolean[]");
}

const std::vector<std::int32_t>& JavaValue::AsIntArray() const {
    if (auto* a = std::get_if<std::vector<std::int32_t>>(&value_)) return *a;
    Mismatch(*this, "int[]");
}

std::shared_ptr<FakeObject> JavaValue::AsObject() const {
    // Unlike the other accessors, null is a valid answer here, so callers must test the pointer.
    if (IsNull()) return nullptr;
    if (auto* o = std::get_if<std::shared_ptr<FakeObject>>(&value_)) return *o;
    throw JavaException::ClassCast(TypeName(), "java.lang.Object");
}

std::string JavaValue::TypeName() const {
    // Type() casts the variant's index, so the enum and the variant's alternatives must keep the
    // same order.
    switch (Type()) {
        case JavaType::Null: return "null";
        case JavaType::String: return "java.lang.String";
        case JavaType::Bool: return "boolean";
        case JavaType::Int: return "int";
        case JavaType::Long: return "long";
        case JavaType::Float: return "float";
        case JavaType::StringArray: return "java.lang.String[]";
        case JavaType::BoolArray: return "boolean[]";
        case JavaType::IntArray: return "int[]";
        case JavaType::Object: return std::get<std::shared_ptr<FakeObject>>(value_)->ClassName();
    }
    return "null";
}

std::string JavaValue::ToString() const {
    switch (Type()) {
        case JavaType::Null: return "null";
        case JavaType::String: return "\"" + AsString() + "\"";
        case JavaType::Bool: return AsBool() ? "true" : "false";
        case JavaType::Int: return std::to_string(AsInt());
        case JavaType::Long: return std::to_string(AsLong()) + "L";
        // std::to_string prints six decimals, so 1.5 gives 1.500000f.
        case JavaType::Float: return std::to_string(AsFloat()) + "f";
        case JavaType::StringArray: {
            std::string out = "[";
            // The size exceeds 1 once an element follows the opening bracket, so the comma is left
            // out only before the first. Even an empty string adds two quotes, so {"", "b"} gives
            // ["", "b"].
            for (const auto& s : AsStringArray()) out += (out.size() > 1 ? ", \"" : "\"") + s + "\"";
            return out + "]";
        }
        case JavaType::BoolArray: {
            std::string out = "[";
            for (const bool b : AsBoolArray()) out += (out.size() > 1 ? ", " : "") + std::string(b ? "true" : "false");
            return out + "]";
        }
        case JavaType::IntArray: {
            std::string out = "[";
            for (const std::int32_t i : AsIntArray()) out += (out.size() > 1 ? ", " : "") + std::to_string(i);
            return out + "]";
        }
        case JavaType::Object: {
            const auto& o = std::get<std::shared_ptr<FakeObject>>(value_);
            return o->ClassName() + "@" + std::to_string(o->Id());
        }
    }
    // Reached only if the type matches no enumerator, as for a variant left valueless by an
    // exception.
    return "null";
}

std::ostream& operator<<(std::ostream& out, const JavaValue& value) { return out << value.ToString(); }

const JavaValue& ArgAt(const JavaArgs& args, std::size_t index) {
    // The index counts from zero: asking for index 1 of a single argument throws "argument 1
    // wanted, 1 passed".
    if (index >= args.size()) {
        throw JavaException::IllegalArgument("argument " + std::to_string(index) + " wanted, " +
                                             std::to_string(args.size()) + " passed");
    }
    return args[index];
}

}  // namespace android
