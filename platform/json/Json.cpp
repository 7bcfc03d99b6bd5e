/*
 * Holds the parts of the JSON converter that need no templates: text to document and back, the
 * path kept for messages, and the readers for simple values. ParseJsonDocument feeds the library's
 * parser into a builder that counts depth, and turns parse and range errors into JsonError without
 * the input they quote. The value readers take what fits and hand the rest to FailConvert, which
 * goes through the context's Fail to Throw, where the current path joins the message.
 */
#include "json/Json.h"

#include <cxxabi.h>

#include <cstdlib>

#include "text/Utf16.h"

namespace platform {

namespace {

[[noreturn]] void Throw(std::string_view message, const std::string& path) {
    std::string text(message);
    text += " Path '";
    // Map keys come from the document: the path is input too.
    text += QuotedInput(path);
    text += "'.";
    throw JsonError(text);
}

// Builds the document as the library's own parser does, refusing it as soon as it nests past the
// limit: every later copy, dump or walk of a document recurses once per level.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<JsonValue> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<JsonValue>;
    explicit DepthLimitedBuilder(JsonValue& root) : Base(root, true) {}

    // These hide the base functions rather than override them: sax_parse is a template over the
    // handler's type, so they are called only because it is given a DepthLimitedBuilder pointer.
    // Enter runs first, so a level too deep throws before the base adds a node for it.
    bool start_object(std::size_t elements) { return Enter() && Base::start_object(elements); }
    bool start_array(std::size_t elements) { return Enter() && Base::start_array(elements); }
    bool end_object() { return Leave() && Base::end_object(); }
    bool end_array() { return Leave() && Base::end_array(); }

private:
    bool Enter() {
        // With the limit at 64, the 64th nested bracket brings depth_ to 64 and passes; the 65th
        // throws. Leave lowers the count again, so siblings do not add up.
        if (++depth_ > kMaxJsonDepth)
            throw JsonError("Invalid JSON text: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels.");
        return true;
    }
    bool Leave() {
        --depth_;
        return true;
    }

    int depth_ = 0;
};

}  // namespace

// Notes the old length before appending; the destructor cuts the path back to it. Scopes on one
// path must therefore end in reverse order of creation, as nested locals do.
JsonPath::Scope::Scope(JsonPath& path, std::string_view member) : path_(path), length_(path.text_.size()) {
    if (!path_.text_.empty()) path_.text_.push_back('.');
    path_.text_.append(member);
}

JsonPath::Scope::Scope(JsonPath& path, std::size_t index) : path_(path), length_(path.text_.size()) {
    path_.text_.push_back('[');
    path_.text_.append(std::to_string(index));
    path_.text_.push_back(']');
}

void JsonReadContext::Fail(std::string_view message) const { Throw(message, path_.Text()); }
void JsonWriteContext::Fail(std::string_view message) const { Throw(message, path_.Text()); }

const JsonRecordType::View* JsonRecordType::As(std::type_index base) const {
    for (const View& view : views_)
        if (view.as == base) return &view;
    return nullptr;
}

JsonValue ParseJsonDocument(std::string_view text) {
    try {
        JsonValue document;
        DepthLimitedBuilder builder(document);
        // The last two arguments refuse trailing text after the document and skip comments. The
        // boolean result can be dropped because the builder's base was constructed to throw on
        // errors.
        JsonValue::sax_parse(text.begin(), text.end(), &builder, JsonValue::input_format_t::json, true, true);
        return document;
    } catch (const JsonValue::parse_error& e) {
        // The parser quotes the text it last read, which may be a secret: keep only where and why.
        std::string message = e.what();
        const std::string_view quoted = "; last read: '";
        // In "...; last read: '12x'; expected ']'" the erase runs through the quote after 12x and
        // leaves "; expected ']'". Without an expected part, everything from "; last read" onwards
        // goes.
        if (auto at = message.find(quoted); at != std::string::npos) {
            const auto end = message.find("'; expected", at + quoted.size());
            message.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        }
        throw JsonError("Invalid JSON text: " + message);
    } catch (const JsonValue::out_of_range&) {
        // A number past a double's range: the library's message quotes it, so it is not kept.
        throw JsonError("Invalid JSON text: a number is out of range.");
    }
}

