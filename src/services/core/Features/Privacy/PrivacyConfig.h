#pragma once

// The packaged data asset "PrivacyConfig".

#include <memory>
#include <string>

namespace Tandelle::Privacy {

struct PrivacyConfig {
    std::string PrivacyDistroId;
    std::string PrivacyGateWay;
    std::string GameId;

    // Null when the app packages none.
    static std::shared_ptr<PrivacyConfig> GetConfig();
};

}  // namespace Tandelle::Privacy
