#include "android/CurrentActivity.h"

#include "android/JavaRegistry.h"

namespace android {

void SetCurrentActivity(std::shared_ptr<FakeObject> activity) {
    auto& registry = JavaRegistry::Instance();
    auto player = registry.Find(kPlayerClassName);
    if (!player) player = registry.Define(std::string(kPlayerClassName));
    // Declaring again keeps the field's reference type and replaces its value.
    player->AddStaticField(std::string(kCurrentActivityField), JavaValue(std::move(activity)));
}

}  // namespace android
