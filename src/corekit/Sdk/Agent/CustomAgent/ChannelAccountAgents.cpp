/*
 * Turns one login text into user data: the parent agent handles it first, then the same text is
 * parsed as JSON and its ids are copied into this agent and the hub's userInfo. Two further
 * channel agents pass a single operation on to Java.
 */
#include "corekit/Sdk/Agent/CustomAgent/ChannelAccountAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelSpecialAgents.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Agent/CustomAgent/JsonText.h"
#include "engine/Debug.h"

namespace CoreKit::Agent {

namespace {

// The ZedazEva sub-channel whose login detail travels in the user info's extra.
constexpr const char* kYybChannelId = "23";

}  // namespace

void ZedazEvaAccountAgent::recvLogin(const std::string& arg) {
    AndroidAccountAgent::recvLogin(arg);
    platform::JsonValue login;
    try {
        login = platform::ParseJsonDocument(arg);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("ZedazEva recvLogin: ") + e.what());
        return;
    }
    auto hub = Hub();
    hub->Callback().ShowUmpPrivacyForm();
    // A missing or empty id is reported with the raw text, but the rest of the login is still
    // processed.
    userId = MemberText(login, "UserId");
    if (!userId || userId->empty()) hub->Callback().OnSdkAccountIsNull(arg);
    channelUserId = MemberText(login, "ChannelUid");
    loginExtra = MemberText(login, "SdkLoginDetail");
    channelId = MemberText(login, "ChannelId");
    // A missing channelId compares unequal, so the extra is left untouched then, as for any id
    // other than "23".
    if (channelId == kYybChannelId) {
        hub->userInfo.SetExtra(loginExtra);
        engine::Debug::Log("setExtra" + loginExtra.value_or(""));
    }
    // The channel's own uid becomes the user id, and UserId the third-party id.
    hub->userInfo.SetUserId(channelUserId);
    hub->userInfo.SetThirdPartyUserId(userId);
    engine::Debug::Log("UserInfo = " + hub->userInfo.ToString());
}

void Game4399SpecialAgent::callCheckUpdate() { Call("callCheckUpdate"); }

void GooglePlaySpecialAgent::callReview() { Call("callReview"); }

}  // namespace CoreKit::Agent
