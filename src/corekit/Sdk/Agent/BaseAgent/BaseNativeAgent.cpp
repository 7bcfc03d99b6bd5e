/*
 * Links game code with the activity held by the hub. Outgoing operations such as toast become Java
 * calls on stageActivity(), while incoming recv messages are passed with their text to the hub's
 * callback object or act on the engine directly. Java reaches those handlers by name, through the
 * table built at the end and the parent table behind it. No state is kept here.
 */
#include "corekit/Sdk/Agent/BaseAgent/BaseNativeAgent.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Application.h"

namespace CoreKit::Agent {

namespace {
constexpr const char* kScreenShotUtilClass = "com.tandellesdk.sdkbridge.util.ScreenShotUtil";
}

// Listed in the message table although it does nothing, so the message finds a handler instead of
// being logged as an unknown method.
void BaseNativeAgent::recvOnCreate(const std::string&) {}

void BaseNativeAgent::onStartGame(const std::string&) {
    Util::JsonUtil::SaveJson(0, engine::Application::persistentDataPath() + "/order_restore_times");
}

void BaseNativeAgent::showExitDialog(const std::string& extra) { Hub()->stageActivity().Call("showExitDialog", extra); }

void BaseNativeAgent::recvConfirmExit(const std::string&) { engine::Application::Quit(); }

void BaseNativeAgent::toast(const std::string& message) { Hub()->stageActivity().Call("toast", message); }

void BaseNativeAgent::InitScreenShotUtil(bool needRequestPermission) {
    // The handle releases its class reference when it goes, whether or not Java throws.
    const android::JavaClass screenShotUtil = android::JavaClass::Get(kScreenShotUtilClass);
    screenShotUtil.CallStatic("Init", needRequestPermission);
}

std::string BaseNativeAgent::getAndroidID() { return Hub()->stageActivity().CallStatic<std::string>("getAndroidID"); }

// Answers empty text without calling Java, unlike getAndroidID. It is not virtual, so a caller
// holding a BaseNativeAgent gets this answer whatever the concrete class.
std::string BaseNativeAgent::getDeviceId() { return {}; }

void BaseNativeAgent::recvScreenShotNoPermission(const std::string& extra) { Hub()->Callback().OnScreenShotNoPermission(extra); }
void BaseNativeAgent::recvDetectScreenShot(const std::string& path) { Hub()->Callback().OnDetectScreenShot(path); }
void BaseNativeAgent::recvMediaChange(const std::string& urlStr) { Hub()->Callback().OnMediaChange(urlStr); }

const engine::MessageTable* BaseNativeAgent::GetMessageTable() const {
    using N = BaseNativeAgent;
    // Built once, on first use, and chained to SdkAgent's table so that recvSdkInitSuccess stays
    // reachable. Lookup goes by the text, so renaming a handler in C++ must leave its string
    // unchanged.
    static const auto table = engine::MessageTable::Of<N>({{"recvOnCreate", &N::recvOnCreate},
                                                           {"recvConfirmExit", &N::recvConfirmExit},
                                                           {"recvScreenShotNoPermission", &N::recvScreenShotNoPermission},
                                                           {"recvDetectScreenShot", &N::recvDetectScreenShot},
                                                           {"recvMediaChange", &N::recvMediaChange}},
                                                          SdkAgent::GetMessageTable());
    return &table;
}

}  // namespace CoreKit::Agent
