#pragma once

// Polymorphic records and "$type". A "$type" member names the record type an object holds
// ("Namespace.Type" or "Namespace.Type, Module"; the part after the comma is ignored). The
// reader resolves it only through the JsonTypeResolver it was given, which answers only for the
// system's own registered record types; any other name is an error, never a guess. The writer
// uses the same resolver to find how to write the dynamic type behind a base pointer.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

using JsonValue = nlohmann::ordered_json;

class JsonReadContext;
class JsonWriteContext;

// How to create, read and write one record type, seen as itself or as one of its bases.
// Made by JsonRecordType::Of<T, Bases...>(name), which is defined in "json/Json.h".
class JsonRecordType {
public:
    using CreateFn = std::shared_ptr<void> (*)();
    using ReadFn = void (*)(void* object, const JsonValue& in, JsonReadContext& context);
    using WriteFn = void (*)(const void* object, JsonValue& out, JsonWriteContext& context);

    // T seen through one static type: `object` pointers are pointers to that type.
    struct View {
        std::type_index as;
        CreateFn create;
        ReadFn read;
        WriteFn write;
    };

    template <class T, class... Bases>
    static JsonRecordType Of(std::string name);

    const std::string& Name() const { return name_; }
    std::type_index Type() const { return type_; }
    // The view as `base` (T itself or a listed base); null when T is not seen as that type.
    const View* As(std::type_index base) const;

private:
    JsonRecordType(std::string name, std::type_index type, std::vector<View> views)
        : name_(std::move(name)), type_(type), views_(std::move(views)) {}

    std::string name_;
    std::type_index type_;
    std::vector<View> views_;
};

class JsonTypeResolver {
public:
    virtual ~JsonTypeResolver() = default;
    // The registered record type of that full name, or null when it is not one of the system's.
    virtual const JsonRecordType* FindJsonType(std::string_view fullName) const = 0;
    // The registered record type with that dynamic type, or null.
    virtual const JsonRecordType* FindJsonType(std::type_index type) const = 0;
};

}  // namespace platform
