#pragma once

// The device identity sent as "x-unique-id": the Android id, or a digest of the platform's device
// identifier where the Java side gives none. Both are read once and kept for the process.

#include <string>
#include <string_view>

namespace Tandelle::Services::Core {

class NativeAdapter {
public:
    static constexpr std::string_view DEFAULTUUID = "default_device_id";

    // The Android id; the derived id when the Java side answers "default_device_id" or nothing
    // (an empty id would make every such device the same guest).
    static std::string GetUniqueId();
    std::string DeviceId() const { return GetUniqueId(); }

    static std::string GetUUID() { return GetAndroidID(); }
    // The activity class's static "getAndroidID", cached once it is not empty; in the editor
    // "default_device_id". A Java side without the method answers "".
    static std::string GetAndroidID();
    // MD5 of the platform's device identifier, twice, in Base64 less its last 2 characters (22).
    static std::string GetDeviceUniqueIdentifier();
    static std::string GetIOS_UUID() { return std::string(DEFAULTUUID); }

    bool IsNetworkReachability() const;

    // Tests: forgets both cached ids.
    static void ResetForTests();
};

}  // namespace Tandelle::Services::Core
