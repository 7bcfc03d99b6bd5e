/*
 * Checks, stores and looks up HTTP headers, and lets one set of request headers be edited while
 * other threads read it. A name must pass the token test and then Allowed, which uses the tables
 * of known names to keep request, response and content headers apart; Slot then finds or creates
 * the entry that receives the values. Lookup is a linear scan without regard to case, so entries
 * stay in the order their names were first added. The shared variant edits a copy and swaps the
 * pointer under a mutex, while readers work on a snapshot.
 */
#include "net/HttpHeaders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <type_traits>

#include "net/AsciiText.h"

namespace platform {

namespace {

using detail::EqualsIgnoreCase;

template <size_t N>
bool InList(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view known) { return EqualsIgnoreCase(known, name); });
}

constexpr std::array<std::string_view, 11> kContentHeaders = {
    "Allow", "Content-Disposition", "Content-Encoding", "Content-Language", "Content-Length", "Content-Location",
    "Content-MD5", "Content-Range", "Content-Type", "Expires", "Last-Modified"};
// A name found in none of the four tables, such as X-Trace, is accepted by all three kinds of
// collection.
constexpr std::array<std::string_view, 19> kRequestOnly = {
    "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Authorization", "Cookie", "Expect",
    "From", "Host", "If-Match", "If-Modified-Since", "If-None-Match", "If-Range", "If-Unmodified-Since",
    "Max-Forwards", "Proxy-Authorization", "Range", "Referer", "User-Agent"};
constexpr std::array<std::string_view, 10> kResponseOnly = {
    "Accept-Ranges", "Age", "ETag", "Location", "Proxy-Authenticate", "Retry-After", "Server", "Set-Cookie",
    "Vary", "WWW-Authenticate"};
// Only the content kind consults this table, so Via may stand in a request or a response but not
// among content headers.
constexpr std::array<std::string_view, 9> kGeneral = {"Cache-Control", "Connection", "Date", "Pragma", "Trailer",
                                                      "Transfer-Encoding", "Upgrade", "Via", "Warning"};

// Plain ASCII ranges keep the answer independent of the locale and refuse bytes above 0x7F.
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar); }

// Never sendable: a value that would end the header line or the string.
bool BreaksLine(std::string_view value) {
    // The explicit length 3 keeps the NUL in the search set; without it the view would stop there
    // and only CR and LF would be found.
    return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Only SP and HTAB: a line break left in a value must still be refused.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// type "/" subtype *( ";" name "=" ( token / quoted-string ) )
bool IsMediaType(std::string_view v) {
    auto semi = v.find(';');
    const auto type = Trim(v.substr(0, semi));
    const auto slash = type.find('/');
    // A second slash fails here because '/' is not a token character: `a/b/c` leaves `b/c` as the
    // subtype.
    if (slash == std::string_view::npos || !IsToken(type.substr(0, slash)) || !IsToken(type.substr(slash + 1)))
        return false;
    while (semi != std::string_view::npos) {
        // From here semi is relative to the shortened view. For `text/plain; charset=utf-8` the
        // first pass isolates `charset=utf-8`, finds no further semicolon and ends the loop.
        v.remove_prefix(semi + 1);
        semi = v.find(';');
        const auto param = Trim(v.substr(0, semi));
        // An empty piece is tolerated, so `text/plain;` is valid; semi has already moved on, so
        // the loop still ends.
        if (param.empty()) continue;
        const auto eq = param.find('=');
        if (eq == std::string_view::npos || !IsToken(Trim(param.substr(0, eq)))) return false;
        const auto value = Trim(param.substr(eq + 1));
        // The size test refuses a lone quote, which would otherwise count as both the opening and
        // the closing one.
        const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
        if (!quoted && !IsToken(value)) return false;
    }
    return true;
}

// Expects a value already trimmed. An empty value passes except for the three names checked below.
bool IsValidValue(std::string_view name, std::string_view value) {
    for (char c : value) {
        // Where char is signed, a byte such as 0xC3 would be negative and fall below 0x20; the
        // cast lets UTF-8 text through.
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\t') || b == 0x7f) return false;
    }
    if (EqualsIgnoreCase(name, "Content-Type")) return IsMediaType(value);
    // Nineteen digits at most keep the number within an unsigned 64-bit integer:
    // 9999999999999999999 is below 18446744073709551615.
    if (EqualsIgnoreCase(name, "Content-Length"))
        return !value.empty() && value.size() <= 19 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    // A colon is allowed, so `example.com:8080` passes, while a path, user info or a
    // comma-separated list does not.
    if (EqualsIgnoreCase(name, "Host"))
        return !value.empty() && value.find_first_of(" \t/?#@,") == std::string_view::npos;
    return true;
}

[[noreturn]] void ThrowMisused(std::string_view name) {
    // std::logic_error is the base of the std::invalid_argument thrown for bad values, so a caller
    // that tells them apart must catch the derived type first.
    throw std::logic_error("Misused header name, '" + std::string(name) +
                           "'. Make sure request headers are used with HttpRequestMessage, response headers with "
                           "HttpResponseMessage, and content headers with HttpContent objects.");
}

// Names the header only: values carry tokens and personal data.
[[noreturn]] void ThrowBadValue(std::string_view name) {
    throw std::invalid_argument("The format of the value of header '" + std::string(name) + "' is invalid.");
}

}  // namespace

