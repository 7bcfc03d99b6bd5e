/*
 * Answers which annotations belong to an enumeration member or a configuration field. Each
 * enumeration has its own table, a function-local static that is built on the first lookup and
 * only read afterwards, so the references handed out stay valid until static destruction.
 * MemberAttributes chooses the table by overload on the enumeration type, and Of returns the
 * member's list or an empty one. Fields does the same by field name, but it copies the public-DNS
 * account into its annotations while it is built, so PublicDnsAccountDefaults::Set has to run
 * before the first FieldAttributes call.
 */
#include "corekit/Sdk/Config/ConfigRequirements.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace CoreKit::Config {

namespace {

// Builds the annotation with braces and then moves or copies it into the shared object.
// make_shared itself initializes with parentheses, so the braces here are what let a class that
// takes a braced list accept any number of arguments.
template <class A, class... Args>
std::shared_ptr<const ConfigAttribute> Make(Args... args) {
    return std::make_shared<const A>(A{args...});
}

template <class... T>
std::shared_ptr<const ConfigAttribute> Android(T... agents) { return Make<RequireAndroidAttribute>(agents...); }
template <class... T>
std::shared_ptr<const ConfigAttribute> Sdks(T... sdks) { return Make<RequireStageSdkAttribute>(sdks...); }
// Call sites pass string literals. They become std::string here, so Make receives a pack of one
// single type whatever the number of keys.
template <class... T>
std::shared_ptr<const ConfigAttribute> Params(T... keys) { return Make<RequireSdkParamAttribute>(std::string(keys)...); }
template <class... T>
std::shared_ptr<const ConfigAttribute> Manifest(T... values) { return Make<ManifestValueAttribute>(std::string(values)...); }
template <class... T>
std::shared_ptr<const ConfigAttribute> Placeholders(T... values) {
    return Make<ManifestPlaceholdersAttribute>(std::string(values)...);
}

// An explicit rule whose one value is None, which is not the same as having no rule.
// EmptyAccountAgent carries this annotation, while SteamAccountAgent has no
// RequireAndroidAttribute, so GetMemberAttribute returns null for it.
std::shared_ptr<const ConfigAttribute> NoJavaAgent() { return Android(AndroidAgentType::None); }

// A lookup from enumeration member to annotation list, filled by chained On calls and then kept
// const. No entry is added after building, so references returned by Of are not disturbed.
template <class E>
class Table {
public:
    // Assigns rather than appends: a second On for the same member replaces its earlier list. All
    // annotations of a member therefore belong in one call.
    Table& On(E member, ConfigAttributeList attributes) {
        entries_[member] = std::move(attributes);
        return *this;
    }
    // Uses find because operator[] would insert an entry and cannot be called on a const map. A
    // member without a row gets a reference to one shared empty list, so callers can loop over the
    // result without a check.
    const ConfigAttributeList& Of(E member) const {
        static const ConfigAttributeList none;
        const auto it = entries_.find(member);
        return it == entries_.end() ? none : it->second;
    }

private:
    std::map<E, ConfigAttributeList> entries_;
};

const Table<StageAccountAgent>& AccountAgents() {
    using enum StageAccountAgent;
    // On returns an lvalue reference, so without std::move the whole map would be copied. The
    // temporary Table lives until the end of the full expression, which is long enough for the
    // move to finish.
    static const Table<StageAccountAgent> table = std::move(
        Table<StageAccountAgent>()
            .On(IOSAccountAgent, {NoJavaAgent(), Sdks(StageSdkType::IOSAccount)})
            .On(EmptyAccountAgent, {NoJavaAgent()})
            .On(GooglePlayAccountAgent, {NoJavaAgent(), Sdks(StageSdkType::GooglePlayGames), Manifest("gms_app_id"),
                                         Params("app_id", "web_client_id")})
            .On(TapTapAccountAgent, {Params("client_id"), Sdks(StageSdkType::TapTap)})
            .On(SteamAccountAgent, {Sdks(StageSdkType::SteamAccount)})
            .On(FaceBookAccountAgent, {NoJavaAgent(), Sdks(StageSdkType::FaceBookAgent)}));
    return table;
}

// GlobalAggregationAgent asks for the same Java agent as GooglePlayPayAgent. PingXXPayAgent and
// SteamPayAgent carry no Java-agent annotation, so nothing is stated about one for them.
const Table<StagePayAgent>& PayAgents() {
    using enum StagePayAgent;
    static const Table<StagePayAgent> table = std::move(
        Table<StagePayAgent>()
            .On(EmptyPayAgent, {NoJavaAgent()})
            .On(PayerMaxPayAgent, {NoJavaAgent()})
            .On(GooglePlayPayAgent, {Android(AndroidAgentType::GooglePlayPay)})
            .On(GlobalAggregationAgent, {Android(AndroidAgentType::GooglePlayPay)})
            .On(BiliBiliPayAgent, {Android(AndroidAgentType::BiliBiliPay)})
            .On(StageIAPAgent, {NoJavaAgent(), Sdks(StageSdkType::StageIAP)})
            .On(PingXXPayAgent, {Params("payway")})
            .On(SteamPayAgent, {Sdks(StageSdkType::SteamPay)}));
    return table;
}

// The order of annotations differs between rows, which does no harm because GetMemberAttribute
// searches by class. It returns the first match only, so several values of one kind go into one
// annotation: Sdks(S::TradPlusGooglePlay, S::UMP) is a single entry, and a second Sdks in that row
// would not be found by it.
const Table<StageAdAgent>& AdAgents() {
    using enum StageAdAgent;
    using S = StageSdkType;
    static const Table<StageAdAgent> table = std::move(
        Table<StageAdAgent>()
            .On(EmptyAdAgent, {NoJavaAgent()})
            .On(TradPlusIOSAdAgent, {NoJavaAgent(), Sdks(S::TradPlusIOS), Manifest("GADApplicationIdentifier"),
                                     Params("tradplus_appid", "gromore_appid")})
            .On(TradPlusGooglePlayAdAgent, {NoJavaAgent(), Placeholders("fb_appid"), Manifest("admob_appid", "applovin_sdk_key"),
                                            Params("tradplus_appid"), Sdks(S::TradPlusGooglePlay, S::UMP)})
            .On(TradPlusAndroidAdAgent, {Params("tradplus_appid"), NoJavaAgent(), Sdks(S::TradPlusAndroid)})
            .On(ToBidIOSAdAgent, {Params("tobid_appid"), NoJavaAgent(), Sdks(S::ToBidiOS)})
            .On(ToBidAndroidAdAgent, {Params("tobid_appid"), NoJavaAgent(), Sdks(S::ToBidAndroidCN)})
            .On(ToBidGooglePlayAdAgent, {Params("tobid_appid"), NoJavaAgent(), Sdks(S::ToBidAndroidGlobal, S::UMP),
                                         Manifest("admob_appid")})
            .On(ToBidIOSGlobalAdAgent, {Sdks(S::ToBidiOSGlobal, S::UMP), NoJavaAgent(), Manifest("GADApplicationIdentifier"),
                                        Params("tobid_appid")}));
    return table;
}

// Only these two members have rows; another member of the enumeration gets the empty list.
const Table<StageSpecialAgent>& SpecialAgents() {
    using enum StageSpecialAgent;
    static const Table<StageSpecialAgent> table = std::move(
        Table<StageSpecialAgent>()
            .On(EmptySpecialAgent, {NoJavaAgent()})
            .On(GooglePlaySpecialAgent, {Android(AndroidAgentType::GooglePlaySpecial)}));
    return table;
}

// Keyed by the Java agent itself, not by the stage agent that uses it. Key spelling belongs to
// each row and is not uniform: GourdAccount has "isLandScape" where HeZi4399Account has
// "isLandscape", and ByteDanceAccount has "app_id" where others have "appId". A key needed in two
// places is listed twice, as "qqpay_key" is under both Params and Manifest.
const Table<AndroidAgentType>& JavaAgents() {
    using enum AndroidAgentType;
    static const Table<AndroidAgentType> table = std::move(
        Table<AndroidAgentType>()
            .On(TapTapSpecial, {Params("appId", "clientId", "clientToken")})
            .On(PingXXPay, {Params("qqpay_key"), Manifest("qqpay_key")})
            .On(KuaiShouAccount, {Params("scheme", "appId", "appName"), Manifest("scheme")})
            .On(BiliBiliAccount, {Params("appId", "appKey", "serverId", "serverName", "merchantId", "scheme", "orderUrl")})
            .On(SamSungAccount, {Params("szApplyNo", "szPublishKey", "szMerchNo")})
            .On(GourdAccount, {Params("appId", "notifyUrl", "isLandScape")})
            .On(LianYun233Account, {Params("appKey")})
            .On(MoMoYuAccount,
                {Params("appId", "gameName", "loginMode", "privacyTime", "applogScheme", "payKey", "apmAid")})
            .On(XiaoMiAccount, {Params("miGameAppId", "miGameAppKey"), Manifest("miGameAppId", "miGameAppKey")})
            .On(HeZi4399Account, {Params("gameKey", "isLandscape")})
            .On(UCAccount, {Params("gameId", "isLandscape", "ucScheme"), Placeholders("ucScheme")})
            .On(ByteDanceAccount, {Params("app_id", "screen_orientation", "union_mode", "debug_mode", "osdk_type")})
            .On(Game7723Account, {Params("appId", "appKey")})
            .On(BaiDuAccount, {Params("appId", "appKey", "isLandscape")}));
    return table;
}

// Ties a channel to members of the agent enumerations. A row names only the kinds of agent it has
// a rule for: BiliBili holds one pay annotation, so asking it for RequireAccountAttribute gives
// null. One annotation can list several agents, as Google does with StageIAPAgent and
// GooglePlayPayAgent.
const Table<UniversalSdkType>& ChannelIdentities() {
    using enum UniversalSdkType;
    using J = AndroidAgentType;
    using P = StagePayAgent;
    using A = StageAccountAgent;
    static const Table<UniversalSdkType> table = std::move(
        Table<UniversalSdkType>()
            .On(HuLuXia, {Android(J::GourdAccount, J::GourdPay)})
            .On(Google, {Make<RequirePayAttribute>(P::StageIAPAgent, P::GooglePlayPayAgent),
                         Make<RequireAccountAttribute>(A::GooglePlayAccountAgent), Android(J::None, J::GooglePlayPay)})
            .On(Apple, {Make<RequireAccountAttribute>(A::IOSAccountAgent), NoJavaAgent(), Make<RequirePayAttribute>(P::StageIAPAgent)})
            .On(BiliBili, {Make<RequirePayAttribute>(P::BiliBiliPayAgent)})
            .On(ZedazEva, {Make<RequireAccountAttribute>(A::ZedazEvaAccountAgent), Make<RequirePayAttribute>(P::ZedazEvaPayAgent),
                           Make<RequireAdAttribute>(StageAdAgent::ZedazEvaAdAgent)})
            .On(Game4399, {Make<RequirePayAttribute>(P::Game4399PayAgent), Make<RequireAdAttribute>(StageAdAgent::Game4399AdAgent)})
            .On(LianYun233, {Android(J::LianYun233Account, J::LianYun233Pay, J::LianYun233Special)})
            .On(MoMoYu, {Android(J::MoMoYuAccount, J::MoMoYuPay, J::MoMoYuSpecial)})
            .On(KuaiShou, {Android(J::KuaiShouAccount, J::KuaiShouPay, J::KuaiShouSpecial)})
            .On(HuaWeiOVS, {Android(J::HuaWeiOVSAccount, J::HuaWeiOVSPay, J::HuaWeiOVSSpecial)})
            .On(Game7723, {Android(J::Game7723Account, J::Game7723Pay, J::Game7723Special),
                           Make<RequirePayAttribute>(P::Game7723PayAgent)})
            .On(BaiDu, {Android(J::BaiDuAccount, J::BaiDuPay, J::BaiDuSpecial), Make<RequirePayAttribute>(P::BaiDuPayAgent)})
            .On(XiaoMi, {Android(J::XiaoMiAccount, J::XiaoMiPay, J::XiaoMiSpecial, J::XiaoMiAd)})
            .On(HeZi4399, {Android(J::HeZi4399Account, J::HeZi4399Pay, J::HeZi4399Special, J::HeZi4399Ad)})
            .On(UC, {Android(J::UCAccount, J::UCPay, J::UCSpecial, J::UCAd), Make<RequirePayAttribute>(P::UCPayAgent)})
            .On(ByteDance, {Make<RequirePayAttribute>(P::ByteDancePayAgent), Android(J::ByteDanceAccount, J::ByteDancePay)})
            .On(FaceBook, {Make<RequireAccountAttribute>(A::FaceBookAccountAgent)})
            .On(Pingxx, {Make<RequirePayAttribute>(P::PingXXPayAgent)})
            .On(PayerMax, {Make<RequirePayAttribute>(P::PayerMaxPayAgent)}));
    return table;
}

// These rows ask for app parameters, so they call Make directly; the Params helper would build a
// RequireSdkParamAttribute instead.
const Table<StageSdkType>& StageSdks() {
    static const Table<StageSdkType> table = std::move(
        Table<StageSdkType>()
            .On(StageSdkType::NewPrivacy, {Make<RequireAppParamAttribute>(std::string("privacyUrl"))})
            .On(StageSdkType::FaceBookAgent,
                {Make<RequireAppParamAttribute>(std::string("fb_app_id"), std::string("fb_app_secret"))}));
    return table;
}

// Built from DefaultTags, which the run-time tag test reads, so the two cannot disagree.
const Table<ChannelType>& Channels() {
    static const Table<ChannelType> table = [] {
        Table<ChannelType> built;
        for (const auto& member : EnumMembers(ChannelType{})) {
            const std::vector<BaseChannelTag> tags = DefaultTags(member.value);
            // A channel without default tags gets no row, so a lookup of DefaultTagAttribute
            // answers null instead of an annotation with no values.
            if (tags.empty()) continue;
            // The number of tags is known only at run time and cannot be written as a braced list.
            // The object is therefore created empty and non-const, filled through values, and
            // becomes a pointer to const when it is stored in the row.
            auto attribute = std::make_shared<DefaultTagAttribute>(std::initializer_list<BaseChannelTag>{});
            attribute->values = tags;
            built.On(member.value, {std::move(attribute)});
        }
        return built;
    }();
    return table;
}

// The value is read and replaced only while the mutex is held, and always as a whole.
struct DnsDefaults {
    std::mutex mutex;
    PublicDnsAccountDefaults value;
};

// Allocated once and never deleted, so Current and Set still work when they are called during
// static destruction.
DnsDefaults& DnsDefaultsState() {
    static DnsDefaults* state = new DnsDefaults();
    return *state;
}

// The transparent comparator std::less<> lets find take a string_view without building a
// std::string for each lookup.
const std::map<std::string, ConfigAttributeList, std::less<>>& Fields() {
    static const std::map<std::string, ConfigAttributeList, std::less<>> fields = [] {
        // Current returns a copy made under its lock, so the three values come from the same Set
        // call. The copy is not refreshed: a later Set changes Current but not the annotation
        // built below.
        const PublicDnsAccountDefaults dns = PublicDnsAccountDefaults::Current();
        const auto texture = std::make_shared<const ResourceFieldAttribute>("Texture");
        std::map<std::string, ConfigAttributeList, std::less<>> built;
        // A flat list that alternates parameter name and value: "accountID" is followed by its
        // value, then "accessKeySecret" by its own, and so on. Additions have to keep the pairs
        // together.
        built["usePDns"] = {std::make_shared<const ToggleDefaultAppParamAttribute>(std::vector<std::string>{
            "accountID", dns.accountID, "accessKeySecret", dns.accessKeySecret, "accessKeyId", dns.accessKeyId})};
        // The five icon fields share one annotation object, which is possible because it is const.
        // Lookup is exact and case-sensitive, so these texts must equal the names that callers
        // pass.
        for (const char* icon : {"legacyIcon", "roundIcon", "adptiveForeground", "adptiveBackground", "cornerSign"})
            built[icon] = {texture};
        built["tags"] = {std::make_shared<const ChannelTagsGUIAttribute>()};
        built["appParams"] = {std::make_shared<const AppParamAttribute>()};
        built["sdkParams"] = {std::make_shared<const SdkParamAttribute>()};
        built["stageSdks"] = {std::make_shared<const StageSdkInfosGUIAttribute>()};
        built["activated"] = {std::make_shared<const ActivateAttribute>()};
        return built;
    }();
    return fields;
}

}  // namespace

