/*
 * Merges partial role data into the stored user record and turns the whole record into JSON text.
 */
#include "corekit/Sdk/Agent/Param/UserInfo.h"

#include "corekit/Utils/CommonUtils/JsonUtil.h"

namespace CoreKit::Agent {

namespace {
// Skipping empty text as well as unset means this path can replace a stored value but never clear
// it.
void CopyIfGiven(std::optional<std::string>& target, const std::optional<std::string>& value) {
    if (value && !value->empty()) target = value;
}
}  // namespace

UserInfo& UserInfo::SetUserInfoProperties(const UserInfoProperties& properties) {
    CopyIfGiven(RoleId, properties.RoleId);
    CopyIfGiven(RoleName, properties.RoleName);
    CopyIfGiven(ServerId, properties.ServerId);
    CopyIfGiven(ServerName, properties.ServerName);
    CopyIfGiven(RoleLevel, properties.RoleLevel);
    return *this;
}

std::string UserInfo::ToString() const { return Util::JsonUtil::ToJson(*this); }

}  // namespace CoreKit::Agent
