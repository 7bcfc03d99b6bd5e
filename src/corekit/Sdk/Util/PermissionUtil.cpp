/*
 * Joins permission names into one string and returns the Java bridge's answer.
 */
#include "corekit/Sdk/Util/PermissionUtil.h"

#include "android/JavaObject.h"

namespace CoreKit::Util {

bool PermissionUtil::CheckPermissions(const std::vector<std::string>& permissions) {
    if (permissions.empty()) return false;
    std::string joined;
    // The separator is added only once there is text before it: "A", then "A;B".
    for (const auto& name : permissions) joined += (joined.empty() ? "" : ";") + name;
    return android::JavaClass::Get("com.tandellesdk.sdkbridge.util.PermissionUtil").CallStatic<bool>("checkPermissions", joined);
}

}  // namespace CoreKit::Util
