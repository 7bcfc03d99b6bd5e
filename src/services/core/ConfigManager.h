#pragma once

// Loads a distribution configuration (GameConfig) from a packaged text resource; an entry point
// for the game's code.

#include <memory>
#include <string_view>

#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/GrantTypes.h"

namespace Tandelle::Services::Core {

class ConfigManager {
public:
    // "type" "Password" reads as PasswordAuthGrantType, every other grant as NativeAuthGrantType.
    using GrantTypeConverter = CoreKit::Config::GrantTypeConverter;

    // The JSON resource at `src` as a GameConfig; "$type" members may name registered
    // configuration types only. Null, after logging the error, on any failure. The text itself
    // is never logged: it can hold service secrets.
    static std::shared_ptr<CoreKit::Config::GameConfig> From(std::string_view src);
};

}  // namespace Tandelle::Services::Core
