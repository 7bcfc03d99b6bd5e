/*
 * Polls the device orientation every frame and rescales the object when it changes. Awake records
 * the orientation, Start picks the first scale from that record, and Update compares against it,
 * so handler and rescale run once per change.
 */
#include "corekit/Utils/ScreenAdapt/ScreenAdaptComponent.h"

#include <exception>

#include "engine/Debug.h"
#include "engine/Transform.h"

namespace CoreKit::Util {

ScreenAdaptComponent::ScreenAdaptComponent(const ScreenAdaptComponent& other)
    : engine::Component(other),
      scaleOfLandScape(other.scaleOfLandScape),
      scaleOfPortrait(other.scaleOfPortrait),
      currentLocalScale(other.currentLocalScale),
      mCurrentScreenOrientation(other.mCurrentScreenOrientation) {}

std::unique_ptr<engine::Component> ScreenAdaptComponent::CloneComponent() const {
    return std::unique_ptr<engine::Component>(new ScreenAdaptComponent(*this));
}

void ScreenAdaptComponent::Awake() { mCurrentScreenOrientation = engine::Screen::orientation(); }

// At start only landscape left picks the landscape scale; on a change only portrait picks the
// portrait one (so landscape right starts portrait-scaled).
void ScreenAdaptComponent::Start() {
    currentLocalScale =
        mCurrentScreenOrientation == engine::ScreenOrientation::LandscapeLeft ? scaleOfLandScape : scaleOfPortrait;
    transform().SetLocalScale(currentLocalScale);
}

void ScreenAdaptComponent::Update() {
    const auto orientation = engine::Screen::orientation();
    if (orientation == mCurrentScreenOrientation) return;
    // Stored before the handler runs, so the handler reads the new orientation from
    // ScreenOrientation(), and one that throws is not called again next frame. currentLocalScale
    // still holds the previous scale at that point.
    mCurrentScreenOrientation = orientation;
    if (onOrientationChange) {
        // Caught here so that a throwing handler cannot keep the new scale from being applied.
        try {
            onOrientationChange(orientation);
        } catch (...) {
            engine::Debug::LogException(std::current_exception());
        }
    }
    currentLocalScale =
        mCurrentScreenOrientation == engine::ScreenOrientation::Portrait ? scaleOfPortrait : scaleOfLandScape;
    transform().SetLocalScale(currentLocalScale);
}

}  // namespace CoreKit::Util
