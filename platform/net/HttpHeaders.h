#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A header collection: names compared without regard to case, each name with its values in the order
// they were added. `Add` checks name and value and throws; `TryAddWithoutValidation` only refuses what
// could never be sent (a bad name, a line break or NUL in the value, a header of another collection).
// Either refuses a header that belongs to another kind of collection (a content header among the
// request headers, for instance).
class HttpHeaders {
public:
    struct Entry {
        std::string Name;
        std::vector<std::string> Values;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    // std::invalid_argument for a malformed name or value, std::logic_error for a misused name.
    void Add(std::string_view name, std::string_view value);
    void Add(std::string_view name, const std::vector<std::string>& values);
    bool TryAddWithoutValidation(std::string_view name, std::string_view value);
    bool Remove(std::string_view name);
    void Clear() { entries_.clear(); }

    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    bool TryGetValues(std::string_view name, std::vector<std::string>& values) const;
    // std::out_of_range when the header is absent.
    const std::vector<std::string>& GetValues(std::string_view name) const;
    // nullptr when absent.
    const Entry* Find(std::string_view name) const;

    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Whether `name` is a header of the content (Content-Type, Content-Length, Expires, ...).
    static bool IsContentHeader(std::string_view name);
    static bool IsValidName(std::string_view name);

protected:
    enum class Kind { Request, Response, Content };
    explicit HttpHeaders(Kind kind) : kind_(kind) {}
    Entry& Slot(std::string_view name);

private:
    friend class HttpHeadersAccess;
    bool Allowed(std::string_view name) const;

    Kind kind_;
    std::vector<Entry> entries_;
};

class HttpRequestHeaders : public HttpHeaders {
public:
    HttpRequestHeaders() : HttpHeaders(Kind::Request) {}
};

class HttpResponseHeaders : public HttpHeaders {
public:
    HttpResponseHeaders() : HttpHeaders(Kind::Response) {}
};

class HttpContentHeaders : public HttpHeaders {
public:
    HttpContentHeaders() : HttpHeaders(Kind::Content) {}
    // The Content-Type value, or empty.
    std::string ContentType() const;
    // Replaces Content-Type; an empty value removes it. Throws std::invalid_argument for a malformed media type.
    void SetContentType(std::string_view value);
};

// The default headers of an HTTP client, edited (a token after a login, a language) while other
// threads send. An edit replaces the whole collection under a lock, so a send keeps the snapshot it
// took when it started. Same checks and failures as HttpHeaders.
class SharedRequestHeaders {
public:
    SharedRequestHeaders();

    void Add(std::string_view name, std::string_view value);
    void Add(std::string_view name, const std::vector<std::string>& values);
    bool TryAddWithoutValidation(std::string_view name, std::string_view value);
    // Drops every value of `name` and adds `values`, in one step. When a value is refused the header
    // stays out and the failure is thrown.
    void Replace(std::string_view name, std::string_view value);
    void Replace(std::string_view name, const std::vector<std::string>& values);
    bool Remove(std::string_view name);
    void Clear();

    bool Contains(std::string_view name) const;
    bool TryGetValues(std::string_view name, std::vector<std::string>& values) const;
    size_t Count() const;
    bool Empty() const;
    // The collection as it stands; never changes afterwards.
    std::shared_ptr<const HttpRequestHeaders> Snapshot() const;

private:
    template <class F>
    auto Edit(F&& edit);

    mutable std::mutex mutex_;
    std::shared_ptr<const HttpRequestHeaders> current_;
};

}  // namespace platform
