#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace emulator {

// One request as the emulator received it; the body is already gunzipped when it came compressed.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;

    // First value of the header, names compared without regard to case; empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    size_t HeaderCount(std::string_view name) const;
};

// Every request, in arrival order; safe to read while the server runs.
class RequestLog {
public:
    void Add(RecordedRequest request);
    std::vector<RecordedRequest> All() const;
    std::vector<RecordedRequest> ForPath(std::string_view path) const;
    std::optional<RecordedRequest> Last() const;
    size_t Count() const;
    size_t CountForPath(std::string_view path) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace emulator