// The argument's enumeration type selects the overload, and this is how the GetMemberAttribute
// template reaches the right table. A further annotated enumeration needs a table and an overload
// of its own.
const ConfigAttributeList& MemberAttributes(StageAccountAgent member) { return AccountAgents().Of(member); }
const ConfigAttributeList& MemberAttributes(StagePayAgent member) { return PayAgents().Of(member); }
const ConfigAttributeList& MemberAttributes(StageAdAgent member) { return AdAgents().Of(member); }
const ConfigAttributeList& MemberAttributes(StageSpecialAgent member) { return SpecialAgents().Of(member); }
const ConfigAttributeList& MemberAttributes(AndroidAgentType member) { return JavaAgents().Of(member); }
const ConfigAttributeList& MemberAttributes(UniversalSdkType member) { return ChannelIdentities().Of(member); }
const ConfigAttributeList& MemberAttributes(StageSdkType member) { return StageSdks().Of(member); }
const ConfigAttributeList& MemberAttributes(ChannelType member) { return Channels().Of(member); }

// An unknown name and a field without annotations give the same empty list, so a misspelled name
// shows up only as missing annotations.
const ConfigAttributeList& FieldAttributes(std::string_view fieldName) {
    static const ConfigAttributeList none;
    const auto& fields = Fields();
    const auto it = fields.find(fieldName);
    return it == fields.end() ? none : it->second;
}

// The returned copy is made before the lock is released, so a concurrent Set cannot mix old and
// new values in it.
PublicDnsAccountDefaults PublicDnsAccountDefaults::Current() {
    DnsDefaults& state = DnsDefaultsState();
    std::lock_guard lock(state.mutex);
    return state.value;
}

// Replaces all three values together, including with empty strings. There is no merge with what
// was set before.
void PublicDnsAccountDefaults::Set(PublicDnsAccountDefaults defaults) {
    DnsDefaults& state = DnsDefaultsState();
    std::lock_guard lock(state.mutex);
    state.value = std::move(defaults);
}

}  // namespace CoreKit::Config
