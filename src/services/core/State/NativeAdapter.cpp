/*
 * Chooses the device id: the cached or freshly read Android id first, then the digest of the
 * engine's identifier. Both results live in process-wide strings that share one mutex.
 */
#include "services/core/State/NativeAdapter.h"

#include <mutex>

#include "android/JavaException.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "engine/Application.h"
#include "services/core/State/MD5.h"

namespace Tandelle::Services::Core {

namespace {

std::mutex& CacheMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string CACHE_ANDROID_ID;
std::string _deviceId;

}  // namespace

std::string NativeAdapter::GetUniqueId() {
    std::string id = GetUUID();
    if (id.empty() || id == DEFAULTUUID) return GetDeviceUniqueIdentifier();
    return id;
}

std::string NativeAdapter::GetAndroidID() {
    {
        // The lock ends with this block, so the Java call below runs without it; two first callers
        // may therefore both ask Java, and the later one's answer stays cached.
        std::lock_guard lock(CacheMutex());
        if (!CACHE_ANDROID_ID.empty()) return CACHE_ANDROID_ID;
    }
    std::string id;
    if (engine::Application::isEditor()) {
        id = std::string(DEFAULTUUID);
    } else {
        try {
            id = CoreKit::Agent::AgentHub::Instance()->stageActivity().CallStatic<std::string>("getAndroidID");
        } catch (const android::JavaException&) {
            id.clear();
        }
    }
    std::lock_guard lock(CacheMutex());
    // An empty id stored here still counts as not cached, so the next call asks Java again.
    CACHE_ANDROID_ID = id;
    return id;
}

std::string NativeAdapter::GetDeviceUniqueIdentifier() {
    // The mutex is not recursive: GetUniqueId comes here after GetAndroidID has released it.
    std::lock_guard lock(CacheMutex());
    if (_deviceId.empty()) _deviceId = MD5::GetBase64HashFromString(engine::Application::deviceUniqueIdentifier(), 2, 2);
    return _deviceId;
}

bool NativeAdapter::IsNetworkReachability() const {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

void NativeAdapter::ResetForTests() {
    std::lock_guard lock(CacheMutex());
    CACHE_ANDROID_ID.clear();
    _deviceId.clear();
}

}  // namespace Tandelle::Services::Core
