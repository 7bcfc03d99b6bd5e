/*
 * Asks the resource loader for the packaged asset on each call and keeps no copy.
 */
#include "services/core/Features/Privacy/PrivacyConfig.h"

#include "engine/Resources.h"

namespace Tandelle::Privacy {

std::shared_ptr<PrivacyConfig> PrivacyConfig::GetConfig() { return engine::Resources::LoadAsset<PrivacyConfig>("PrivacyConfig"); }

}  // namespace Tandelle::Privacy
