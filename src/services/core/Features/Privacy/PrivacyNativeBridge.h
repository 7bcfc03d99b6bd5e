#pragma once

// The privacy module's calls into the app's Java layer, through the current activity. Main thread.

#include <string>

#include "android/JavaObject.h"
#include "engine/Component.h"

namespace Tandelle::Privacy {

class PrivacyNativeBridge : public engine::Component {
public:
    static engine::Ref<PrivacyNativeBridge> Instance();

    // "callGetProtocolsJson"; any failure is logged and gives "".
    std::string GetPrivacyJson();
    // "callShowPrivacy"; a failure reaches the caller.
    void ShowAndroidPrivacyWindow();
    std::string GetLocaleIdentifier() { return {}; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    const android::JavaObject& stageActivity();
    android::JavaObject _stageActivity;
};

}  // namespace Tandelle::Privacy
