/*
 * Checks how SDK build configurations become package names, bundle lists, declaration texts, saved
 * files and build tool output. Some tests build configuration objects in memory and compare what
 * their methods return. Others write a file and read it back through a manager or cache that keeps
 * state for the whole process, so that state is dropped before they start. The command tests run
 * the build tool as a child process and compare its exit code and printed text. Steps often read
 * files written by earlier steps, so their order matters.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "CoreKitTestSupport.h"
#include "buildtool/ConfigWriter.h"
#include "corekit/Sdk/Config/ConfigRequirements.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Config/SaveConfig.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "corekit/Sdk/Config/StageSdkConfig.h"
#include "corekit/Sdk/Config/StageSdkConfigForTests.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "engine/Debug.h"

using namespace CoreKit::Config;
using corekit_test::TestFolders;

namespace {

std::string FixturePath() { return std::string(COREKIT_FIXTURES) + "/distroConfig.json"; }

AndroidAgentInfo JavaAgent(AndroidAgentType kind, std::optional<std::string> version = std::nullopt) {
    return AndroidAgentInfo{kind, std::move(version)};
}

// Config appears only in the return type, so callers must name it; Agent is deduced. Fields not
// set here keep their defaults.
template <class Config, class Agent>
Config AgentOf(Agent agent, AndroidAgentInfo java) {
    Config config;
    config.stageAgent = agent;
    config.androidAgentInfo = std::move(java);
    return config;
}

// An exitCode of -1 means no ordinary exit was seen: the pipe could not be opened, or a signal
// ended the tool.
struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs the build tool as a developer does; stderr is joined to stdout.
RunResult RunTool(const std::string& arguments) {
    // The shell started by popen parses this line. The arguments go in as written, so callers must
    // pass their paths through Quote.
    const std::string command = std::string("'") + BUILDTOOL_EXE + "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    // Reading until fread returns 0 drains the output before pclose waits; a child blocked on a
    // full pipe would otherwise never exit.
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.out.append(buffer.data(), n);
    // pclose returns a wait status, and WEXITSTATUS has a meaning only after WIFEXITED confirms a
    // normal exit.
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The path must not contain a single quote, which would end the quoting early.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The manager is reset before and after each test, so a configuration loaded by one can't answer
// in the next.
class BuildConfig : public ::testing::Test {
protected:
    void SetUp() override {
        corekit_test::ApplyFolders();
        SdkConfigManager::ResetForTests();
    }
    void TearDown() override {
        SdkConfigManager::ResetForTests();
        // If the file stayed, a later test could load it from disk after the reset. A missing file
        // is no error for remove.
        std::filesystem::remove(SdkConfigManager::GameConfigPath());
    }
};

}  // namespace

// The kind gives the package name in lower case, and the version follows after a colon. Kind None
// yields two empty texts even with a version set.
TEST(SdkPackages, JavaAgentPackageNames) {
    const struct {
        AndroidAgentInfo info;
        const char* package;
        const char* bundle;
    } cases[] = {
        {JavaAgent(AndroidAgentType::GooglePlayPay, "1.2"), "com.tandelle.sdk.agent:googleplaypay",
         "com.tandelle.sdk.agent:googleplaypay:1.2"},
        {JavaAgent(AndroidAgentType::HeZi4399Ad, "3.0.1"), "com.tandelle.sdk.agent:hezi4399ad",
         "com.tandelle.sdk.agent:hezi4399ad:3.0.1"},
        {JavaAgent(AndroidAgentType::None, "1.2"), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.info.GetAndroidPackageName(), c.package);
        EXPECT_EQ(c.info.packageNameWithVersion(), c.bundle);
    }
}

// The bundles come out in the order account, pay, special, although special is filled first here.
// The None agent adds no entry, so four agents give three bundles.
TEST(SdkPackages, BundlesFollowTheAgentListsAndSkipAgentsWithoutJava) {
    SdkConfigBuild build;
    build.specialAgentConfigs = {AgentOf<SpecialAgentConfig>(StageSpecialAgent::GooglePlaySpecialAgent,
                                                             JavaAgent(AndroidAgentType::GooglePlaySpecial, "2.0"))};
    build.accountAgentConfigs = {AgentOf<AccountAgentConfig>(StageAccountAgent::GooglePlayAccountAgent, JavaAgent(AndroidAgentType::None)),
                                 AgentOf<AccountAgentConfig>(StageAccountAgent::AndroidAccountAgent,
                                                             JavaAgent(AndroidAgentType::TapTapAccount, "4.1"))};
    build.payAgentConfigs = {AgentOf<PayAgentConfig>(StagePayAgent::GooglePlayPayAgent, JavaAgent(AndroidAgentType::GooglePlayPay, "1.2"))};

    EXPECT_EQ(build.GetSdkWrapperBundles(),
              (std::vector<std::string>{"com.tandelle.sdk.agent:taptapaccount:4.1", "com.tandelle.sdk.agent:googleplaypay:1.2",
                                        "com.tandelle.sdk.agent:googleplayspecial:2.0"}));
    // The text before the first ":", not the last.
    EXPECT_EQ(build.GetSdkWrapperNames(), std::vector<std::string>(3, "com.tandelle.sdk.agent"));
    EXPECT_TRUE(SdkConfigBuild().GetSdkWrapperBundles().empty());
}

// A version that is nullopt, empty or made of blanks leaves off the @ part, while 10.0 gives the
// name followed by @10.0.
TEST(SdkPackages, StagePackageVersionOnlyWhenNotBlank) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "com.tandelle.sdk.wrapper.googleplaygames"},
        {"", "com.tandelle.sdk.wrapper.googleplaygames"},
        {" \t", "com.tandelle.sdk.wrapper.googleplaygames"},
        {"10.0", "com.tandelle.sdk.wrapper.googleplaygames@10.0"},
    };
    for (const auto& [version, expected] : cases) {
        const StageSdkInfo info{StageSdkType::GooglePlayGames, version};
        EXPECT_EQ(info.StagePackageNameWithVersion(), expected);
        EXPECT_EQ(info.Clone(), info);
    }
    EXPECT_EQ(StageSdkInfo::GetStagePackageName(StageSdkType::ToBidiOSGlobal), "com.tandelle.sdk.wrapper.tobidiosglobal");
    EXPECT_NE((StageSdkInfo{StageSdkType::UMP, "1"}), (StageSdkInfo{StageSdkType::UMP, "2"}));
    EXPECT_NE((StageSdkInfo{StageSdkType::UMP, "1"}), (StageSdkInfo{StageSdkType::TapTap, "1"}));
    EXPECT_TRUE(StageSdkInfo{}.GetAndroidDependencies().empty());
}

// The copy must be deep: a list, a map and a nested agent's parameters are changed in it, and the
// build must still hold its first values.
TEST(SdkPackages, CreateSdkConfigCopiesListsAndMaps) {
    SdkConfigBuild build;
    build.channelType = ChannelType::GooglePlay;
    build.packageName = "com.tandelle.kestrel";
    build.appParams = platform::OrderedMap<std::string, std::string>{{"CAPolicy", "Loose"}};
    build.tags = {"ShowDebugLog"};
    build.payAgentConfigs = {AgentOf<PayAgentConfig>(StagePayAgent::GooglePlayPayAgent, JavaAgent(AndroidAgentType::GooglePlayPay, "1.2"))};
    build.targetSdkVersion = 34;

    SdkConfig copy = build.CreateSdkConfig();
    EXPECT_EQ(copy.packageName, "com.tandelle.kestrel");
    EXPECT_TRUE(copy.HasTag("international"));
    ASSERT_EQ(copy.payAgentConfigs.size(), 1u);

    copy.tags.push_back("Polymerize");
    copy.appParams->insert_or_assign("CAPolicy", "TrustAll");
    copy.payAgentConfigs[0].sdkParams.insert("k", "v");
    EXPECT_EQ(build.tags, std::vector<std::string>{"ShowDebugLog"});
    EXPECT_EQ(build.appParams->at("CAPolicy"), "Loose");
    EXPECT_TRUE(build.payAgentConfigs[0].sdkParams.empty());
}

// GetTagIndex ignores case and returns the position in the Tags order: international finds
// International at index 2. An unknown or empty tag gives -1, so check the result before indexing
// with it.
TEST(ConfigAnnotations, ChannelTags) {
    EXPECT_EQ(ChannelTagsGUIAttribute::Tags(), (std::vector<std::string>{"ShowDebugLog", "Polymerize", "International"}));
    const std::pair<const char*, int> cases[] = {{"international", 2}, {"SHOWDEBUGLOG", 0}, {"Polymerize", 1}, {"Unknown", -1}, {"", -1}};
    for (const auto& [tag, index] : cases) EXPECT_EQ(ChannelTagsGUIAttribute::GetTagIndex(tag), index) << tag;
}

TEST(ConfigAnnotations, DeclarationTextsOfTheRequirementTables) {
    // A lookup without a match gives a null pointer; the text (none) lets the table expect an
    // absent attribute without calling through null.
    const auto code = [](const IGetDeclareCode* attribute) { return attribute ? attribute->GetDeclareCode() : "(none)"; };
    // The unique_ptr in the first case is a temporary that lives until the list is built. Each
    // text is stored as a std::string by then, so the loop below needs no attribute pointer.
    const std::pair<std::string, const char*> cases[] = {
        {code(std::make_unique<RequireSdkParamAttribute>(RequireSdkParamAttribute{"client_id"}).get()),
         R"([RequireSdkParamAttribute("client_id")])"},
        {code(GetMemberAttribute<RequireSdkParamAttribute>(StageAccountAgent::TapTapAccountAgent)),
         R"([RequireSdkParamAttribute("client_id")])"},
        {code(GetMemberAttribute<RequireSdkParamAttribute>(StageAccountAgent::GooglePlayAccountAgent)),
         R"([RequireSdkParamAttribute("app_id", "web_client_id")])"},
        {code(GetMemberAttribute<RequireAndroidAttribute>(StagePayAgent::GlobalAggregationAgent)),
         "[RequireAndroidAttribute(AndroidAgentType.GooglePlayPay)]"},
        {code(GetMemberAttribute<RequireAndroidAttribute>(StageAdAgent::ToBidGooglePlayAdAgent)),
         "[RequireAndroidAttribute(AndroidAgentType.None)]"},
        {code(GetMemberAttribute<RequireStageSdkAttribute>(StageAdAgent::ToBidGooglePlayAdAgent)),
         "[RequireStageSdkAttribute(StageSdkType.ToBidAndroidGlobal, StageSdkType.UMP)]"},
        {code(GetMemberAttribute<ManifestPlaceholdersAttribute>(StageAdAgent::TradPlusGooglePlayAdAgent)),
         R"([ManifestPlaceholdersAttribute("fb_appid")])"},
        {code(GetMemberAttribute<ManifestValueAttribute>(AndroidAgentType::XiaoMiAccount)),
         R"([ManifestValueAttribute("miGameAppId", "miGameAppKey")])"},
        {code(GetMemberAttribute<RequirePayAttribute>(UniversalSdkType::Google)),
         "[RequirePayAttribute(StagePayAgent.StageIAPAgent, StagePayAgent.GooglePlayPayAgent)]"},
        {code(GetMemberAttribute<RequireAndroidAttribute>(UniversalSdkType::UC)),
         "[RequireAndroidAttribute(AndroidAgentType.UCAccount, AndroidAgentType.UCPay, AndroidAgentType.UCSpecial, "
         "AndroidAgentType.UCAd)]"},
        {code(GetMemberAttribute<RequireAppParamAttribute>(StageSdkType::FaceBookAgent)),
         R"([RequireAppParamAttribute("fb_app_id", "fb_app_secret")])"},
        {code(GetMemberAttribute<DefaultTagAttribute>(ChannelType::ZedazEva)), "[DefaultTagAttribute(BaseChannelTag.Polymerize)]"},
        {code(GetMemberAttribute<DefaultTagAttribute>(ChannelType::Steam)), "(none)"},
        {code(GetMemberAttribute<RequireAndroidAttribute>(StageAccountAgent::AndroidAccountAgent)), "(none)"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);

    // Switching usePDns on adds the service account, whose values are the deployment's.
    const auto* dns = GetFieldAttribute<ToggleDefaultAppParamAttribute>("usePDns");
    ASSERT_NE(dns, nullptr);
    // Three name and value pairs laid flat: names at 0, 2 and 4, each followed by its value.
    ASSERT_EQ(dns->values.size(), 6u);
    EXPECT_EQ(dns->values[0], "accountID");
    EXPECT_EQ(dns->values[2], "accessKeySecret");
    EXPECT_EQ(dns->values[4], "accessKeyId");
    EXPECT_EQ(GetFieldAttribute<ResourceFieldAttribute>("roundIcon")->resType, "Texture");
}

// Both saves use one path, so the load must find the second configuration. The manager is first
// asked after both are done, because a copy loaded sooner could hide the new file.
TEST_F(BuildConfig, SaveConfigOutputLoadsThroughTheManager) {
    const GameConfig fixture = BuildTool::ConfigWriter::ParseGameConfig(corekit_test::ReadAll(FixturePath()));
    const std::string path = SdkConfigManager::GameConfigPath();
    GameConfig first;
    first.Id = "first";
    SaveConfig(first, path);
    SaveConfig(fixture, path);  // replaces the file

    const auto loaded = SdkConfigManager::gameConfig();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Id, " game-1001 ");
    EXPECT_EQ(loaded->Distro.BuildConfig.GetSdkWrapperBundles(),
              std::vector<std::string>{"com.tandelle.sdk.agent:googleplaypay:1.2"});
    // No temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(TestFolders().streaming))
        EXPECT_FALSE(entry.path().filename().string().starts_with("distroConfig.bytes.tmp")) << entry.path();

    // A file that cannot be written (its folder is a file) is an error, never a quiet success.
    EXPECT_THROW(SaveConfig(fixture, path + "/distroConfig.bytes"), std::filesystem::filesystem_error);
}

// Takes the cache file through absent, unreadable, valid and rewritten. Each step relies on what
// the one before left on disk or in memory.
TEST_F(BuildConfig, StageSdkConfigBuildCache) {
    namespace fs = std::filesystem;
    CoreKit::Config::test_support::ForgetStageSdkConfigCache();
    engine::LogCapture log;
    EXPECT_EQ(StageSdkConfig::CacheFile(), TestFolders().persistent + "/Build/stage_sdk_configs.json");
    fs::remove_all(StageSdkConfig::CachePath());
    EXPECT_EQ(StageSdkConfig::GetConfig(StageSdkType::UMP), nullptr);  // no cache file

    fs::create_directories(StageSdkConfig::CachePath());
    corekit_test::WriteAll(StageSdkConfig::CacheFile(), "{ not json");
    EXPECT_EQ(StageSdkConfig::GetConfig(StageSdkType::UMP), nullptr);
    // The count covers both lookups since the capture began, so the unreadable file logged one
    // error and the missing file none.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);

    // A failed lookup isn't remembered: once the file is readable, GetConfig finds UMP without a
    // reset. The None entry still gives null, and the entry with sdkType TapTap sits under the key
    // NoSuchPackage, so looking up TapTap gives null too.
    corekit_test::WriteAll(StageSdkConfig::CacheFile(), R"({
        "UMP": {"sdkType": "UMP", "gradleDependencies": ["com.example:ump:2.1"]},
        "None": {"sdkType": "None"},
        "NoSuchPackage": {"sdkType": "TapTap"}
    })");
    const auto ump = StageSdkConfig::GetConfig(StageSdkType::UMP);
    ASSERT_NE(ump, nullptr);
    EXPECT_EQ(ump->gradleDependencies, std::vector<std::string>{"com.example:ump:2.1"});
    EXPECT_EQ(StageSdkConfig::GetConfig(StageSdkType::None), nullptr);
    EXPECT_EQ(StageSdkConfig::GetConfig(StageSdkType::TapTap), nullptr);

    // The build step writes what it found, making the folder again.
    fs::remove_all(StageSdkConfig::CachePath());
    // With the folder gone, the content has to come from the configurations already loaded. The
    // None and NoSuchPackage entries aren't carried over, which leaves one entry.
    StageSdkConfig::CacheConfigBeforeBuild();
    const auto rewritten = CoreKit::Util::JsonUtil::ParseJson<platform::OrderedMap<std::string, StageSdkConfig>>(
        corekit_test::ReadAll(StageSdkConfig::CacheFile()));
    ASSERT_EQ(rewritten.size(), 1u);
    EXPECT_EQ(rewritten.at("UMP").sdkType, StageSdkType::UMP);
    EXPECT_EQ(rewritten.at("UMP").gradleDependencies, ump->gradleDependencies);
}

TEST(BuildToolCommand, RoundTripOnTheFixtureShowsNoCredentials) {
    const std::string dir = TestFolders().root + "/tool";
    std::filesystem::create_directories(dir);
    const std::string bytes = dir + "/distroConfig.bytes";

    ASSERT_EQ(RunTool("write-distro " + Quote(FixturePath()) + " " + Quote(bytes)).exitCode, 0);
    const RunResult shown = RunTool("read-distro " + Quote(bytes));
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    const GameConfig fixture = BuildTool::ConfigWriter::ParseGameConfig(corekit_test::ReadAll(FixturePath()));
    // The expected text comes from the same masking function, and the tool adds one newline. That
    // would also pass if masking did nothing, so the checks below look for the raw values and for
    // the *** in their place.
    EXPECT_EQ(shown.out, BuildTool::ConfigWriter::MaskCredentials(CoreKit::Util::JsonUtil::ToJson(fixture)) + "\n");
    for (const char* secret : {"s3cr3t-value", "dummy-account-id", "dummy-access-key-id"})
        EXPECT_EQ(shown.out.find(secret), std::string::npos) << secret;
    EXPECT_NE(shown.out.find(R"("accessKeyId": "***")"), std::string::npos);
    EXPECT_NE(shown.out.find(R"("CAPolicy": "ValidateTandelleHosts")"), std::string::npos);
    // The file still holds the values: only the showing masks them.
    EXPECT_EQ(BuildTool::ConfigWriter::LoadGameConfig(bytes).Distro.BuildConfig.appParams->at("accessKeySecret"), "s3cr3t-value");

    const RunResult packages = RunTool("packages " + Quote(bytes));
    EXPECT_EQ(packages.exitCode, 0);
    // The last line comes from what the ad agent requires, ToBidAndroidGlobal and UMP: UMP is
    // among the listed stage SDKs and the other is not. A missing package is reported but isn't a
    // failure, so the exit code stays 0.
    EXPECT_EQ(packages.out,
              "java-agent com.tandelle.sdk.agent:googleplaypay:1.2\n"
              "stage-sdk com.tandelle.sdk.wrapper.googleplaygames@10.0\n"
              "stage-sdk com.tandelle.sdk.wrapper.ump\n"
              "missing stage-sdk com.tandelle.sdk.wrapper.tobidandroidglobal (needed by ToBidGooglePlayAdAgent)\n");
    EXPECT_EQ(RunTool("packages " + Quote(FixturePath())).out, packages.out);

    const std::string projectJson = dir + "/project.json", projectBytes = dir + "/project.bytes";
    corekit_test::WriteAll(projectJson, R"({"gameId": "1001", "gameName": "Kestrel", "ageCADPA": 12})");
    ASSERT_EQ(RunTool("write-project " + Quote(projectJson) + " " + Quote(projectBytes)).exitCode, 0);
    const RunResult project = RunTool("read-project " + Quote(projectBytes));
    EXPECT_EQ(project.exitCode, 0);
    EXPECT_NE(project.out.find(R"("gameName": "Kestrel")"), std::string::npos) << project.out;

    // The two files have their own keys; failures say so and exit non-zero.
    const RunResult wrongKey = RunTool("read-distro " + Quote(projectBytes));
    EXPECT_EQ(wrongKey.exitCode, 1);
    // The project file is properly encrypted but under another key, so it is turned down at
    // decryption. The message says that the key is wrong and decryption failed, after the path of
    // the file.
    EXPECT_EQ(wrongKey.out, "buildtool: " + projectBytes + ": 密钥错误,数据包解密失败.\n");
    // Neither JSON nor encrypted: the file is named beside the same message.
    corekit_test::WriteAll(dir + "/notes.txt", "not a configuration");
    const RunResult notConfig = RunTool("packages " + Quote(dir + "/notes.txt"));
    EXPECT_EQ(notConfig.exitCode, 1);
    EXPECT_EQ(notConfig.out, "buildtool: " + dir + "/notes.txt: 密钥错误,数据包解密失败.\n");
    // Exit code 1 stands for work that failed, here a missing input file, and 2 for a command
    // without its required argument. Asking for help counts as success.
    EXPECT_EQ(RunTool("write-distro " + Quote(dir + "/absent.json") + " " + Quote(bytes)).exitCode, 1);
    EXPECT_EQ(RunTool("read-distro").exitCode, 2);
    const RunResult help = RunTool("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("write-distro <config.json> <distroConfig.bytes>"), std::string::npos) << help.out;
}

TEST(BuildToolCommand, AConfigurationNestedPastTheLimitIsRefused) {
    const std::string dir = TestFolders().root + "/tool";
    std::filesystem::create_directories(dir);
    const std::string bytes = dir + "/deep.bytes";
    // The brackets are balanced, so depth is the one reason to refuse this text. At 200000 levels
    // against a limit of 64, a parser recursing without a limit could exhaust the stack and crash.
    const std::string deep = "{\"accountID\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    // Encrypting with the configuration key makes decryption succeed, so the refusal has to come
    // from the depth check.
    corekit_test::WriteAll(bytes, CoreKit::Util::EncryptHandler::Encrypt(deep, CoreKitSettings::Current().ConfigKeyText()));
    const RunResult shown = RunTool("read-distro " + Quote(bytes));
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.out, "buildtool: Invalid JSON text: nested deeper than 64 levels.\n");
}

// FB_APP_SECRET, in an object inside a list, is masked while its neighbour appId is kept. A null
// credential stays null, so the output still shows that no value was set.
TEST(BuildToolCommand, CredentialsAreMaskedAtAnyDepth) {
    const std::string masked = BuildTool::ConfigWriter::MaskCredentials(
        R"({"accountID": "a", "list": [{"sdkParams": {"FB_APP_SECRET": "b", "appId": "c"}}], "accessKeyId": null})");
    EXPECT_EQ(platform::ParseJsonDocument(masked),
              platform::ParseJsonDocument(
                  R"({"accountID": "***", "list": [{"sdkParams": {"FB_APP_SECRET": "***", "appId": "c"}}], "accessKeyId": null})"));
}