bool HttpHeaders::IsContentHeader(std::string_view name) { return InList(kContentHeaders, name); }
bool HttpHeaders::IsValidName(std::string_view name) { return IsToken(name); }

bool HttpHeaders::Allowed(std::string_view name) const {
    switch (kind_) {
        case Kind::Request: return !IsContentHeader(name) && !InList(kResponseOnly, name);
        case Kind::Response: return !IsContentHeader(name) && !InList(kRequestOnly, name);
        case Kind::Content:
            return IsContentHeader(name) ||
                   !(InList(kRequestOnly, name) || InList(kResponseOnly, name) || InList(kGeneral, name));
    }
    return false;
}

// Creates an entry without values when the name is new, keeping the caller's spelling; later
// additions in another case join it. The reference points into the vector, so adding or removing
// an entry can invalidate it.
HttpHeaders::Entry& HttpHeaders::Slot(std::string_view name) {
    for (auto& e : entries_)
        if (EqualsIgnoreCase(e.Name, name)) return e;
    return entries_.emplace_back(Entry{std::string(name), {}});
}

const HttpHeaders::Entry* HttpHeaders::Find(std::string_view name) const {
    for (const auto& e : entries_)
        if (EqualsIgnoreCase(e.Name, name)) return &e;
    return nullptr;
}

void HttpHeaders::Add(std::string_view name, std::string_view value) { Add(name, std::vector<std::string>{std::string(value)}); }

void HttpHeaders::Add(std::string_view name, const std::vector<std::string>& values) {
    if (!IsToken(name)) throw std::invalid_argument("The header name '" + std::string(name) + "' format is invalid.");
    if (!Allowed(name)) ThrowMisused(name);
    // All values are checked before the first is stored, so a refused one leaves the collection as
    // it was.
    for (const auto& v : values)
        if (!IsValidValue(name, Trim(v)))
            ThrowBadValue(name);
    auto& slot = Slot(name);
    for (const auto& v : values) slot.Values.emplace_back(Trim(v));
}

bool HttpHeaders::TryAddWithoutValidation(std::string_view name, std::string_view value) {
    if (!IsToken(name) || !Allowed(name) || BreaksLine(value)) return false;
    // Stored untrimmed and without the per-header checks: a Content-Length of `abc`, which Add
    // refuses, is kept here.
    Slot(name).Values.emplace_back(value);
    return true;
}

bool HttpHeaders::Remove(std::string_view name) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return EqualsIgnoreCase(e.Name, name); });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool HttpHeaders::TryGetValues(std::string_view name, std::vector<std::string>& values) const {
    const auto* e = Find(name);
    if (!e) return false;
    values = e->Values;
    return true;
}

