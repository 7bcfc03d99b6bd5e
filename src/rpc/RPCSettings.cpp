/*
 * Keeps one settings value for the process behind a mutex; readers get a full copy and writers
 * replace it whole, so nobody sees a half-updated mix.
 */
#include "rpc/RPCSettings.h"

#include <mutex>
#include <utility>

namespace Tandelle::RPC {

namespace {

std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}

RPCSettings& Held() {
    static RPCSettings settings;
    return settings;
}

}  // namespace

RPCSettings RPCSettings::Current() {
    std::lock_guard lock(Mutex());
    return Held();
}

void RPCSettings::Set(RPCSettings settings) {
    std::lock_guard lock(Mutex());
    Held() = std::move(settings);
}

}  // namespace Tandelle::RPC
