#pragma once

// Options and per-call state of the JSON reader and writer.

#include <string>
#include <string_view>

#include "json/JsonTypeResolver.h"

namespace platform {

struct JsonReadOptions {
    // Members whose name has no exact match are matched ignoring ASCII case.
    bool ignoreCase = false;
    // Where "$type" members are resolved. Without one, "$type" is an ordinary (skipped) member and
    // an abstract base can only be read by a converter.
    const JsonTypeResolver* types = nullptr;
};

struct JsonWriteOptions {
    // Spaces per level; negative writes everything on one line.
    int indent = 2;
    // Finds the dynamic type behind a pointer to a polymorphic base.
    const JsonTypeResolver* types = nullptr;
};

// The place in the document being converted, for messages ("distro.grantTypes[0].type").
class JsonPath {
public:
    class Scope {
    public:
        Scope(JsonPath& path, std::string_view member);
        Scope(JsonPath& path, std::size_t index);
        ~Scope() { path_.text_.resize(length_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        JsonPath& path_;
        std::size_t length_;
    };

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class JsonReadContext {
public:
    explicit JsonReadContext(const JsonReadOptions& options) : options_(options) {}
    const JsonReadOptions& Options() const { return options_; }
    JsonPath& Path() { return path_; }
    // Throws JsonError: message + " Path '<path>'."
    [[noreturn]] void Fail(std::string_view message) const;

private:
    JsonReadOptions options_;
    JsonPath path_;
};

class JsonWriteContext {
public:
    explicit JsonWriteContext(const JsonWriteOptions& options) : options_(options) {}
    const JsonWriteOptions& Options() const { return options_; }
    JsonPath& Path() { return path_; }
    [[noreturn]] void Fail(std::string_view message) const;

private:
    JsonWriteOptions options_;
    JsonPath path_;
};

}  // namespace platform