const std::vector<std::string>& HttpHeaders::GetValues(std::string_view name) const {
    const auto* e = Find(name);
    if (!e) throw std::out_of_range("The given header was not found.");
    return e->Values;
}

std::string HttpContentHeaders::ContentType() const {
    const auto* e = Find("Content-Type");
    return e && !e->Values.empty() ? e->Values.front() : std::string();
}

void HttpContentHeaders::SetContentType(std::string_view value) {
    // Trimming and checking come before the removal: a blank value counts as empty, and a
    // malformed one throws with the old Content-Type still in place.
    value = Trim(value);
    if (!value.empty() && !IsValidValue("Content-Type", value))
        ThrowBadValue("Content-Type");
    Remove("Content-Type");
    if (!value.empty()) Slot("Content-Type").Values.emplace_back(value);
}

// ---- SharedRequestHeaders ----

SharedRequestHeaders::SharedRequestHeaders() : current_(std::make_shared<const HttpRequestHeaders>()) {}

// Publishes the copy only after the edit returns, so an edit that throws leaves current_
// unchanged. The edit runs with the non-recursive mutex held and must not call back into this
// object.
template <class F>
auto SharedRequestHeaders::Edit(F&& edit) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<HttpRequestHeaders>(*current_);
    // A void result cannot be held in a variable, hence the two branches.
    if constexpr (std::is_void_v<decltype(edit(*next))>) {
        edit(*next);
        current_ = std::move(next);
    } else {
        auto result = edit(*next);
        current_ = std::move(next);
        return result;
    }
}

void SharedRequestHeaders::Add(std::string_view name, std::string_view value) {
    Edit([&](HttpRequestHeaders& h) { h.Add(name, value); });
}
void SharedRequestHeaders::Add(std::string_view name, const std::vector<std::string>& values) {
    Edit([&](HttpRequestHeaders& h) { h.Add(name, values); });
}
bool SharedRequestHeaders::TryAddWithoutValidation(std::string_view name, std::string_view value) {
    return Edit([&](HttpRequestHeaders& h) { return h.TryAddWithoutValidation(name, value); });
}
void SharedRequestHeaders::Replace(std::string_view name, std::string_view value) {
    Replace(name, std::vector<std::string>{std::string(value)});
}
void SharedRequestHeaders::Replace(std::string_view name, const std::vector<std::string>& values) {
    // Carries the failure out of the edit. An exception leaving the lambda would skip the swap and
    // the old values would survive; here the collection without the header is published first,
    // then the failure is rethrown.
    std::exception_ptr refused;
    Edit([&](HttpRequestHeaders& h) {
        h.Remove(name);
        try {
            // Add with an empty list would leave an entry without values, so replacing with
            // nothing is just a removal.
            if (!values.empty()) h.Add(name, values);
        } catch (...) {
            h.Remove(name);
            refused = std::current_exception();
        }
    });
    if (refused) std::rethrow_exception(refused);
}
bool SharedRequestHeaders::Remove(std::string_view name) {
    return Edit([&](HttpRequestHeaders& h) { return h.Remove(name); });
}
void SharedRequestHeaders::Clear() {
    std::lock_guard lock(mutex_);
    current_ = std::make_shared<const HttpRequestHeaders>();
}

// Each of these readers takes its own snapshot, so two calls in a row may see different
// collections; take one Snapshot for answers that must agree.
bool SharedRequestHeaders::Contains(std::string_view name) const { return Snapshot()->Contains(name); }
bool SharedRequestHeaders::TryGetValues(std::string_view name, std::vector<std::string>& values) const {
    return Snapshot()->TryGetValues(name, values);
}
size_t SharedRequestHeaders::Count() const { return Snapshot()->Count(); }
bool SharedRequestHeaders::Empty() const { return Snapshot()->Empty(); }

std::shared_ptr<const HttpRequestHeaders> SharedRequestHeaders::Snapshot() const {
    // Copying the shared_ptr while an edit assigns it would be a data race, so even this read
    // locks.
    std::lock_guard lock(mutex_);
    return current_;
}

}  // namespace platform
