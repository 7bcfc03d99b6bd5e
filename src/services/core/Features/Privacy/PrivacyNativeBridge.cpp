/*
 * Fetches the privacy document from the Java activity and asks that activity to show its own
 * window. Awake registers the component, so Instance is empty before it runs and again after the
 * registered one is destroyed. The activity is looked up at the first call and then kept until
 * OnDestroy disposes of it.
 */
#include "services/core/Features/Privacy/PrivacyNativeBridge.h"

#include <exception>

#include "android/CurrentActivity.h"
#include "engine/Debug.h"

namespace Tandelle::Privacy {
namespace {

engine::Ref<PrivacyNativeBridge>& Stored() {
    static engine::Ref<PrivacyNativeBridge> bridge;
    return bridge;
}

}  // namespace

engine::Ref<PrivacyNativeBridge> PrivacyNativeBridge::Instance() { return Stored(); }

void PrivacyNativeBridge::Awake() { Stored() = engine::Ref<PrivacyNativeBridge>(this); }

void PrivacyNativeBridge::OnDestroy() {
    _stageActivity.Dispose();
    // Another component may have registered since; its entry must stay.
    if (Stored().get() == this) Stored() = {};
}

const android::JavaObject& PrivacyNativeBridge::stageActivity() {
    if (_stageActivity.IsNull())
        _stageActivity = android::JavaClass::Get(android::kPlayerClassName)
                             .GetStatic<android::JavaObject>(android::kCurrentActivityField);
    return _stageActivity;
}

std::string PrivacyNativeBridge::GetPrivacyJson() {
    try {
        // The lookup of the activity is inside the try as well; a null text becomes "".
        return stageActivity().Call<std::optional<std::string>>("callGetProtocolsJson").value_or(std::string());
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("[中台] callGetProtocolsJson 调用失败:") + e.what());
    } catch (...) {
        engine::Debug::LogError("[中台] callGetProtocolsJson 调用失败");
    }
    return {};
}

void PrivacyNativeBridge::ShowAndroidPrivacyWindow() { stageActivity().Call("callShowPrivacy"); }

}  // namespace Tandelle::Privacy
