// Registers the configuration records under their full names, so "$type" members and look-ups
// by name find them.

#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/ProjectConfig.h"
#include "corekit/Sdk/Config/StageStates.h"
#include "corekit/Sdk/Config/iOSConfigData.h"
#include "corekit/Sdk/Util/Type.h"
#include "json/Json.h"

namespace CoreKit::Config {

namespace {

// Each Add ties a C++ type to a text name, with a further template argument naming its base.
// IGrantType, IPayType, IPasswordAuthSdkConfigProfiles and AgentConfig are added without the Json
// call that the other types get. The bool result exists so that a namespace-scope constant can run
// the function.
bool RegisterConfigTypes() {
    Util::CodeModule& m = Util::TypeRegistry::Instance().SystemModule();
    m.Add<IGrantType>("CoreKit.Config.IGrantType");
    // Bases are added ahead of the types that name them, here and in the groups below.
    m.Add<PasswordAuthGrantType, IGrantType>("CoreKit.Config.PasswordAuthGrantType").Json();
    m.Add<NativeAuthGrantType, IGrantType>("CoreKit.Config.NativeAuthGrantType").Json();
    m.Add<AllowRegister>("CoreKit.Config.AllowRegister").Json();
    m.Add<IPayType>("CoreKit.Config.IPayType");
    m.Add<NativePaymentType, IPayType>("CoreKit.Config.NativePaymentType").Json();
    m.Add<IPasswordAuthSdkConfigProfiles>("CoreKit.Config.IPasswordAuthSdkConfigProfiles");
    // The text is separate from the C++ name: renaming the struct leaves it alone, while changing
    // the text stops data that carries the old name from resolving.
    m.Add<Profiles, IPasswordAuthSdkConfigProfiles>("CoreKit.Config.Profiles").Json();
    m.Add<ProfileField>("CoreKit.Config.ProfileField").Json();
    m.Add<AdditionalRules>("CoreKit.Config.AdditionalRules").Json();
    m.Add<RealNameChannelConfig>("CoreKit.Config.RealNameChannelConfig").Json();
    m.Add<RealNameRelationConfig>("CoreKit.Config.RealNameRelationConfig").Json();
    m.Add<AntiAddictionChannelConfig>("CoreKit.Config.AntiAddictionChannelConfig").Json();
    m.Add<AntiAddictionRelationConfig>("CoreKit.Config.AntiAddictionRelationConfig").Json();
    m.Add<SubDistroInfo>("CoreKit.Config.SubDistroInfo").Json();
    m.Add<DistroInfo>("CoreKit.Config.DistroInfo").Json();
    m.Add<GameConfig>("CoreKit.Config.GameConfig").Json();
    m.Add<GameConfigsFromRemote>("CoreKit.Config.GameConfigsFromRemote").Json();
    m.Add<SdkConfig>("CoreKit.Config.SdkConfig").Json();
    m.Add<SdkConfigBuild, SdkConfig>("CoreKit.Config.SdkConfigBuild").Json();
    m.Add<AgentConfig>("CoreKit.Config.AgentConfig");
    m.Add<AccountAgentConfig, AgentConfig>("CoreKit.Config.AccountAgentConfig").Json();
    m.Add<PayAgentConfig, AgentConfig>("CoreKit.Config.PayAgentConfig").Json();
    m.Add<AdAgentConfig, AgentConfig>("CoreKit.Config.AdAgentConfig").Json();
    m.Add<SpecialAgentConfig, AgentConfig>("CoreKit.Config.SpecialAgentConfig").Json();
    m.Add<AdConfig>("CoreKit.Config.AdConfig").Json();
    m.Add<AndroidAgentInfo>("CoreKit.Config.AndroidAgentInfo").Json();
    m.Add<StageSdkInfo>("CoreKit.Config.StageSdkInfo").Json();
    m.Add<ProjectConfig>("CoreKit.Config.ProjectConfig").Json();
    m.Add<StageStates>("CoreKit.Config.StageStates").Json();
    m.Add<iOSConfigData>("CoreKit.Config.iOSConfigData").Json();
    return true;
}

// Initializing this constant performs the registration during static initialization. The order
// against other source files is unspecified, so look-ups by name belong after that phase. From a
// static library, the linker takes in this object only if told to or if something refers to a
// symbol in it.
[[maybe_unused]] const bool kRegistered = RegisterConfigTypes();

}  // namespace

}  // namespace CoreKit::Config