std::string DumpJson(const JsonValue& value, int indent) {
    return value.dump(indent, ' ', false, JsonValue::error_handler_t::replace);
}

std::string JsonTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below, which also accepts the
    // null left by a failure. The mangled name then serves as the fallback.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

namespace json_detail {

// The exact pass runs over the whole object before case is ignored: in {"ID":1,"id":2} a look-up
// of "id" finds 2, although "ID" comes first.
const JsonValue* FindMember(const JsonValue& object, std::string_view name, bool ignoreCase) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() == name) return &it.value();
    if (ignoreCase)
        for (auto it = object.begin(); it != object.end(); ++it)
            if (EqualsIgnoreCase(it.key(), name)) return &it.value();
    return nullptr;
}

std::string KindOf(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::value_t::null: return "null";
        case JsonValue::value_t::object: return "object";
        case JsonValue::value_t::array: return "array";
        case JsonValue::value_t::string: return "string";
        case JsonValue::value_t::boolean: return "boolean";
        case JsonValue::value_t::number_integer:
        case JsonValue::value_t::number_unsigned: return "integer";
        case JsonValue::value_t::number_float: return "number";
        default: return "value";
    }
}

const JsonRecordType* DeclaredType(const JsonValue& object, JsonReadContext& context) {
    const JsonTypeResolver* types = context.Options().types;
    if (!types) return nullptr;
    const auto it = object.find("$type");
    if (it == object.end()) return nullptr;
    if (!it->is_string()) context.Fail("The \"$type\" member must be a text.");
    std::string_view name = it->get_ref<const std::string&>();
    // "Namespace.Type, Module": the module part does not take part in the look-up.
    if (const auto comma = name.find(','); comma != std::string_view::npos) name = name.substr(0, comma);
    name = TrimSpace(name);
    const JsonRecordType* type = types->FindJsonType(name);
    if (!type)
        context.Fail("Type specified in JSON '" + QuotedInput(it->get_ref<const std::string&>()) +
                     "' is not one of the system's record types.");
    return type;
}

void FailConvert(const JsonValue& in, const std::type_info& type, JsonReadContext& context) {
    // Texts are not quoted: a misplaced token or password must not end up in a log line.
    const std::string shown = in.is_number() || in.is_boolean() ? DumpJson(in, -1) : "of kind " + KindOf(in);
    context.Fail("Error converting value " + shown + " to type '" + JsonTypeName(type) + "'.");
}

std::string_view TrimSpace(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

void ReadBool(const JsonValue& in, bool& value, JsonReadContext& context) {
    if (in.is_boolean()) {
        value = in.get<bool>();
        return;
    }
    if (in.is_string()) {
        const std::string_view text = TrimSpace(in.get_ref<const std::string&>());
        if (EqualsIgnoreCase(text, "true")) { value = true; return; }
        if (EqualsIgnoreCase(text, "false")) { value = false; return; }
    }
    FailConvert(in, typeid(bool), context);
}

void ReadString(const JsonValue& in, std::string& value, JsonReadContext& context) {
    // A null empties the string instead of failing; 12 becomes "12" and true becomes "true".
    // Objects and arrays are refused.
    if (in.is_string()) value = in.get<std::string>();
    else if (in.is_null()) value.clear();
    else if (in.is_number() || in.is_boolean()) value = in.dump();
    else FailConvert(in, typeid(std::string), context);
}

void ReadGuid(const JsonValue& in, Guid& value, JsonReadContext& context) {
    if (in.is_string()) {
        if (auto parsed = Guid::Parse(in.get_ref<const std::string&>())) {
            value = *parsed;
            return;
        }
    }
    FailConvert(in, typeid(Guid), context);
}

}  // namespace json_detail

}  // namespace platform
