#pragma once

// Where the editor and build-tool annotations are placed: on the members of the agent, Java
// agent, channel-identity, SDK-package and channel enumerations, and on the fields of the build
// configuration. Members without annotations answer an empty list.
//
//     const auto* sdks = GetMemberAttribute<RequireStageSdkAttribute>(StageAdAgent::ToBidGooglePlayAdAgent);

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corekit/Sdk/Config/AgentTypes.h"
#include "corekit/Sdk/Config/ConfigAttributes.h"
#include "corekit/Sdk/Config/ConfigEnums.h"
#include "corekit/Sdk/Config/UniversalSdkType.h"

namespace CoreKit::Config {

using ConfigAttributeList = std::vector<std::shared_ptr<const ConfigAttribute>>;

const ConfigAttributeList& MemberAttributes(StageAccountAgent member);
const ConfigAttributeList& MemberAttributes(StagePayAgent member);
const ConfigAttributeList& MemberAttributes(StageAdAgent member);
const ConfigAttributeList& MemberAttributes(StageSpecialAgent member);
const ConfigAttributeList& MemberAttributes(AndroidAgentType member);
const ConfigAttributeList& MemberAttributes(UniversalSdkType member);
const ConfigAttributeList& MemberAttributes(StageSdkType member);
const ConfigAttributeList& MemberAttributes(ChannelType member);

// The annotations of a field of SdkConfigBuild or of an agent configuration, by member name.
const ConfigAttributeList& FieldAttributes(std::string_view fieldName);

// The first annotation of class A on the member; null when it has none.
template <class A, class E>
const A* GetMemberAttribute(E member) {
    for (const auto& attribute : MemberAttributes(member))
        if (const auto* found = dynamic_cast<const A*>(attribute.get())) return found;
    return nullptr;
}

template <class A>
const A* GetFieldAttribute(std::string_view fieldName) {
    for (const auto& attribute : FieldAttributes(fieldName))
        if (const auto* found = dynamic_cast<const A*>(attribute.get())) return found;
    return nullptr;
}

// The public-DNS service account that switching usePDns on adds to appParams. These are
// credentials: a deployment sets its own (nothing is built in), and nothing prints them.
struct PublicDnsAccountDefaults {
    std::string accountID;
    std::string accessKeySecret;
    std::string accessKeyId;

    static PublicDnsAccountDefaults Current();
    // Set before the editor's annotations are first read.
    static void Set(PublicDnsAccountDefaults defaults);
};

}  // namespace CoreKit::Config
