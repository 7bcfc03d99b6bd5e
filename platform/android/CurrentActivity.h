#pragma once

#include <memory>
#include <string_view>

#include "android/FakeClass.h"

namespace android {

// The engine's Java player class, whose static "currentActivity" is the app's current activity.
inline constexpr std::string_view kPlayerClassName = "com.enginehost.player.EnginePlayer";
inline constexpr std::string_view kCurrentActivityField = "currentActivity";

// Declares the player class when it is missing and sets its "currentActivity" (null clears it).
void SetCurrentActivity(std::shared_ptr<FakeObject> activity);

}  // namespace android
