/*
 * Keeps one process-wide map from a lower-cased "host" or "host:port" to an address and port,
 * guarded by a mutex. Adding checks the whole target before taking the lock, so a malformed route
 * leaves the map untouched. A flag beside the map, updated under the same lock, lets lookups
 * return early while there are no routes.
 */
#include "net/HostRouting.h"

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>

#include "net/Uri.h"
#include "text/Ascii.h"

namespace platform {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, HostRouting::Target, std::less<>> routes;
    std::atomic<bool> any{false};
};

Table& Routes() {
    // Never deleted, so threads still running during static destruction find a live table.
    static Table* table = new Table();
    return *table;
}

std::string Key(std::string_view from) { return AsciiToLower(from); }

}  // namespace

void HostRouting::Add(std::string_view from, std::string_view to) {
    // Splitting at the last colon keeps those inside an IPv6 address: "::1:8080" gives "::1" and
    // "8080".
    const auto colon = to.rfind(':');
    if (from.empty() || colon == std::string_view::npos) throw std::invalid_argument("A route needs a host and address:port.");
    Target target{std::string(to.substr(0, colon)), 0};
    const auto port = to.substr(colon + 1);
    // Five digits at most keep the sum within int; 99999 passes here and fails the range check
    // below.
    if (port.empty() || port.size() > 5) throw std::invalid_argument("Invalid port in route target.");
    for (char c : port) {
        if (c < '0' || c > '9') throw std::invalid_argument("Invalid port in route target.");
        target.Port = target.Port * 10 + (c - '0');
    }
    if (!Uri::IsIpLiteral(target.Address) || target.Port > 65535)
        throw std::invalid_argument("A route target is an IP address and a port.");
    auto& table = Routes();
    std::lock_guard lock(table.mutex);
    table.routes[Key(from)] = std::move(target);
    table.any = true;
}

void HostRouting::Remove(std::string_view from) {
    auto& table = Routes();
    std::lock_guard lock(table.mutex);
    table.routes.erase(Key(from));
    table.any = !table.routes.empty();
}

void HostRouting::Clear() {
    auto& table = Routes();
    std::lock_guard lock(table.mutex);
    table.routes.clear();
    table.any = false;
}

std::optional<HostRouting::Target> HostRouting::Lookup(std::string_view host, int port) {
    auto& table = Routes();
    // Relaxed is enough because the flag only gates the lock; the map itself is read under the
    // mutex.
    if (!table.any.load(std::memory_order_relaxed)) return std::nullopt;
    const std::string key = Key(host);
    std::lock_guard lock(table.mutex);
    if (auto it = table.routes.find(key + ":" + std::to_string(port)); it != table.routes.end()) return it->second;
    if (auto it = table.routes.find(key); it != table.routes.end()) return it->second;
    return std::nullopt;
}

}  // namespace platform
