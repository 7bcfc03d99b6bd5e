/*
 * Adapts the ad operations to the sub-channel the app runs in. Java supplies a numeric channel id,
 * GetChannelName turns it into a member name, and the ad names are passed through Suffixed before
 * the parent agent handles them. AdListJson uses the same channel name to pick the configured ads.
 */
#include "corekit/Sdk/Agent/CustomAgent/ChannelAdAgents.h"

#include <vector>

#include "corekit/Sdk/Agent/CustomAgent/ChannelAgentSupport.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Debug.h"
#include "text/Utf16.h"

namespace CoreKit::Agent {

// The size is part of the type, so a new channel means raising 23 as well as adding a pair. The
// texts serve as ad name suffixes and must match the configuration's spelling exactly.
const std::array<std::pair<ChannelInfo, const char*>, 23>& ChannelInfoMembers() {
    using enum ChannelInfo;
    static const std::array<std::pair<ChannelInfo, const char*>, 23> members{{
        {ZedazEva, "ZedazEva"}, {OPPO, "OPPO"}, {VIVO, "VIVO"}, {HuaWei, "HuaWei"}, {uc_dj, "uc_dj"},
        {xiaomi, "xiaomi"}, {_360, "_360"}, {Baidu, "Baidu"}, {MeiZu, "MeiZu"}, {Lenovo, "Lenovo"},
        {CoolPad, "CoolPad"}, {JinLi, "JinLi"}, {yyb_dj, "yyb_dj"}, {hezi4399, "hezi4399"}, {Nubia, "Nubia"},
        {biligame, "biligame"}, {HuaWeiTv, "HuaWeiTv"}, {mumuSimulator, "mumuSimulator"}, {wdj_dj, "wdj_dj"},
        {douyu, "douyu"}, {huawei_car, "huawei_car"}, {huawei_bmw_car, "huawei_bmw_car"}, {honor, "honor"},
    }};
    return members;
}

std::string ZedazEvaAdAgent::callGetChannelId() { return Call<std::string>("callGetChannelId"); }

std::string ZedazEvaAdAgent::GetChannelName() {
    // Filled only after a match, so an unreadable or unknown id makes the next call ask Java
    // again.
    if (!ChannelName.empty()) return ChannelName;
    // The SDK's answer does not change while the search runs: asked once.
    const std::string answer = callGetChannelId();
    const auto id = ParseInt32(answer);
    if (!id) {
        engine::Debug::LogError("ZedazEva channel id is not a number: " + platform::QuotedInput(answer));
        return {};
    }
    for (const auto& [member, name] : ChannelInfoMembers())
        if (static_cast<std::int32_t>(member) == *id) return ChannelName = name;
    // A number without a member gives an empty name, and unlike unreadable text it is not logged.
    return {};
}

void ZedazEvaAdAgent::callSetAdPersonalized(const std::string& type) {
    // The text is converted so that Java receives an int: "1" is sent as 1. Other text is logged
    // and nothing is sent.
    const auto value = ParseInt32(type);
    if (!value) {
        engine::Debug::LogError("callSetAdPersonalized: not a number: " + platform::QuotedInput(type));
        return;
    }
    Call("callSetAdPersonalized", *value);
}

void ZedazEvaAdAgent::callEntryAdScenario(const std::string& adName) { UnthrottledAdAgent::callEntryAdScenario(Suffixed(adName)); }

void ZedazEvaAdAgent::callLoadAd(const AdName& adName) {
    // A missing name is treated as empty text and still goes through Suffixed.
    UnthrottledAdAgent::callLoadAd(Suffixed(adName.value_or("")));
}

void ZedazEvaAdAgent::callShowAd(const std::string& adName, AdAction onAdComplete, AdAction onAdFail, AdAction onAdClose) {
    UnthrottledAdAgent::callShowAd(Suffixed(adName), std::move(onAdComplete), std::move(onAdFail), std::move(onAdClose));
}

bool ZedazEvaAdAgent::callIsAdReady(const std::string& adName) { return UnthrottledAdAgent::callIsAdReady(Suffixed(adName)); }

std::string ZedazEvaAdAgent::AdListJson() {
    const auto config = adAgentConfig();
    std::vector<Config::AdConfig> ads;
    // For the channel uc_dj the suffix is "_uc_dj": an ad named "reward_uc_dj" is kept and
    // "reward_wdj_dj" is left out. Ads without a name are skipped, and without a configuration the
    // list stays empty.
    const std::string suffix = "_" + GetChannelName();
    if (config)
        for (const auto& ad : config->ads)
            if (ad.adName && ad.adName->ends_with(suffix)) ads.push_back(ad);
    return Util::JsonUtil::ToJson(ads);
}

}  // namespace CoreKit::Agent
