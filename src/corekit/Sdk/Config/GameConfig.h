#pragma once

// What a build knows about its distribution: the content of "distroConfig.bytes".

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Config/DistroInfo.h"
#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "json/JsonFields.h"

namespace CoreKit::Config {

struct GameConfig {
    std::optional<std::string> Id;
    std::optional<std::string> Name;
    std::string Version;
    DistroInfo Distro;

    // The channel identity of the first grant type (Unknown for an empty list). Throws
    // std::invalid_argument when the distribution has no grant list at all.
    UniversalSdkType GetDefaultGrantTypeKey() const;
    // Every grant type's channel identity in list order; nothing when there is no list.
    std::optional<std::vector<UniversalSdkType>> GetAllGrantTypeKey() const;
    // As GetDefaultGrantTypeKey, for the pay types.
    UniversalSdkType GetDefaultPayTypeKey() const;

    static UniversalSdkType GetSdkTypeFromGrantType(const IGrantType* grantType);
    static UniversalSdkType GetSdkTypeFromPayType(const IPayType* payType);

    // Trims white space around Id, Name and Version.
    void Trim();

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("id", &GameConfig::Id), JsonMember("name", &GameConfig::Name),
                          JsonMember("version", &GameConfig::Version), JsonMember("distro", &GameConfig::Distro)};
    }
};

// A remote list of configurations.
struct GameConfigsFromRemote {
    std::optional<std::string> Id;
    std::optional<std::string> Name;
    std::optional<std::string> Version;
    std::optional<std::vector<DistroInfo>> Distros;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using G = GameConfigsFromRemote;
        return std::tuple{JsonMember("id", &G::Id), JsonMember("name", &G::Name), JsonMember("version", &G::Version),
                          JsonMember("distros", &G::Distros)};
    }
};

}  // namespace CoreKit::Config
