/*
 * Runs AgentHub against scripted Java classes and checks how it creates its agents, links them to
 * their Java counterparts and decides that it is initialised. Most tests install a build with
 * UseBuild, then let the first AgentHub::Instance() create the agents from it, so the build has to
 * be set before that call. Linking waits for recvAndroidAgentCreated, which the tests either call
 * directly, with its effect visible at once, or send as an engine message and follow with Frame().
 * The tests towards the end cover JNI thread attachment, the main-thread dispatcher and the
 * start-up hook.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "AgentTestSupport.h"
#include "buildtool/ConfigWriter.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidAccountAgent.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidPayAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/EmptyAgents.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "json/Json.h"

using namespace CoreKit::Agent;
using namespace corekit_test;
using ::testing::ElementsAre;

namespace {

using HubTest = AgentFixture;

// Only the account agent gets an SDK parameter. The difference is used by the link test, which
// expects a JSON object for the account agent and an empty text for the pay agent.
SdkConfigBuild AccountAndPayBuild() {
    SdkConfigBuild build;
    auto account = AgentConfigFor(StageAccountAgent::AndroidAccountAgent, AndroidAgentType::GoogleAccount, UniversalSdkType::Google);
    account.sdkParams.insert_or_assign("app_id", "42");
    build.accountAgentConfigs = {account};
    build.payAgentConfigs = {AgentConfigFor(StagePayAgent::AndroidPayAgent, AndroidAgentType::GooglePlayPay, UniversalSdkType::GooglePlay)};
    return build;
}

// Reads each argument with AsString, so it is meant for calls whose arguments are all text.
std::vector<std::string> Texts(const android::JavaArgs& args) {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(a.AsString());
    return out;
}

// A hub whose Java side reported its agents before the engine-side agents were made.
class JavaFirstHub : public AgentHub {
public:
    // The flag has to be set in the constructor: AddComponent already creates and links the
    // agents, so setting it on the returned component would come too late.
    JavaFirstHub() { androidAgentsCreated = true; }
};

}  // namespace

// Covers the order in which the engine side is ready first. Creation alone must send nothing to
// Java; the message then links both agents and starts the SDK, and a repeated message does both
// again instead of being ignored.
TEST_F(HubTest, EngineSideFirstLinksOnTheJavaMessageAndEveryLaterMessageLinksAgain) {
    auto account = JavaAgent("GoogleAccount");
    auto pay = JavaAgent("GooglePlayPay");
    UseBuild(AccountAndPayBuild());

    // The Java agents and the build are registered above because this call creates the stage
    // agents straight away.
    AgentHub::CreateHubOnStart();
    const auto hub = AgentHub::Instance();
    ASSERT_TRUE(hub);
    EXPECT_TRUE(hub->stageAgentsCreated);
    EXPECT_EQ(activity->CountOf("callInitSdk"), 0) << "nothing goes to Java before it reports its agents";
    EXPECT_EQ(account->CountOf("callLinkAgent"), 0);

    // The message is sent through the engine, so its effects are checked after the following
    // Frame().
    SendToHub("recvAndroidAgentCreated");
    Frame();
    // The hub asks the activity for an agent by full Java class name. The kind GoogleAccount
    // becomes com.tandelle.sdk.agent.GoogleAccountAgent, and the account agent is asked for before
    // the pay agent.
    EXPECT_THAT(Texts(activity->CallsTo("getUnlinkAgent")[0]), ElementsAre("com.tandelle.sdk.agent.GoogleAccountAgent"));
    ASSERT_EQ(account->CallsTo("callLinkAgent").size(), 1u);
    const auto link = Texts(account->CallsTo("callLinkAgent")[0]);
    // The first link argument is the scene path of the engine-side agent, the same path to which
    // the replies further down are addressed.
    EXPECT_EQ(link[0], "AgentHub/AndroidAccountAgent_0");
    // Both sides are parsed before comparing, so spacing in the JSON text does not matter.
    EXPECT_EQ(platform::ParseJsonDocument(link[1]), platform::ParseJsonDocument(R"({"app_id":"42"})"));
    EXPECT_THAT(Texts(pay->CallsTo("callLinkAgent")[0]), ElementsAre("AgentHub/AndroidPayAgent_0", ""))
        << "no parameters: empty text";
    EXPECT_EQ(activity->CountOf("callInitSdk"), 1);
    EXPECT_FALSE(hub->Inited());

    // A second report is not filtered out: each agent is linked again, and callInitSdk goes from
    // one call to two.
    SendToHub("recvAndroidAgentCreated");
    Frame();
    EXPECT_EQ(account->CountOf("callLinkAgent"), 2);
    EXPECT_EQ(pay->CountOf("callLinkAgent"), 2);
    EXPECT_EQ(activity->CountOf("callInitSdk"), 2);

    // Inited needs an answer from both agents. After the account agent's success alone it stays
    // false, and the pay agent's success turns it true.
    android::SendEngineMessage("AgentHub/AndroidAccountAgent_0", "recvSdkInitSuccess", "");
    Frame();
    EXPECT_FALSE(hub->Inited()) << "the pay agent has not answered yet";
    android::SendEngineMessage("AgentHub/AndroidPayAgent_0", "recvSdkInitSuccess", "");
    Frame();
    EXPECT_TRUE(hub->Inited());
    EXPECT_TRUE(hub->Account()->Linked());
}

// Linking handles each agent on its own: an exception from one Java agent is caught and logged,
// and the loop still reaches the next agent and the SDK initialisation.
TEST_F(HubTest, AJavaFailureLinkingOneAgentLeavesItUnlinkedAndTheRestGoesOn) {
    auto account = JavaAgent("GoogleAccount");
    auto pay = JavaAgent("GooglePlayPay");
    account->Throw("callLinkAgent", "java.lang.IllegalStateException", "sdk not ready");
    UseBuild(AccountAndPayBuild());
    engine::LogCapture log;
    const auto hub = AgentHub::Instance();

    // Called directly rather than by message, so an escaping exception would show here and no
    // frame is needed.
    EXPECT_NO_THROW(hub->recvAndroidAgentCreated());
    EXPECT_FALSE(hub->Account()->Linked()) << "a refused link is no link";
    EXPECT_TRUE(hub->Pay()->Linked());
    EXPECT_EQ(pay->CountOf("callLinkAgent"), 1);
    // The SDK is initialised although one of the two links failed.
    EXPECT_EQ(activity->CountOf("callInitSdk"), 1);
    // Compares the whole error list, so the failed link must log exactly one error, made of the
    // object's name and the Java exception's type and message.
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              std::vector<std::string>{"AndroidAccountAgent_0 Link Failed : java.lang.IllegalStateException: sdk not ready"});

    // The next report from Java links it.
    account->Accept("callLinkAgent");
    // With the scripted exception lifted, a new report retries the link. This is why repeated
    // reports must not be dropped.
    hub->recvAndroidAgentCreated();
    EXPECT_TRUE(hub->Account()->Linked());
    EXPECT_EQ(activity->CountOf("callInitSdk"), 2);
}

// Covers the opposite order: Java has already reported, so the hub links as part of its own
// creation and no message is sent in this test.
TEST_F(HubTest, JavaSideFirstLinksDuringCreationAndInitialisesOnce) {
    // No Java pay agent is registered, so the activity answers that lookup with an empty value.
    auto account = JavaAgent("GoogleAccount");
    UseBuild(AccountAndPayBuild());

    const auto object = engine::GameObject::Create("AgentHub");
    // The component is added by hand because AgentHub::Instance() would not create the derived
    // class.
    const auto hub = object->AddComponent<JavaFirstHub>();
    EXPECT_EQ(account->CountOf("callLinkAgent"), 1);
    EXPECT_EQ(activity->CountOf("callInitSdk"), 1);
    EXPECT_EQ(activity->CountOf("getUnlinkAgent"), 2) << "the pay agent is asked for as well";
}

// Follows the names that agents give their game objects, the lookup by SDK type, and the empty
// agents that stand in for kinds without configuration.
TEST_F(HubTest, AgentsAreNamedByClassAndLowestFreeIndexAndEveryKindGetsOne) {
    SdkConfigBuild build;
    // Two configurations of the same class, told apart only by SDK type, force the use of a second
    // index.
    build.accountAgentConfigs = {AgentConfigFor(StageAccountAgent::AndroidAccountAgent, AndroidAgentType::None, UniversalSdkType::Google),
                                 AgentConfigFor(StageAccountAgent::AndroidAccountAgent, AndroidAgentType::None, UniversalSdkType::Guest)};
    UseBuild(build);
    engine::LogCapture log;

    const auto hub = AgentHub::Instance();
    const auto accounts = hub->GetAgents<AndroidAccountAgent>();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->gameObject().name(), "AndroidAccountAgent_0");
    EXPECT_EQ(accounts[1]->gameObject().name(), "AndroidAccountAgent_1");
    // The lookup goes by universal type, so Guest finds the second account agent although both
    // have the same class.
    EXPECT_EQ(hub->GetAccountAgent(UniversalSdkType::Guest), accounts[1]);
    EXPECT_TRUE(log.Contains("Create Agent CoreKit.Agent.AndroidAccountAgent : AndroidAccountAgent_1"));

    // No pay, ad or special configuration: one empty agent each.
    EXPECT_EQ(hub->Pay()->gameObject().GetPath(), "AgentHub/EmptyPayAgent_0");
    EXPECT_TRUE(hub->Pay().As<EmptyPayAgent>());
    EXPECT_EQ(hub->GetPayAgent(UniversalSdkType::Unknown), hub->Pay());
    EXPECT_FALSE(hub->GetPayAgent(UniversalSdkType::GooglePlay));
    EXPECT_TRUE(hub->Ad().As<EmptyAdAgent>());
    EXPECT_TRUE(hub->Special().As<EmptySpecialAgent>());
    // Two account agents plus one empty agent each for pay, ad and special make five.
    EXPECT_EQ(hub->GetAgents<SdkAgent>().size(), 5u);

    // A freed name is taken again before a higher one.
    engine::Object::DestroyImmediate(&accounts[0]->gameObject());
    // The object starts with an arbitrary name under the hub; adding the agent component renames
    // it. Index 0 was freed by the destruction above, so it is used again.
    const auto extra = engine::GameObject::Create("x", &hub->transform());
    extra->AddComponent<AndroidAccountAgent>();
    EXPECT_EQ(extra->name(), "AndroidAccountAgent_0");
    const auto third = engine::GameObject::Create("y", &hub->transform());
    third->AddComponent<AndroidAccountAgent>();
    // Indices 0 and 1 are both taken by now, so the next free one is 2.
    EXPECT_EQ(third->name(), "AndroidAccountAgent_2");
}

// Shows which agents Inited waits for, first with silent ad and special agents, then with a silent
// account agent.
TEST_F(HubTest, InitedCountsOnlyAccountAndPayAgents) {
    // Ad and special agents with Java kinds that never answer.
    SdkConfigBuild build;
    build.adAgentConfigs = {AgentConfigFor(StageAdAgent::AndroidAdAgent, AndroidAgentType::SamSungAd)};
    build.specialAgentConfigs = {AgentConfigFor(StageSpecialAgent::AndroidSpecialAgent, AndroidAgentType::SamSungSpecial)};
    UseBuild(build);
    EXPECT_TRUE(AgentHub::Instance()->Inited()) << "empty account and pay agents are initialised";

    // The reset discards the first hub, so that the next Instance() creates a new one from the
    // changed build. The folders are set again after it, as in the fixture's SetUp.
    engine::Engine::Reset();
    ApplyFolders();
    // An account agent without a Java kind is never linked and holds Inited back.
    build.accountAgentConfigs = {AgentConfigFor(StageAccountAgent::AndroidAccountAgent)};
    UseBuild(build);
    const auto hub = AgentHub::Instance();
    // The report cannot link this agent, because its configuration names no Java kind to ask for.
    hub->recvAndroidAgentCreated();
    EXPECT_FALSE(hub->Account()->Linked());
    EXPECT_FALSE(hub->Inited());
    // Inited depends on the success answer and not on the link: the agent is still unlinked, yet
    // its answer completes the hub.
    hub->Account()->recvSdkInitSuccess("");
    EXPECT_TRUE(hub->Inited());
}

// Without a configuration the hub still exists and counts as initialised, but it has no agents,
// not even empty ones, and asking for one throws.
TEST_F(HubTest, MissingConfigurationLeavesAnInitedHubWithoutAgents) {
    engine::LogCapture log;
    const auto hub = AgentHub::Instance();  // no distroConfig.bytes in the packaged assets
    ASSERT_TRUE(hub);
    EXPECT_TRUE(hub->Inited());
    EXPECT_FALSE(hub->stageAgentsCreated);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, SdkConfigManager::kMissingConfigMessage));
    try {
        // A missing agent is reported by an exception and not by an empty reference, so callers
        // need not test the result.
        hub->Account();
        FAIL() << "no account agent";
    } catch (const AgentNotFoundException& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("AccountAgent not found"));
    }
    EXPECT_THROW(hub->Pay(), AgentNotFoundException);

    // With no stage agents made, the Java report must neither start the SDK nor log the missing
    // configuration a second time.
    SendToHub("recvAndroidAgentCreated");
    Frame();
    EXPECT_EQ(activity->CountOf("callInitSdk"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << "logged once";
}

TEST_F(HubTest, OnlyRegisteredAgentClassesAreMade) {
    SdkConfigBuild build;
    build.payAgentConfigs = {AgentConfigFor(StagePayAgent::SteamPayAgent)};
    UseBuild(build);
    engine::LogCapture log;
    const auto hub = AgentHub::Instance();
    EXPECT_THAT(log.Messages(engine::LogType::Error),
                ElementsAre("Cannot Find Type CoreKit.Agent.SteamPayAgent", "Class Not Fount: CoreKit.Agent.SteamPayAgent"));
    EXPECT_THROW(hub->Pay(), AgentNotFoundException) << "a named class that is missing gets no empty agent";
}

// Each role call updates the hub's stored user info and then sends all of it, so values from
// earlier calls travel along with later ones.
TEST_F(HubTest, RoleCallsSendTheWholeUserInfoAndKeepWhatIsNotGiven) {
    UseBuild({});
    const auto hub = AgentHub::Instance();
    hub->userInfo.SetUserId("u1");
    hub->callEnterGame("10", "Hero", "r1");
    hub->callRoleLevelUp("12");
    // The empty role id does not overwrite the stored one: the message carries r1 from
    // callEnterGame together with the new name Knight.
    hub->callCreateRole("", "Knight");

    const auto sent = [&](const char* method) {
        // Takes the first argument of the first recorded call to the method and parses it as JSON.
        return platform::ParseJsonDocument(activity->CallsTo(method).at(0).at(0).AsString());
    };
    const auto levelUp = sent("callRoleLevelUp");
    EXPECT_EQ(levelUp["RoleLevel"], "12");
    EXPECT_EQ(levelUp["RoleName"], "Hero");
    EXPECT_EQ(levelUp["RoleId"], "r1");
    EXPECT_EQ(levelUp["UserId"], "u1");
    // A field that was never set is sent as null and not left out, which is why the object has its
    // full nine members.
    EXPECT_TRUE(levelUp["ServerId"].is_null());
    EXPECT_EQ(levelUp.size(), 9u);
    // Checks the member order as well: sorted by name, RoleId would come before UserId.
    EXPECT_EQ(levelUp.begin().key(), "UserId");
    const auto created = sent("callCreateRole");
    EXPECT_EQ(created["RoleId"], "r1");
    EXPECT_EQ(created["RoleName"], "Knight");
}

// Messages and InvokeSdkMethod reach agent methods by name, and only names the receiver accepts
// may run.
TEST_F(HubTest, UnknownMessageNamesAreRefused) {
    auto pay = JavaAgent("GooglePlayPay");
    UseBuild(AccountAndPayBuild());
    const auto hub = AgentHub::Instance();
    hub->recvAndroidAgentCreated();
    engine::LogCapture log;

    // Neither name is an incoming message: one is a lifecycle method, the other a call that goes
    // out to Java. Each must end in a warning without running.
    android::SendEngineMessage("AgentHub/AndroidPayAgent_0", "OnDestroy", "");
    android::SendEngineMessage("AgentHub", "callInitSdk", "");
    Frame();
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2u);
    // The one call comes from linking at the top of the test; a second would mean that the message
    // had run the method.
    EXPECT_EQ(activity->CountOf("callInitSdk"), 1) << "only the linking's own call";
    EXPECT_TRUE(hub->Pay());

    // Invoking by name reports the outcome in its result: false and an error for an unknown name,
    // true for a known one, whose argument is then passed on to Java.
    EXPECT_FALSE(hub->Pay()->InvokeSdkMethod("callPay", "x"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Method not found : callPay in AndroidPayAgent"));
    EXPECT_TRUE(hub->Pay()->InvokeSdkMethod("callConfirmPaySuccess", "gp-1"));
    EXPECT_THAT(Texts(pay->CallsTo("callConfirmPaySuccess").at(0)), ElementsAre("gp-1"));
}

// CallJNIWithSafeThread attaches a worker to the JVM around an action. The detach must also happen
// when the action throws, and the exception must still reach the caller.
TEST_F(HubTest, SafeThreadCallAttachesAndDetachesAWorkerOnceEvenWhenTheActionThrows) {
    auto util = android::ScriptedFake::Register("com.tandellesdk.Util");
    util->Answer("ping", "pong");
    // Starting at -1 makes the comparisons with 2 fail if the worker never gets as far as storing
    // the counts.
    std::atomic<int> attaches{-1}, detaches{-1};
    std::string answer;
    bool threw = false, refusedWithout = false;
    std::thread worker([&] {
        // Control check: on a worker that is not attached, looking up a Java class throws.
        try {
            android::JavaClass::Get("com.tandellesdk.Util");
        } catch (const android::JavaException&) {
            refusedWithout = true;
        }
        AgentHub::CallJNIWithSafeThread([&] { answer = android::JavaClass::Get("com.tandellesdk.Util").CallStatic<std::string>("ping"); });
        try {
            AgentHub::CallJNIWithSafeThread([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        // Read on the worker because the count without an argument is the calling thread's. One
        // attach for the successful call and one for the throwing call make two, with as many
        // detaches.
        attaches = android::JavaVm::AttachCount();
        detaches = android::JavaVm::DetachCount();
    });
    worker.join();
    EXPECT_TRUE(refusedWithout);
    EXPECT_EQ(answer, "pong");
    EXPECT_TRUE(threw);
    EXPECT_EQ(attaches, 2);
    EXPECT_EQ(detaches, 2);

    AgentHub::CallJNIWithSafeThread([] {});
    // The main thread's own count is still zero, although the worker attached twice.
    EXPECT_EQ(android::JavaVm::AttachCount(), 0) << "the main thread never attaches";
    EXPECT_FALSE(AgentHub::TryAttachCurrentThreadToJvm());
}

// Only the call that made an attachment may end it. Otherwise a nested call would leave the rest
// of the outer action without Java access.
TEST_F(HubTest, SafeThreadCallLeavesAnAttachmentItDidNotMake) {
    auto util = android::ScriptedFake::Register("com.tandellesdk.Util");
    util->Answer("ping", "pong");
    // Each flag starts with the value that would fail its check, so an assignment that never
    // happens is noticed.
    bool attachedAfterNested = false, attachedAfterOwn = true, attachedAfterSelf = false;
    std::string inner;
    std::thread worker([&] {
        // Nested: only the outer call attaches and detaches.
        AgentHub::CallJNIWithSafeThread([&] {
            AgentHub::CallJNIWithSafeThread([] {});
            attachedAfterNested = android::JavaVm::IsCurrentThreadAttached();
            // A real Java call after the nested one shows that the attachment still works.
            inner = android::JavaClass::Get("com.tandellesdk.Util").CallStatic<std::string>("ping");
        });
        attachedAfterOwn = android::JavaVm::IsCurrentThreadAttached();
        // A worker that attached itself keeps its attachment.
        android::JavaVm::AttachCurrentThread();
        // The thread is already attached by hand, so this call must neither attach nor detach.
        AgentHub::CallJNIWithSafeThread([] {});
        attachedAfterSelf = android::JavaVm::IsCurrentThreadAttached();
        android::JavaVm::DetachCurrentThread();
    });
    // The id is taken before join, because a joined std::thread no longer reports the id of the
    // thread it ran.
    const auto id = worker.get_id();
    worker.join();
    EXPECT_TRUE(attachedAfterNested);
    EXPECT_EQ(inner, "pong");
    EXPECT_FALSE(attachedAfterOwn);
    EXPECT_TRUE(attachedAfterSelf);
    // The outer call and the manual attachment make two; the nested call and the call on the
    // self-attached thread add none.
    EXPECT_EQ(android::JavaVm::AttachCount(id), 2);
    EXPECT_EQ(android::JavaVm::DetachCount(id), 2);
}

// Actions queued on a worker wait for the next frame on the main thread and run in the order
// queued. One that throws is logged and does not stop those after it.
TEST_F(HubTest, DispatcherRunsWorkerActionsInOrderNextFrameDespiteAFailure) {
    UseBuild({});
    AgentHub::Instance();
    engine::LogCapture log;
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            TandelleMainThreadDispatcher::ExecuteUpdate([i, &ran] {
                if (i == 40) throw std::runtime_error("action 40 failed");
                ran.push_back(i);
                // Queued while the dispatcher is running its actions, so it belongs to the
                // following frame; the marker 1000 shows when it ran.
                if (i == 99) TandelleMainThreadDispatcher::ExecuteUpdate([&ran] { ran.push_back(1000); });
            });
        // A null action must neither disturb the frame nor add an entry.
        TandelleMainThreadDispatcher::ExecuteUpdate(nullptr);
    });
    worker.join();
    EXPECT_TRUE(ran.empty());

    Frame();
    ASSERT_EQ(ran.size(), 99u);
    // Of the values 0 to 99 only 40 is missing, so entries shift by one from there: index 39 holds
    // 39, index 40 holds 41 and index 98 holds 99.
    for (int i = 0; i < 99; ++i) EXPECT_EQ(ran[i], i < 40 ? i : i + 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "action 40 failed"));

    Frame();
    EXPECT_EQ(ran.size(), 100u) << "queued from an action: the next frame";
    EXPECT_EQ(ran.back(), 1000);
    Frame();
    EXPECT_EQ(ran.size(), 100u) << "nothing runs twice";
}

// Takes the whole start-up path: a configuration file on disk, Engine::Start, and a hub that must
// exist when the first scene is built.
TEST_F(HubTest, StartUpHookMakesTheHubBeforeTheFirstSceneFromThePackagedConfiguration) {
    // The player's configuration: what its packaged-assets folder holds as "distroConfig.bytes".
    const auto config = BuildTool::ConfigWriter::ParseGameConfig(ReadAll(std::string(COREKIT_FIXTURES) + "/playerDistroConfig.json"));
    BuildTool::ConfigWriter::SaveConfig(config, SdkConfigManager::GameConfigPath());
    // Static, so the registered scene callback needs no capture of a local that ends with the
    // test. It is reset below because a static keeps its value if the test is repeated.
    static bool hubBeforeScene;
    hubBeforeScene = false;
    engine::SceneManager::RegisterScene("HubFirstScene", [](engine::Scene) {
        hubBeforeScene = static_cast<bool>(engine::GameObject::Find("AgentHub/EmptyPayAgent_0"));
    });
    android::SetEngineMessageSink(nullptr);  // the hook installs its own

    engine::Engine::Start("HubFirstScene");
    // The file is removed as soon as start-up has read it, since another test relies on there
    // being no packaged configuration.
    std::filesystem::remove(SdkConfigManager::GameConfigPath());
    EXPECT_TRUE(hubBeforeScene);
    const auto hub = AgentHub::Instance();
    EXPECT_EQ(hub->GetPayAgent(UniversalSdkType::GooglePlay), hub->Pay());
    EXPECT_EQ(hub->GetAccountAgent(UniversalSdkType::Guest), hub->Account());
    EXPECT_TRUE(hub->Inited());
    EXPECT_EQ(AgentHub::mainThread(), std::this_thread::get_id());

    engine::SceneManager::LoadScene("HubFirstScene");
    Frame();
    // Comparing with the earlier reference shows that the scene load neither destroyed nor
    // replaced the hub.
    EXPECT_EQ(AgentHub::Instance(), hub) << "kept across scene loads";

    std::string focus;
    hub->Callback().onAudioFocus.Add([&](std::string text) { focus = text; });
    SendToHub("recvAudioFocusResult", "gain");
    Frame();
    EXPECT_EQ(focus, "gain") << "Java's messages reach the hub through the sink the hook installed";
}
