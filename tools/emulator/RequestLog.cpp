/*
 * Appends requests to one mutex-guarded list and answers queries by copying out of it. Each log
 * method holds the lock for its whole body, so what a caller gets back stays valid after a later
 * Add or Clear. The header lookups work on a single record and take no lock.
 */
#include "emulator/RequestLog.h"

#include <algorithm>
#include <cctype>

namespace emulator {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char, which a byte above
               // 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    // An absent header and one sent with an empty value look the same here; HasHeader tells them
    // apart.
    return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const { return HeaderCount(name) > 0; }

size_t RecordedRequest::HeaderCount(std::string_view name) const {
    return static_cast<size_t>(
        std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); }));
}

void RequestLog::Add(RecordedRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestLog::All() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> RequestLog::ForPath(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_) {
        if (r.path == path) out.push_back(r);
    }
    return out;
}

std::optional<RecordedRequest> RequestLog::Last() const {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) return std::nullopt;
    return requests_.back();
}

size_t RequestLog::Count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

size_t RequestLog::CountForPath(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.path == path; }));
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace emulator
