#pragma once

// Ad agents of the 4399 and ZedazEva channels.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>

#include "corekit/Sdk/Agent/AndroidAgent/AndroidAdAgent.h"
#include "corekit/Sdk/Config/AgentConfig.h"

namespace CoreKit::Agent {

// Passes ad calls to Java with the configured ad's id and type name; loads are never throttled.
class Game4399AdAgent : public UnthrottledAdAgent {};

// The ZedazEva SDK's sub-channels, by the channel id it reports.
enum class ChannelInfo : std::int32_t {
    ZedazEva = 2, OPPO = 11, VIVO = 12, HuaWei = 13, uc_dj = 14, xiaomi = 16, _360 = 17, Baidu = 18, MeiZu = 19,
    Lenovo = 20, CoolPad = 21, JinLi = 22, yyb_dj = 23, hezi4399 = 26, Nubia = 29, biligame = 30, HuaWeiTv = 31,
    mumuSimulator = 32, wdj_dj = 33, douyu = 34, huawei_car = 36, huawei_bmw_car = 37, honor = 52,
};
// The members in ascending order of their numbers.
const std::array<std::pair<ChannelInfo, const char*>, 23>& ChannelInfoMembers();

// The ZedazEva SDK serves one sub-channel; its ads are configured as "<name>_<channel name>".
class ZedazEvaAdAgent : public UnthrottledAdAgent {
public:
    // Found once by GetChannelName; empty until then.
    std::string ChannelName;

    // Java "callGetChannelId"() as text.
    std::string callGetChannelId();
    // The ChannelInfo member name of the SDK's channel id; empty (an error logged for an id that
    // is no number) when none matches, so the next call asks again.
    std::string GetChannelName();

    void callSetAdPersonalized(const std::string& type) override;
    void callEntryAdScenario(const std::string& adName) override;
    void callLoadAd(const AdName& adName) override;
    void callShowAd(const std::string& adName, AdAction onAdComplete, AdAction onAdFail, AdAction onAdClose) override;
    bool callIsAdReady(const std::string& adName) override;

protected:
    std::string AdListJson() override;

private:
    std::string Suffixed(const std::string& adName) { return adName + "_" + GetChannelName(); }
};

}  // namespace CoreKit::Agent
