/*
 * Checks the SDK's configuration layer in both directions: JSON text into typed records, and
 * records back into text and encrypted files. The plain TEST cases parse literals or the shared
 * fixture document in memory and pin the type mappings, defaults, wire form and trimming. The
 * Config cases go through real files: BuildTool::ConfigWriter saves one into the temporary
 * streaming folder, and SdkConfigManager or ProjectConfig reads it back. Those two hold what they
 * loaded for the life of the process, so the fixture makes them forget it around each test. The
 * product store is one object per process as well, which is why installing a different one is
 * tested in a child process.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CoreKitTestSupport.h"
#include "buildtool/ConfigWriter.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/SdkChannel.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "corekit/Sdk/Config/StageStates.h"
#include "corekit/Sdk/Config/StoreManagerIAP.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "crypto/Base64.h"
#include "engine/Debug.h"
#include "task/MainThreadDispatcher.h"

using namespace CoreKit::Config;
using CoreKit::Util::JsonUtil;
using corekit_test::TestFolders;

namespace {

// ReadAll gives an empty string for a file it cannot open, so a wrong COREKIT_FIXTURES path shows
// up as failures in the tests that use the text, not here.
std::string FixtureJson() { return corekit_test::ReadAll(std::string(COREKIT_FIXTURES) + "/distroConfig.json"); }

// Parses as the SDK itself does, through JsonUtil, so the converters and the matching of member
// names are under test too.
GameConfig Parse(const std::string& json) { return JsonUtil::ParseJson<GameConfig>(json); }

// Wraps one grant object in the smallest document that holds it. With a single entry in the list,
// the default key is the key of that entry. The argument is pasted in as text and so must be a
// complete JSON object.
UniversalSdkType GrantKey(const std::string& grantJson) {
    return Parse(R"({"distro": {"grantTypes": [)" + grantJson + "]}}").GetDefaultGrantTypeKey();
}

// Takes just the type's text, unlike GrantKey, because no pay case here depends on a second
// member. The text is not escaped, so it must hold no quotes or backslashes.
UniversalSdkType PayKey(const std::string& type) {
    return Parse(R"({"distro": {"payTypes": [{"type": ")" + type + R"("}]}})").GetDefaultPayTypeKey();
}

// For tests that read or write configuration files. It starts and ends with nothing held and no
// file on disk, so the order of the tests does not matter.
class Config : public ::testing::Test {
protected:
    // Forget runs here as well as in TearDown because a test outside this fixture may have left a
    // configuration held.
    void SetUp() override {
        corekit_test::ApplyFolders();
        Forget();
    }
    // Other test files expect no packaged configuration.
    void TearDown() override { Forget(); }
    // Both halves are needed: the resets drop the objects in memory, and removing the files keeps
    // the next access from loading them again. Removing a file that does not exist is not an error
    // for std::filesystem::remove, so tests that wrote nothing pass through here too.
    static void Forget() {
        SdkConfigManager::ResetForTests();
        ProjectConfig::ResetForTests();
        for (const char* name : {"/distroConfig.bytes", "/project.bytes"})
            std::filesystem::remove(TestFolders().streaming + name);
    }
    // Built with the fixture, before SetUp runs, so the exact counts in the tests also cover what
    // SetUp logs.
    engine::LogCapture log;
};

}  // namespace

// Password is the one type whose result depends on a second member: allowLogin 0 and 2 give Email,
// 1 gives Phone, and 7, outside the known values, gives Unknown. The other rows fix the string
// rules: names are case-sensitive, so "guest" is Unknown, while digits are read as a LoginType
// number, so "11" gives Guest. A missing or unknown type is Unknown, not an error.
TEST(GrantTypeMapping, EveryLoginTypeMapsAsTheTableSays) {
    const std::pair<const char*, UniversalSdkType> cases[] = {
        {R"({"type": "Password", "allowLogin": 0})", UniversalSdkType::Email},
        {R"({"type": "Password", "allowLogin": 1})", UniversalSdkType::Phone},
        {R"({"type": "Password", "allowLogin": 2})", UniversalSdkType::Email},
        {R"({"type": "Password", "allowLogin": 7})", UniversalSdkType::Unknown},
        {R"({"type": "AccountName"})", UniversalSdkType::AccountName},
        {R"({"type": "Carrier"})", UniversalSdkType::Carrier},
        {R"({"type": "Sms"})", UniversalSdkType::Unknown},
        {R"({"type": "HuLuXia"})", UniversalSdkType::HuLuXia},
        {R"({"type": "7"})", UniversalSdkType::Unknown},
        {R"({"type": "Google"})", UniversalSdkType::Google},
        {R"({"type": "AppleGameCenter"})", UniversalSdkType::Unknown},
        {R"({"type": "Steam"})", UniversalSdkType::Steam},
        {R"({"type": "Guest"})", UniversalSdkType::Guest},
        {R"({"type": "11"})", UniversalSdkType::Guest},
        {R"({"type": "guest"})", UniversalSdkType::Unknown},
        {R"({"type": "TapTap"})", UniversalSdkType::TapTap},
        {R"({"type": "BaiDu"})", UniversalSdkType::BaiDu},
        {R"({"type": "FaceBook"})", UniversalSdkType::FaceBook},
        {R"({"type": "HuaWeiOVS"})", UniversalSdkType::HuaWeiOVS},
        {R"({"type": "30"})", UniversalSdkType::Unknown},
        {R"({"type": "0"})", UniversalSdkType::Unknown},
        {R"({"type": "Nonsense"})", UniversalSdkType::Unknown},
        {R"({})", UniversalSdkType::Unknown},
    };
    // The JSON doubles as the failure message, so a broken row names itself.
    for (const auto& [json, expected] : cases) EXPECT_EQ(GrantKey(json), expected) << json;

    // Names 10 to 27 keep their numbers.
    for (int v = 10; v <= 27; ++v) {
        // Goes from number to name and back: for v = 11 the name of LoginType 11 is parsed as a
        // grant type and must come out as UniversalSdkType 11.
        const auto name = platform::EnumName(static_cast<LoginType>(v));
        // Has to stop the test, since the next line dereferences the name.
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(static_cast<int>(GrantKey(R"({"type": ")" + std::string(*name) + "\"}")), v) << *name;
        // The two enumerations must also agree on the name at each of these numbers, or a value
        // would change its meaning on the way from one to the other.
        EXPECT_EQ(platform::EnumName(static_cast<UniversalSdkType>(v)), name);
    }
    // Past 27 the enumerations no longer share numbers: the name HuaWeiOVS gives 30, yet the
    // string "30" in the table above gives Unknown.
    EXPECT_EQ(static_cast<int>(GrantKey(R"({"type": "FaceBook"})")), 29);
    EXPECT_EQ(static_cast<int>(GrantKey(R"({"type": "HuaWeiOVS"})")), 30);
}

// The class of the object counts, not just its Type text. A NativeAuthGrantType that calls itself
// "Password" carries no allowLogin to choose between Email and Phone, so it maps to Unknown. A
// null pointer is Unknown too, for grants and for payments.
TEST(GrantTypeMapping, OnlyAPasswordObjectMapsAsPassword) {
    NativeAuthGrantType notPassword;
    notPassword.Type = "Password";
    EXPECT_EQ(GameConfig::GetSdkTypeFromGrantType(&notPassword), UniversalSdkType::Unknown);
    EXPECT_EQ(GameConfig::GetSdkTypeFromGrantType(nullptr), UniversalSdkType::Unknown);
    EXPECT_EQ(GameConfig::GetSdkTypeFromPayType(nullptr), UniversalSdkType::Unknown);
}

// The expected values are bare numbers, so renumbering UniversalSdkType fails here even if the
// names still match. A string of digits is read as the pay type's own number, not as the result:
// "1" gives 1000, the same as PingXX, while "22" gives 0 although XiaoMi's result is 22. PayerMax
// also gives 0, the same as an unknown name.
TEST(PayTypeMapping, EveryPayTypeMapsAsTheTableSays) {
    const std::pair<const char*, int> cases[] = {
        {"PingXX", 1000},   {"HuLuXia", 6},     {"Steam", 10},      {"Game4399", 15},          {"ZedazEva", 14},
        {"GooglePlay", 16}, {"AppleIAP", 12},   {"BiliBili", 13},   {"SamSung", 18},           {"LianYun233", 19},
        {"MoMoYu", 20},     {"KuaiShou", 21},   {"XiaoMi", 22},     {"HeZi4399", 24},          {"UC", 23},
        {"ByteDance", 25},  {"Game7723", 26},   {"BaiDu", 27},      {"PayerMax", 0},           {"GlobalAggregation", 28},
        {"HuaWeiOVS", 30},  {"Unknown", 0},     {"pingxx", 0},      {"22", 0},                 {"1", 1000},
    };
    for (const auto& [type, expected] : cases) EXPECT_EQ(static_cast<int>(PayKey(type)), expected) << type;
}

// An empty list and an absent one are different states. With an empty list the default key is
// Unknown and the list of keys is empty; with no list the default key throws and the list of keys
// is nullopt. Code that asks for a default key must be ready for the exception.
TEST(GameConfigKeys, EmptyAndAbsentLists) {
    const GameConfig empty = Parse(R"({"distro": {"grantTypes": [], "payTypes": []}})");
    EXPECT_EQ(empty.GetDefaultGrantTypeKey(), UniversalSdkType::Unknown);
    EXPECT_EQ(empty.GetDefaultPayTypeKey(), UniversalSdkType::Unknown);
    EXPECT_EQ(empty.GetAllGrantTypeKey(), std::vector<UniversalSdkType>{});

    const GameConfig absent = Parse("{}");
    EXPECT_THROW(absent.GetDefaultGrantTypeKey(), std::invalid_argument);
    EXPECT_THROW(absent.GetDefaultPayTypeKey(), std::invalid_argument);
    EXPECT_FALSE(absent.GetAllGrantTypeKey().has_value());

    const GameConfig fixture = Parse(FixtureJson());
    // One key for each grant, in the order of the document. The password grant comes first and
    // appears as Phone because its allowLogin is 1.
    EXPECT_EQ(fixture.GetAllGrantTypeKey(),
              (std::vector<UniversalSdkType>{UniversalSdkType::Phone, UniversalSdkType::Guest, UniversalSdkType::GooglePlay,
                                             UniversalSdkType::FaceBook}));
    EXPECT_EQ(fixture.GetDefaultPayTypeKey(), UniversalSdkType::GooglePlay);
}

// The list holds base pointers, and the JSON converter chooses the class behind each from the
// entry's type. The casts below look at the class itself, since the Type text alone would not show
// a wrong choice.
TEST(GrantTypes, ConverterPicksTheClassByType) {
    const GameConfig config = Parse(FixtureJson());
    const auto& grants = *config.Distro.GrantTypes;
    ASSERT_EQ(grants.size(), 4u);
    const auto password = GrantTypesExtension::GetPasswordAuth(grants);
    // GetPasswordAuth returns null when the list has no password grant, so the test must stop here
    // before the pointer is used.
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->AllowLogin, PasswordAuthAccountType::Phone);
    EXPECT_EQ(password->AllowRegister->AccountType, PasswordAuthAccountType::PhoneAndEmail);
    EXPECT_TRUE(password->AllowRegister->Disabled);
    EXPECT_NE(dynamic_cast<NativeAuthGrantType*>(grants[1].get()), nullptr);

    // Neither entry is a password grant: the first has allowLogin but no type, and the second
    // spells the value in lower case. An entry without a type becomes the native class, and its
    // Type stays unset instead of turning into an empty string.
    const GameConfig noType = Parse(R"({"distro": {"grantTypes": [{"allowLogin": 1}, {"type": "password"}]}})");
    EXPECT_NE(dynamic_cast<NativeAuthGrantType*>(noType.Distro.GrantTypes->at(0).get()), nullptr);
    EXPECT_FALSE(noType.Distro.GrantTypes->at(0)->Type.has_value());
    EXPECT_EQ(GrantTypesExtension::GetPasswordAuth(*noType.Distro.GrantTypes), nullptr);
    EXPECT_NE(dynamic_cast<NativePaymentType*>(config.Distro.PayTypes->at(1).get()), nullptr);

    // Member names match ignoring case, "type" too: a Type of "Password" is always the password grant.
    const GameConfig otherCase = Parse(R"({"distro": {"grantTypes": [{"Type": "Password", "allowLogin": 1}]}})");
    const auto found = GrantTypesExtension::GetPasswordAuth(*otherCase.Distro.GrantTypes);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->AllowLogin, PasswordAuthAccountType::Phone);
    EXPECT_EQ(otherCase.GetDefaultGrantTypeKey(), UniversalSdkType::Phone);
}

// Covers three things in turn: the values read from the fixture, the text written back from them,
// and the text of a GameConfig that never saw any input.
TEST(ConfigModel, DefaultsAndWireForm) {
    const GameConfig config = Parse(FixtureJson());
    const DistroInfo& d = config.Distro;
    EXPECT_EQ(d.Profiles->Phone->Editable, EditableKind::Once);
    // A nested record present in the text is filled over its defaults.
    EXPECT_EQ(d.Profiles->LogOut->Editable, EditableKind::Always);
    EXPECT_TRUE(d.Profiles->LogOut->Required);
    EXPECT_TRUE(d.Profiles->LogOut->ChannelAllowed);
    EXPECT_EQ(d.Profiles->VNLogo->Editable, EditableKind::Never);
    // A profile the document does not give stays unset, unlike LogOut above, which is present and
    // takes its missing members from the defaults.
    EXPECT_FALSE(d.Profiles->Google.has_value());
    EXPECT_EQ(d.RealNameChannelConfig->cacheTtl, 7);
    EXPECT_EQ(d.RealNameChannelConfig->relationConfig.at(0).realNameCheckPolicy, RealNameCheckPolicy::TandelleServerChina);
    EXPECT_EQ(d.AntiAddictionChannelConfig->cadpaAgeLimit, 16u);
    EXPECT_TRUE(d.AntiAddictionChannelConfig->useTiaoxiu);
    EXPECT_EQ(d.ShowPrivacyPolicy, PrivacyPolicyKind::ChinaMainland);
    EXPECT_TRUE(d.IsBlendDistro());
    EXPECT_EQ(d.BuildConfig.channelType, ChannelType::GooglePlay);
    EXPECT_EQ(d.BuildConfig.targetSdkVersion, 34);
    EXPECT_EQ(d.BuildConfig.minSdkVersion, 22);
    EXPECT_TRUE(d.BuildConfig.isArm64);
    EXPECT_EQ(d.BuildConfig.payAgentConfigs.at(0).androidAgentInfo.androidAgent, AndroidAgentType::GooglePlayPay);
    EXPECT_EQ(d.BuildConfig.adAgentConfigs.at(0).ads.at(0).adName, "daily");
    EXPECT_EQ(d.BuildConfig.stageSdks.at(1).sdkType, StageSdkType::UMP);

    // Written back: table order, enumerations by name only where the model says so, the
    // unknown editor field gone, and a second pass changes nothing.
    const std::string written = JsonUtil::ToJson(config);
    const platform::JsonValue doc = platform::ParseJsonDocument(written);
    EXPECT_EQ(doc["distro"]["buildConfig"]["channelType"], "GooglePlay");
    EXPECT_EQ(doc["distro"]["buildConfig"]["accountAgentConfigs"][0]["universalType"], "GooglePlay");
    EXPECT_EQ(doc["distro"]["buildConfig"]["accountAgentConfigs"][0]["stageAgent"], "GooglePlayAccountAgent");
    // These two enumerations go out as numbers, while those in the build configuration above go
    // out as names. Changing either form changes the file format.
    EXPECT_EQ(doc["distro"]["grantTypes"][0]["allowLogin"], 1);
    EXPECT_EQ(doc["distro"]["showPrivacyPolicy"], 0);
    EXPECT_EQ(doc["distro"]["additionalRules"]["limitRegisteMsg"], nullptr);
    EXPECT_FALSE(doc["distro"]["buildConfig"].contains("someEditorOnlyField"));
    // The first key shows that members keep the order of the model and are not sorted by name.
    EXPECT_EQ(doc.begin().key(), "id");
    // Compares the texts and not the parsed documents, so a change in member order or formatting
    // between the two passes fails as well.
    EXPECT_EQ(JsonUtil::ToJson(Parse(written)), written);

    // No text is parsed here, so what is written comes from the member initialisers alone.
    const platform::JsonValue blank = platform::ParseJsonDocument(JsonUtil::ToJson(GameConfig{}));
    EXPECT_EQ(blank["version"], "");
    // The default is 1, not the zero value: the fixture's ChinaMainland was written as 0 above.
    EXPECT_EQ(blank["distro"]["showPrivacyPolicy"], 1);
    // An absent list is written as null but an empty one, like tags below, as []. The difference
    // must survive a round trip because GetDefaultGrantTypeKey throws for an absent list and not
    // for an empty one.
    EXPECT_EQ(blank["distro"]["grantTypes"], nullptr);
    EXPECT_EQ(blank["distro"]["buildConfig"]["channelType"], "None");
    EXPECT_EQ(blank["distro"]["buildConfig"]["targetSdkVersion"], 30);
    EXPECT_EQ(blank["distro"]["buildConfig"]["tags"], platform::JsonValue::array());
}

// Absent, empty and null subDistroIds all count as no sub-distribution. The positive case is in
// DefaultsAndWireForm, where the fixture does have one.
TEST(ConfigModel, BlendDistroNeedsASubDistribution) {
    EXPECT_FALSE(Parse("{}").Distro.IsBlendDistro());
    EXPECT_FALSE(Parse(R"({"distro": {"subDistroIds": {}}})").Distro.IsBlendDistro());
    EXPECT_FALSE(Parse(R"({"distro": {"subDistroIds": null}})").Distro.IsBlendDistro());
}

TEST(ConfigModel, ChannelTags) {
    // Set here because this test has no fixture to do it, and the caching checked below depends on
    // it.
    engine::Application::SetIsEditor(false);
    SdkConfig google;
    google.channelType = ChannelType::GooglePlay;
    EXPECT_TRUE(google.HasTag("international"));
    EXPECT_TRUE(google.HasTag(BaseChannelTag::International));
    EXPECT_FALSE(google.HasTag(BaseChannelTag::Polymerize));

    SdkConfig zedaz;
    zedaz.channelType = ChannelType::ZedazEva;
    zedaz.tags = {"ShowDebugLog"};
    // The result joins the tag that belongs to the channel with the configuration's own tags. This
    // call has to come before the clear below, as it is what fills the cache.
    EXPECT_EQ(zedaz.FinalTags(), (std::set<std::string>{"Polymerize", "ShowDebugLog"}));
    zedaz.tags.clear();  // cached outside the editor
    EXPECT_TRUE(zedaz.HasTag("showdebuglog"));

    SdkConfig none;
    EXPECT_TRUE(none.FinalTags().empty());
    EXPECT_FALSE(none.HasTag(""));

    EXPECT_EQ(SdkChannel("GooglePlay"), SdkChannel("googleplay"));
    // Equality ignores case, so the hash must too; otherwise equal channels could land in
    // different buckets of an unordered container and a lookup would miss.
    EXPECT_EQ(std::hash<SdkChannel>()(SdkChannel("UC")), std::hash<SdkChannel>()(SdkChannel("uc")));
    // Case is ignored for comparison only; the name keeps the spelling it was given.
    EXPECT_EQ(SdkChannel("UC").Name, "UC");
}

// Trimming can make two keys equal. " key " and "key" both become "key": the earlier entry wins,
// the later one is dropped, and the error log names the key but neither value, since parameters
// can be credentials.
TEST(ConfigModel, TrimKeepsTheFirstOfCollidingKeysAndLogsNoValues) {
    engine::LogCapture log;
    SdkConfigBuild build;
    build.packageName = "  com.example.app\t";
    build.legacyIcon = " icon ";
    // The last value ends in an ideographic space (U+3000), so trimming has to know Unicode blanks
    // and not just ASCII ones.
    build.appParams = platform::OrderedMap<std::string, std::string>{{" key ", " first-secret "}, {"key", "second-secret"}, {"b", "x\u3000"}};
    // Called through the base, as code that holds just an SdkConfig would do; the derived record
    // must come out fully trimmed all the same.
    SdkConfig& asBase = build;
    asBase.Trim();
    EXPECT_EQ(build.packageName, "com.example.app");
    EXPECT_EQ(build.legacyIcon, "icon");
    ASSERT_EQ(build.appParams->size(), 2u);
    EXPECT_EQ(build.appParams->at("key"), "first-secret");
    EXPECT_EQ(build.appParams->at("b"), "x");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "key"));
    // Both colliding values contain this word, so one search covers the kept value and the dropped
    // one.
    EXPECT_FALSE(log.Contains("secret"));

    GameConfig game;
    game.Id = " g ";
    game.Version = " 1.0\n";
    game.Trim();
    EXPECT_EQ(game.Id, "g");
    EXPECT_EQ(game.Version, "1.0");
}

// The stage agent is a different enumeration in each kind of configuration, and stageAgentName and
// stageAgentEnum give a common view of it as text and number.
TEST(ConfigModel, AgentConfigs) {
    PayAgentConfig pay;
    pay.stageAgent = StagePayAgent::GooglePlayPayAgent;
    EXPECT_EQ(pay.stageAgentName(), "GooglePlayPayAgent");
    EXPECT_EQ(pay.stageAgentEnum(), 2);
    // A number without a name gives an empty text instead of an exception.
    pay.stageAgent = static_cast<StagePayAgent>(99);
    EXPECT_EQ(pay.stageAgentName(), "");

    const auto empty = AgentConfig::GetEmptyConfig<PayAgentConfig>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->stageAgent, StagePayAgent::EmptyPayAgent);
    EXPECT_EQ(empty->universalType, UniversalSdkType::Unknown);
    EXPECT_EQ(empty->androidAgentInfo.androidAgent, AndroidAgentType::None);
    EXPECT_TRUE(empty->sdkParams.empty());
    EXPECT_EQ(AgentConfig::GetEmptyConfig<AccountAgentConfig>()->stageAgentName(), "EmptyAccountAgent");
    EXPECT_EQ(AgentConfig::GetEmptyConfig<AdAgentConfig>()->stageAgent, StageAdAgent::EmptyAdAgent);
    EXPECT_EQ(AgentConfig::GetEmptyConfig<SpecialAgentConfig>()->stageAgent, StageSpecialAgent::EmptySpecialAgent);
    // A type that is no agent configuration yields null, so generic callers must check the result.
    EXPECT_EQ(AgentConfig::GetEmptyConfig<GameConfig>(), nullptr);
}

namespace {

// A store with its own product step. AdjustProducts both counts its calls and appends a product,
// so a second run would show in the counter and in the size of the list.
class ChannelStore : public StoreManagerIAP {
public:
    int adjusted = 0;

protected:
    void AdjustProducts() override {
        ++adjusted;
        products.push_back(std::make_shared<ProductInfoIAP>("channel.default", 1));
    }
};

}  // namespace

// Works on the process-wide store, so the calls build on one another and their order matters.
TEST(StoreProducts, PricesAndReplacement) {
    // Prices are whole hundredths: 1999 reads "19.99" and 5 is padded to "0.05". A price of 0
    // counts as not set, with no text and IsValid false.
    EXPECT_EQ(ProductInfoIAP("a", "A", 1999).PriceText(), "19.99");
    EXPECT_EQ(ProductInfoIAP("a", "A", 5).PriceText(), "0.05");
    EXPECT_EQ(ProductInfoIAP("a", "A", 0).PriceText(), "");
    EXPECT_FALSE(ProductInfoIAP("a", "A", 0).IsValid());
    // This constructor takes no price; the product becomes valid once SetPrice gives it one, and
    // SetPrice returns the product so that calls can be chained.
    EXPECT_TRUE(ProductInfoIAP("a", 1).SetPrice(1).IsValid());

    StoreManagerIAP& store = StoreManagerIAP::Instance();
    // The last argument decides what happens to products the new list lacks: true leaves exactly a
    // and b, while the refresh with false below keeps b although it is not in the list.
    store.ReplaceProducts({std::make_shared<ProductInfoIAP>("a", "A", 100), std::make_shared<ProductInfoIAP>("b", "B", 200)}, true);
    // A pay flow keeps its product across a refresh that outgrows the list.
    const ProductPtr kept = store.GetProduct("a");
    std::vector<ProductPtr> refresh{std::make_shared<ProductInfoIAP>(ProductInfoIAP("a", "A2", 300).SetChannelId("store.a"))};
    // The 64 extra entries are there to make the vector reallocate; a reference into the old list
    // would then dangle, while a shared pointer stays good.
    for (int i = 0; i < 64; ++i) refresh.push_back(std::make_shared<ProductInfoIAP>("p" + std::to_string(i), 1));
    store.ReplaceProducts(refresh, false);
    // Two products from before plus 64 new ones; the refreshed "a" takes the place of the old one
    // and adds nothing.
    ASSERT_EQ(store.products.size(), 66u);
    EXPECT_EQ(store.products[0]->displayName, "A2") << "replaced in place";
    EXPECT_EQ(store.products[1]->id, "b");
    EXPECT_EQ(kept->displayName, "A") << "the kept product is the one it was given";
    EXPECT_EQ(store.GetProductByChannelId("store.a"), store.products[0]);

    engine::LogCapture log;
    EXPECT_EQ(store.GetProduct("zzz"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "IAP product not fount by id : zzz, products list count : 66"));
    store.SetProductsInvalid();
    // The products stay in the list and just lose their price, so a lookup by id still finds them.
    EXPECT_EQ(store.products[1]->price, -1);
    // The store outlives this test, so its products must not be left for others to find.
    store.products.clear();
    // Instance above has already made the default store, and Install does not replace an existing
    // one.
    EXPECT_FALSE(StoreManagerIAP::Install(std::make_unique<ChannelStore>())) << "the store exists already";
}

// The process's store is made once, so this runs in a fresh copy of the test program.
TEST(StoreProductsDeathTest, AnInstalledStoreAdjustsItsProductsOnce) {
    // In this style the child process executes the test program anew and runs just this test. The
    // "fast" style forks instead, and the child would inherit a store that an earlier test had
    // already made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child cannot report through EXPECT macros, so it folds the conditions into its exit
    // code: Install succeeded, Instance returns that very object, the product step ran once, its
    // product can be found, and a second Install is refused. The raw pointer stays usable after
    // the move because the store now owns the object.
    EXPECT_EXIT(
        {
            auto made = std::make_unique<ChannelStore>();
            ChannelStore* channel = made.get();
            const bool installed = StoreManagerIAP::Install(std::move(made));
            StoreManagerIAP& store = StoreManagerIAP::Instance();
            const bool ok = installed && &store == channel && channel->adjusted == 1 && store.products.size() == 1 &&
                            store.GetProduct("channel.default") && !StoreManagerIAP::Install(std::make_unique<ChannelStore>());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The whole path a packaged configuration takes: the fixture text is parsed and saved by the build
// tool's writer, then found, decrypted and parsed by the manager at run time. Both sides must
// agree on file name, key and JSON form.
TEST_F(Config, FixtureMadeByTheWriterLoadsThroughTheManager) {
    const std::string path = SdkConfigManager::GameConfigPath();
    EXPECT_EQ(path, TestFolders().streaming + "/distroConfig.bytes");
    BuildTool::ConfigWriter::SaveConfig(BuildTool::ConfigWriter::ParseGameConfig(FixtureJson()), path);

    // It is Base64 of DES, not readable JSON.
    const std::string bytes = corekit_test::ReadAll(path);
    EXPECT_EQ(bytes.find("distro"), std::string::npos);
    EXPECT_NO_THROW(platform::Base64::Decode(bytes));

    const auto config = SdkConfigManager::gameConfig();
    ASSERT_NE(config, nullptr);
    // The blanks around the id are still there: neither saving nor loading trims, so Trim is a
    // separate step for whoever needs it.
    EXPECT_EQ(config->Id, " game-1001 ");
    EXPECT_EQ(config->Distro.Name, "Google Play");
    EXPECT_EQ(config->GetDefaultGrantTypeKey(), UniversalSdkType::Phone);
    EXPECT_EQ(config->Distro.BuildConfig.appParams->at("CAPolicy"), "ValidateTandelleHosts");
    EXPECT_TRUE(config->Distro.BuildConfig.usePDns);
    EXPECT_EQ(SdkConfigManager::gameConfig(), config);  // held
    // The decrypted text is exactly what the loaded object would be written as, so nothing got
    // lost or reordered between writer and manager.
    EXPECT_EQ(BuildTool::ConfigWriter::DecryptGameConfigFile(path), JsonUtil::ToJson(*config));
    // A load that succeeds logs nothing, at whatever level.
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(config->Distro.BuildConfig.appParams->at("accessKeySecret"), "s3cr3t-value");
    EXPECT_EQ(bytes.find("s3cr3t-value"), std::string::npos);
}

// A missing file and a bad file fail differently. Missing throws, with a message that tells the
// developer what to do; wrong key, empty content and a null document are logged and give null. A
// failure is not held, so each later call reads the file again and a repaired one loads without a
// reset.
TEST_F(Config, MissingDistroConfigThrowsAndBadOneRetries) {
    // A plain try block, because the message is compared as well as the exception's type.
    try {
        SdkConfigManager::gameConfig();
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "没有配置游戏配置，请勾选配置完的渠道并点击同步Editor配置按钮");
    }

    const std::string path = SdkConfigManager::GameConfigPath();
    corekit_test::WriteAll(path, CoreKit::Util::EncryptHandler::Encrypt("{\"id\": \"x\"}", "wrong key"));
    EXPECT_EQ(SdkConfigManager::gameConfig(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);  // the cause, at error level
    corekit_test::WriteAll(path, "");
    EXPECT_EQ(SdkConfigManager::gameConfig(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "File content is empty:" + path));
    // A null document is no configuration either, not a blank one that is then held.
    corekit_test::WriteAll(path, CoreKit::Util::EncryptHandler::Encrypt(" null ", CoreKitSettings::Current().ConfigKeyText()));
    EXPECT_EQ(SdkConfigManager::gameConfig(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "File content is null:" + path));

    GameConfig fixed;
    fixed.Id = "fixed";
    BuildTool::ConfigWriter::SaveConfig(fixed, path);
    ASSERT_NE(SdkConfigManager::gameConfig(), nullptr);
    // The first good load ends the retries.
    EXPECT_EQ(SdkConfigManager::gameConfig()->Id, "fixed");

    // Compared by pointer: the manager hands out the very object it was given, not a copy.
    auto replaced = std::make_shared<GameConfig>();
    SdkConfigManager::setGameConfig(replaced);
    EXPECT_EQ(SdkConfigManager::gameConfig(), replaced);
}

// With no file, ProjectConfig::config() gives null but SdkConfigManager::projectConfig() gives a
// blank object, so callers of the manager need no null check for that case. The blank object is
// held like a loaded one.
TEST_F(Config, ProjectConfigHasItsOwnKey) {
    EXPECT_EQ(ProjectConfig::config(), nullptr);
    const auto empty = SdkConfigManager::projectConfig();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->gameId.has_value());

    ProjectConfig project;
    project.gameId = "1001";
    project.gameName = "Kestrel";
    project.ageCADPA = 12;
    project.tags = {"a"};
    BuildTool::ConfigWriter::SaveProjectConfig(project, ProjectConfig::FilePath());
    // The game configuration's key must not open the project file.
    EXPECT_THROW(BuildTool::ConfigWriter::DecryptGameConfigFile(ProjectConfig::FilePath()), CoreKit::Util::DecryptFailedException);

    EXPECT_EQ(SdkConfigManager::projectConfig(), empty);  // held until replaced
    // The null from the first call was not held, so this call finds the file saved in the
    // meantime.
    const auto loaded = ProjectConfig::config();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->gameName, "Kestrel");
    EXPECT_EQ(loaded->ageCADPA, 12);
    // Setting null drops the held blank object, and the next access then loads the file.
    SdkConfigManager::setProjectConfig(nullptr);
    EXPECT_EQ(SdkConfigManager::projectConfig()->gameId, "1001");
    EXPECT_NE(SdkConfigManager::projectConfig(), loaded);  // two independent copies
}

TEST_F(Config, StageStatesFile) {
    // The folder is the activity's files folder, fixed at first use.
    platform::MainThreadDispatcher::Instance().SetMainThread();
    // The activity is needed just for the first FilePath call; the second one runs without it and
    // must give the same path.
    corekit_test::SetFilesDirActivity(TestFolders().internal);
    const std::string path = StageStates::FilePath();
    corekit_test::ClearActivity();
    EXPECT_EQ(StageStates::FilePath(), path);
    EXPECT_EQ(path, TestFolders().internal + "/stage_state");
    std::filesystem::remove(path);

    // Reading a missing file gives blank states and also creates the file.
    StageStates fresh = StageStates::GetStates();
    EXPECT_TRUE(fresh.States.empty());
    ASSERT_TRUE(std::filesystem::exists(path));
    // The member name cannot be found in the file, so it is not stored as plain JSON.
    EXPECT_EQ(corekit_test::ReadAll(path).find("States"), std::string::npos);

    fresh.HasAgreePrivatePolicy = true;
    fresh.States["privacy"] = "v2";
    StageStates::SaveStates(fresh);
    StageStates stored = StageStates::GetStates();
    EXPECT_TRUE(stored.HasAgreePrivatePolicy);
    EXPECT_EQ(stored.States.at("privacy"), "v2");

    // Clears the States map and saves the result, but the agreement flag stays: the user's consent
    // must survive a reset of the stages.
    StageStates::ClearStates(stored);
    const StageStates cleared = StageStates::GetStates();
    EXPECT_TRUE(cleared.States.empty());
    EXPECT_TRUE(cleared.HasAgreePrivatePolicy);

    // Unreadable content gives blank states instead of an exception, and the agreement flag falls
    // back to false with the rest.
    corekit_test::WriteAll(path, "garbage");
    EXPECT_TRUE(StageStates::GetStates().States.empty());
    EXPECT_FALSE(StageStates::GetStates().HasAgreePrivatePolicy);
}
