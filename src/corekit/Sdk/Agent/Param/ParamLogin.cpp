/*
 * Builds a one-line text of a login result that skips unset and empty members: name "a" and uid
 * "7" give "ParamLogin name:a uid:7".
 */
#include "corekit/Sdk/Agent/Param/ParamLogin.h"

namespace CoreKit::Agent {

std::string ParamLogin::ToString() const {
    std::string text = "ParamLogin";
    auto add = [&text](const char* member, const std::optional<std::string>& value) {
        if (value && !value->empty()) text += std::string(" ") + member + ":" + *value;
    };
    add("name", name);
    add("uid", uid);
    add("email", email);
    add("extra", extra);
    return text;
}

}  // namespace CoreKit::Agent
