#pragma once

#include <string>

#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"

namespace CoreKit::Agent {

// Operations on the app's current activity (the hub's stageActivity), not on a linked agent.
class BaseNativeAgent : public SdkAgent {
public:
    virtual void recvOnCreate(const std::string& extra);
    // Writes "0" to the persistent-data folder's "order_restore_times".
    virtual void onStartGame(const std::string& extra);
    virtual void showExitDialog(const std::string& extra);
    // Quits the application.
    virtual void recvConfirmExit(const std::string& extra);
    virtual void toast(const std::string& message);
    // The screenshot helper's static "Init"; its class handle is released also when Java fails.
    virtual void InitScreenShotUtil(bool needRequestPermission);

    // The static "getAndroidID"() of the activity's class.
    std::string getAndroidID();
    std::string getDeviceId();
    void recvScreenShotNoPermission(const std::string& extra);
    void recvDetectScreenShot(const std::string& path);
    void recvMediaChange(const std::string& urlStr);

protected:
    const engine::MessageTable* GetMessageTable() const override;
};

}  // namespace CoreKit::Agent
