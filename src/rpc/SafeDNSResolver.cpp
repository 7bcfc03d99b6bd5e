/*
 * Looks a host up through DirezadHelper and completes with its addresses in canonical text, or
 * with none. The look-up, a timer from RPCSettings and the caller's stop token race to settle one
 * shared PendingResolve, and its Finish lets only the first of them through. A look-up that fails,
 * times out or is stopped ends as none, not as a failed task, so the caller needs a single
 * fallback path.
 */
#include "rpc/SafeDNSResolver.h"

#include <arpa/inet.h>

#include <functional>
#include <memory>
#include <mutex>

#include "corekit/Sdk/Util/Type.h"
#include "engine/Debug.h"
#include "rpc/DirEZAD/DirezadHelper.h"
#include "rpc/RPCSettings.h"
#include "rpc/StaticMethods.h"
#include "task/VirtualClock.h"

using engine::Debug;

namespace {

// The address in its canonical text form, or none when the text is no address literal.
std::optional<std::string> ParseIPAddress(const std::string& text) {
    // Sixteen bytes hold an IPv6 address, the larger of the two families. As an example,
    // "2001:DB8:0:0:0:0:0:1" comes back as "2001:db8::1".
    unsigned char binary[16];
    char canonical[INET6_ADDRSTRLEN];
    for (const int family : {AF_INET, AF_INET6})
        if (inet_pton(family, text.c_str(), binary) == 1 && inet_ntop(family, binary, canonical, sizeof canonical))
            return std::string(canonical);
    return std::nullopt;
}

// Reduces an ended look-up to addresses; a failed task, a missing list and an empty list all give
// none.
SafeDNSResolver::Addresses Interpret(const platform::Task<IpList>& lookup) {
    try {
        const IpList ips = lookup.Result();
        if (!ips || ips->empty()) return std::nullopt;
        std::string joined;
        for (const auto& ip : *ips) joined += (joined.empty() ? "" : ",") + ip;
        Debug::Log("Get ips:\n" + joined);
        std::vector<std::string> addresses;
        for (const auto& ip : *ips) {
            auto parsed = ParseIPAddress(ip);
            // One entry that is no address literal discards the whole list, including those
            // already parsed.
            if (!parsed) return std::nullopt;
            addresses.push_back(std::move(*parsed));
        }
        return addresses;
    } catch (...) {
        return std::nullopt;
    }
}

// One Resolve in flight: the first of the look-up, the time limit and the caller's stop settles it.
struct PendingResolve {
    platform::TaskCompletionSource<SafeDNSResolver::Addresses> done;
    std::stop_source abandon;  // tells the worker to skip a look-up nobody waits for
    std::mutex mutex;
    bool finished = false;
    std::optional<platform::VirtualClock::TimerId> timer;
    std::optional<std::stop_callback<std::function<void()>>> onStop;

    // Can be called from several threads, and more than once; calls after the first return without
    // effect.
    void Finish(SafeDNSResolver::Addresses result) {
        std::optional<platform::VirtualClock::TimerId> dropTimer;
        {
            std::lock_guard lock(mutex);
            if (finished) return;
            finished = true;
            // Copied under the lock because Resolve may be storing the timer on another thread at
            // this moment.
            dropTimer = timer;
        }
        // Runs after the lock is released, as stop callbacks run inside request_stop and could
        // otherwise meet a held mutex.
        abandon.request_stop();
        if (dropTimer) platform::VirtualClock::Instance().Cancel(*dropTimer);
        done.TrySetResult(std::move(result));
    }
};

// The bool exists so that its initialiser registers the class during static initialisation. The
// registered wrapper takes only the domain, so a call by name has no stop token of its own.
[[maybe_unused]] const bool registeredByName = [] {
    CoreKit::Util::TypeRegistry::Instance()
        .LoadModule(SafeDNSResolver::kModuleName)
        .Add<SafeDNSResolver>(std::string(SafeDNSResolver::kClassName))
        .Attribute(Tandelle::RPC::StaticMethods().Add<SafeDNSResolver::ResolveSignature>(
            std::string(SafeDNSResolver::kResolveName),
            [](std::string domain) { return SafeDNSResolver::Resolve(std::move(domain)); }));
    return true;
}();

}  // namespace

platform::Task<SafeDNSResolver::Addresses> SafeDNSResolver::Resolve(std::string domain, std::stop_token stop) {
    // A caller that has already stopped gets none without a look-up being started.
    if (stop.stop_requested()) return platform::Task<Addresses>::FromResult(std::nullopt);
    auto pending = std::make_shared<PendingResolve>();
    auto result = pending->done.GetTask();

    DirezadHelper::getIPsV4ByHost(domain, pending->abandon.get_token()).Then([pending](platform::Task<IpList> lookup) {
        pending->Finish(Interpret(lookup));
    });

    // A hung look-up holds the worker; the caller stops waiting and falls back to the system resolver.
    if (const int limitMs = Tandelle::RPC::RPCSettings::Current().safeDnsTimeoutMs; limitMs > 0) {
        const auto timer = platform::VirtualClock::Instance().ScheduleMs(limitMs, [pending, domain] {
            Debug::LogWarning("Safe DNS gave no answer for " + domain + " in time; using the system resolver");
            pending->Finish(std::nullopt);
        });
        // The look-up may have finished before the timer's id was stored, in which case Finish had
        // no timer to cancel. Checking under the mutex leaves exactly one side to do it: Finish
        // when the id is stored in time, this function otherwise.
        bool finished;
        {
            std::lock_guard lock(pending->mutex);
            finished = pending->finished;
            if (!finished) pending->timer = timer;
        }
        if (finished) platform::VirtualClock::Instance().Cancel(timer);
    }

    if (stop.stop_possible()) {
        // pending owns the stop callback, so a strong pointer inside it would form a cycle and
        // keep both alive.
        std::weak_ptr<PendingResolve> weak = pending;
        // If the stop came in the meantime, the callback runs right here, inside the constructor.
        pending->onStop.emplace(stop, std::function<void()>([weak] {
                                    if (auto p = weak.lock()) p->Finish(std::nullopt);
                                }));
    }
    return result;
}

bool SafeDNSResolver::IsOSSupported() { return DirezadHelper::IsSupportedPDNS(); }

bool SafeDNSResolver::IsIPAddress(std::string_view ipOrDoamin) {
    // The copy supplies the terminating zero that inet_pton needs and a string_view does not
    // promise.
    return !ipOrDoamin.empty() && ParseIPAddress(std::string(ipOrDoamin)).has_value();
}
