/*
 * Checks single agents and the events they raise: pay, ad, account and special agents, the
 * SdkCallback events, and the text forms of the payloads. The agent tests mostly go through the
 * hub, setting a build first and linking with recvAndroidAgentCreated. Calls to Java are then read
 * from the scripted fakes, while answers come back as engine messages or direct recv calls.
 * Messages and ad callbacks take effect on the next Frame(), so the place of that call matters in
 * each test. The SdkCallback and payload tests need no hub and use their objects directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "AgentTestSupport.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidAdAgent.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidPayAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/EmptyAgents.h"
#include "corekit/Sdk/Agent/Param/ParamLogin.h"
#include "engine/GameObject.h"

using namespace CoreKit::Agent;
using namespace corekit_test;
using ::testing::ElementsAre;

namespace {

using AgentsTest = AgentFixture;

// Booleans are written as true or false, since a call can mix them with text; anything else is
// read with AsString.
std::vector<std::string> Texts(const android::JavaArgs& args) {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(a.Type() == android::JavaType::Bool ? (a.AsBool() ? "true" : "false") : a.AsString());
    return out;
}

// One Android pay agent, for Google Play's Java pay agent.
SdkConfigBuild AndroidPayBuild() {
    // Only pay is configured, so the hub fills the other kinds with empty agents.
    SdkConfigBuild build;
    build.payAgentConfigs = {AgentConfigFor(StagePayAgent::AndroidPayAgent, AndroidAgentType::GooglePlayPay)};
    return build;
}

// Keeps each payment with its state in the order received. The record is a shared pointer and may
// be null, so tests must check it before reading it.
struct PayRecorder {
    std::vector<std::pair<std::shared_ptr<ParamPay>, PayState>> seen;
    void OnPay(std::shared_ptr<ParamPay> record, PayState state, AgentRef) { seen.emplace_back(std::move(record), state); }
};

}  // namespace

// Follows a payment message from Java to the onPay event: the message name selects the state, and
// the text is split at semicolons into order id, product id and extra.
TEST_F(AgentsTest, AndroidPayTextsBecomePayEvents) {
    UseBuild(AndroidPayBuild());
    const auto hub = AgentHub::Instance();
    PayRecorder recorder;
    hub->Callback().onPay.Add(&recorder, &PayRecorder::OnPay);

    struct Case {
        const char* message;
        const char* text;
        PayState state;
        std::optional<std::string> orderId, productId, extra;
    };
    // A missing piece stays unset while an empty piece is an empty string. The empty text is one
    // empty piece, so only orderId is set; two semicolons give three empty pieces; a fourth piece
    // is dropped.
    const Case cases[] = {
        {"recvPaySuccess", "o1;p1", PayState::Success, "o1", "p1", std::nullopt},
        {"recvPayFail", "o2;p2;x;ignored", PayState::Fail, "o2", "p2", "x"},
        {"recvPayCancel", "", PayState::Cancel, "", std::nullopt, std::nullopt},
        {"recvPayUnknown", ";;", PayState::Unknown, "", "", ""},
    };
    // All messages are sent before a single frame, so the comparison by index also checks that
    // they are handled in the order sent.
    for (const auto& c : cases) android::SendEngineMessage("AgentHub/AndroidPayAgent_0", c.message, c.text);
    Frame();
    ASSERT_EQ(recorder.seen.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const auto& [record, state] = recorder.seen[i];
        ASSERT_TRUE(record);
        EXPECT_EQ(state, cases[i].state);
        EXPECT_EQ(record->orderId, cases[i].orderId);
        EXPECT_EQ(record->productId, cases[i].productId);
        EXPECT_EQ(record->extra, cases[i].extra);
        // The text has no place for a purchase token, so it stays unset in each case.
        EXPECT_FALSE(record->purchaseToken);
    }

    // The empty pay agent reads no record.
    engine::Engine::Reset();
    ApplyFolders();
    UseBuild({});
    recorder.seen.clear();
    AgentHub::Instance()->Callback().onPay.Add(&recorder, &PayRecorder::OnPay);
    android::SendEngineMessage("AgentHub/EmptyPayAgent_0", "recvPaySuccess", "o1;p1");
    Frame();
    ASSERT_EQ(recorder.seen.size(), 1u);
    // The event is still raised for the empty agent, but with a null record although the text
    // looks like an order.
    EXPECT_FALSE(recorder.seen[0].first);
}

// Handlers are called one by one with each exception caught and logged, so a failing handler
// cannot keep the event from the handlers added after it.
TEST(SdkCallbackTest, AThrowingSubscriberDoesNotHideTheEventFromTheOthers) {
    SdkCallback callback;
    engine::LogCapture log;
    std::vector<PayState> payments;
    std::vector<std::string> texts;
    // The throwing handler is added first, so that the recording one is reached only if the
    // exception is contained.
    callback.onPay.Add([](const SdkCallback::PayRecord&, PayState, const AgentRef&) { throw std::runtime_error("game handler broke"); });
    callback.onPay.Add([&](const SdkCallback::PayRecord&, PayState state, const AgentRef&) { payments.push_back(state); });
    callback.onDisAgreePrivacy.Add([](const std::string&) { throw std::logic_error("first"); });
    callback.onDisAgreePrivacy.Add([&](const std::string& text) { texts.push_back(text); });

    callback.OnPaySuccess(std::make_shared<ParamPay>(), {});
    callback.OnPayCancel(nullptr, {});
    callback.OnDisAgreePrivacy("refused");
    EXPECT_THAT(payments, ElementsAre(PayState::Success, PayState::Cancel));
    EXPECT_THAT(texts, ElementsAre("refused"));
    // The pay handler fails once for each of the two payments and the privacy handler once. Each
    // line names the event whose handler failed.
    EXPECT_THAT(log.Messages(engine::LogType::Error),
                ElementsAre("SdkCallback onPay handler failed: game handler broke",
                            "SdkCallback onPay handler failed: game handler broke",
                            "SdkCallback onDisAgreePrivacy handler failed: first"));
}

// A product request made before the link is held back and sent to Java later, grouped into one
// call per group with the product ids joined by commas.
TEST_F(AgentsTest, ProductRequestsWaitForTheLinkAndSkipSubscriptions) {
    auto pay = JavaAgent("GooglePlayPay");
    UseBuild(AndroidPayBuild());
    const auto hub = AgentHub::Instance();
    using R = BasePayAgent::ProductRequestInfo;
    // The list mixes two consumables with a subscription between them, so the filter has to skip
    // an entry in the middle.
    hub->Pay()->callRequestProductInfo(std::vector<R>{{"gold", ConsumeType::Consumable, {}},
                                                      {"vip", ConsumeType::Subscription, {}},
                                                      {"gem", ConsumeType::Consumable, {}}});
    EXPECT_EQ(pay->CountOf("callRequestProductInfo"), 0) << "not linked yet";

    hub->recvAndroidAgentCreated();
    // The request goes out after the link and this message, although callRequestProductInfo is not
    // called again.
    android::SendEngineMessage("AgentHub/AndroidPayAgent_0", "recvInitProductInfos", "");
    Frame();
    // The first group carries gold and gem, the second is sent even though it is empty, and vip
    // appears in neither.
    EXPECT_THAT(pay->CallsTo("callRequestProductInfo"),
                ElementsAre(android::JavaArgs{"0", "gold,gem"}, android::JavaArgs{"1", ""}));
}

// When the ad is not ready, callShowAdOrLoad returns false, runs the not-ready callback before
// returning and asks Java to load the ad. The load is throttled, the callback is not.
TEST_F(AgentsTest, ShowAdOrLoadLoadsThroughTheThrottleAndReportsNotReadyAtOnce) {
    auto ads = JavaAgent("SamSungAd");
    // Java keeps answering that no ad is ready, so each attempt takes the loading path.
    ads->Answer("callIsAdReady", false);
    SdkConfigBuild build;
    auto ad = AgentConfigFor(StageAdAgent::AndroidAdAgent, AndroidAgentType::SamSungAd);
    CoreKit::Config::AdConfig daily;
    daily.adName = "Daily Reward";
    daily.adId = "a1";
    daily.adType = AdType::Interstitial;
    ad.ads = {daily};
    build.adAgentConfigs = {ad};
    UseBuild(build);
    engine::Engine::TickFrames(5, 0.02f);  // a running clock for the throttle
    const auto hub = AgentHub::Instance();
    hub->recvAndroidAgentCreated();
    // Linking hands the ad configurations to Java once.
    ASSERT_EQ(ads->CountOf("callSyncAdConfigs"), 1);

    int notReady = 0;
    // The name is written without the space and capitals of Daily Reward, and still leads to the
    // ad id a1.
    EXPECT_FALSE(hub->Ad()->callShowAdOrLoad("dailyreward", nullptr, [&] { ++notReady; }, nullptr));
    EXPECT_EQ(notReady, 1) << "at once, not next frame";
    EXPECT_THAT(Texts(ads->CallsTo("callLoadAd").at(0)), ElementsAre("a1", "Interstitial"))
        << "found ignoring case and spaces";
    // No frame has passed since the first attempt, so the throttle drops this load; the callback
    // still runs and the counter reaches 2.
    hub->Ad()->callShowAdOrLoad("DAILY reward", nullptr, [&] { ++notReady; }, nullptr);
    EXPECT_EQ(notReady, 2);
    EXPECT_EQ(ads->CountOf("callLoadAd"), 1) << "a second load in the same window is dropped";

    // Sixty frames of 0.02 seconds move the clock on by 1.2 seconds, enough for the throttle to
    // let another load through.
    engine::Engine::TickFrames(60, 0.02f);
    // All three callbacks may be null, including the one that this path would otherwise run.
    hub->Ad()->callShowAdOrLoad("daily reward", nullptr, nullptr, nullptr);
    EXPECT_EQ(ads->CountOf("callLoadAd"), 2) << "a new window";

    // The text is turned into a boolean before it reaches Java: "0" arrives as true and the empty
    // text as false.
    hub->Ad()->callSetAdPersonalized("0");
    hub->Ad()->callSetAdPersonalized("");
    EXPECT_THAT(ads->CallsTo("callSetAdPersonalized"), ElementsAre(android::JavaArgs{true}, android::JavaArgs{false}));
}

namespace {

// The base ad agent's own callLoadAllAd, with the ad each load finds.
class LoadRecordingAdAgent : public BaseAdAgent {
public:
    std::vector<std::string> loaded;
    void callEntryAdScenario(const std::string&) override {}
    // Records which configuration the name leads to, not the name itself, so a lookup that stops
    // at the wrong ad becomes visible. An ad without an id would show as a question mark.
    void callLoadAd(const AdName& adName) override { loaded.push_back(GetAdByName(adName).adId.value_or("?")); }
    bool callIsAdReady(const std::string&) override { return false; }
};

}  // namespace

// Loading all ads goes through a lookup by name for each, so an unset name and an empty name must
// stay different keys.
TEST_F(AgentsTest, BaseLoadAllAdFindsAnAdWithoutAName) {
    auto config = std::make_shared<AdAgentConfig>();
    for (const auto& [name, id] : {std::pair<std::optional<std::string>, std::string>{std::nullopt, "unnamed"},
                                   {"", "empty"}, {"Daily", "daily"}}) {
        CoreKit::Config::AdConfig ad;
        ad.adName = name;
        ad.adId = id;
        config->ads.push_back(ad);
    }
    // The agent is used without a hub, so the test has to pass the configuration to Setup itself
    // before loading.
    const auto object = engine::GameObject::Create("ads");
    const auto agent = object->AddComponent<LoadRecordingAdAgent>();
    agent->Setup(config);
    agent->callLoadAllAd();
    // If unset and empty names were treated as equal, the second lookup would stop at the first ad
    // and the list would start with unnamed twice.
    EXPECT_THAT(agent->loaded, ElementsAre("unnamed", "empty", "daily")) << "a missing name matches only a missing name";
}

// A vector passed to Call must arrive as one array argument and not be spread into one argument
// per element.
TEST_F(AgentsTest, TypedArraysTravelAsOneJavaArray) {
    auto pay = JavaAgent("GooglePlayPay");
    UseBuild(AndroidPayBuild());
    const auto hub = AgentHub::Instance();
    hub->recvAndroidAgentCreated();
    hub->Pay()->Call("setFlags", std::vector<bool>{true, false});
    hub->Pay()->Call("setCounts", std::vector<std::int32_t>{3, -1});
    // The expected argument list has a single entry that holds the whole vector; two separate
    // booleans would not match.
    EXPECT_THAT(pay->CallsTo("setFlags"), ElementsAre(android::JavaArgs{std::vector<bool>{true, false}}));
    EXPECT_THAT(pay->CallsTo("setCounts"), ElementsAre(android::JavaArgs{std::vector<std::int32_t>{3, -1}}));
}

// The three callbacks given to callShowAd are stored until a message from Java asks for one. Each
// runs at most once, and completion also discards the fail callback.
TEST_F(AgentsTest, AdCallbacksRunNextFrameAndAreConsumedByTheirMessages) {
    auto ads = JavaAgent("SamSungAd");
    ads->Answer("callIsAdReady", true);
    SdkConfigBuild build;
    build.adAgentConfigs = {AgentConfigFor(StageAdAgent::AndroidAdAgent, AndroidAgentType::SamSungAd)};
    UseBuild(build);
    const auto hub = AgentHub::Instance();
    hub->recvAndroidAgentCreated();
    engine::LogCapture log;

    std::vector<std::string> ran;
    // The build lists no ads, so the name cannot be found. That is logged, but the call still goes
    // to Java with an empty id and the type RewardVideo.
    hub->Ad()->callShowAd("reward", [&] { ran.push_back("complete"); }, [&] { ran.push_back("fail"); },
                          [&] { ran.push_back("close"); });
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Can't  find ad by Name : reward"));
    EXPECT_THAT(ads->CallsTo("callShowAd"), ElementsAre(android::JavaArgs{"", "RewardVideo"}));

    // Although called directly on the agent, the message only queues the callback, which runs on
    // the next frame.
    hub->Ad()->recvAdComplete("java-id");
    EXPECT_TRUE(ran.empty()) << "deferred to the dispatcher";
    Frame();
    EXPECT_THAT(ran, ElementsAre("complete"));

    const std::string path = "AgentHub/AndroidAdAgent_0";

    // The three messages after completion leave only close to run: fail was discarded by the
    // completion, and complete has already been used.
    android::SendEngineMessage(path, "recvAdFail", "");
    android::SendEngineMessage(path, "recvAdClose", "");
    android::SendEngineMessage(path, "recvAdComplete", "");
    Frame();
    EXPECT_THAT(ran, ElementsAre("complete", "close")) << "the completion cleared fail; close was waiting";
}

// The hub's user info is cleared before onLogout is raised, so a handler that reads it already
// sees the logged-out state.
TEST_F(AgentsTest, BaseLogoutIsReportedAtOnceWithTheUserInfoAlreadyEmpty) {
    UseBuild({});
    const auto hub = AgentHub::Instance();
    hub->userInfo.SetUserId("u1");
    // Starts with a text instead of being unset, so finding it unset later proves that the handler
    // ran and saw no user id.
    std::optional<std::string> userIdSeen = "unset";
    AgentRef from;
    hub->Callback().onLogout.Add([&](AgentRef agent) {
        userIdSeen = AgentHub::Instance()->userInfo.UserId;
        from = agent;
    });

    // No frame follows: the base agent reports the logout itself, within the call.
    hub->Account()->callLogout("");
    EXPECT_EQ(userIdSeen, std::nullopt);
    EXPECT_EQ(from, hub->Account());

    std::optional<SdkError> failure;
    hub->Callback().onLoginFail.Add([&](SdkError e, AgentRef) { failure = e; });
    android::SendEngineMessage("AgentHub/EmptyAccountAgent_0", "recvLoginFail", "denied");
    Frame();
    ASSERT_TRUE(failure);
    // Plain text from Java becomes the message of the error, and the code falls back to
    // DefaultError.
    EXPECT_EQ(failure->errorCode, "DefaultError");
    EXPECT_EQ(failure->message, "denied");
    EXPECT_TRUE(hub->Account()->InvokeSdkMethod("recvLogout", ""));
}

// Access without a Java agent must not fail hard: each call logs an error and returns a default,
// which is false, an empty text or a zero handle.
TEST_F(AgentsTest, UnlinkedAgentsLogAndAnswerDefaults) {
    SdkConfigBuild build;
    build.specialAgentConfigs = {AgentConfigFor(StageSpecialAgent::AndroidSpecialAgent, AndroidAgentType::SamSungSpecial)};
    UseBuild(build);
    engine::LogCapture log;
    const auto special = AgentHub::Instance()->Special();
    EXPECT_FALSE(special->callCanShowExitDialog());
    EXPECT_EQ(special->callGetChannelId(), "");
    EXPECT_EQ(special->GetRawObject(), 0u);
    EXPECT_EQ(special->GetRawClass(), 0u);
    // Four calls were made above and each logs once; creating the unlinked agent logs no error
    // itself.
    EXPECT_EQ(log.Count(engine::LogType::Error), 4u) << "every access through the unlinked agent is logged";
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "AndroidSpecialAgent's AndroidAgent not linked, but still try to access it. "));

    // No Java agent was registered, so the activity returns an empty value, and the failed link
    // gets its own error.
    AgentHub::Instance()->recvAndroidAgentCreated();  // the activity knows no such Java agent
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "AndroidSpecialAgent_0 Link Failed : AndroidAgent is Null!"));
    EXPECT_FALSE(special->Linked());
}

// Registrations are counted, so a handler added twice runs twice and has to be removed twice.
// Raising works on a copy of the list, so a handler may remove itself meanwhile.
TEST(SdkCallbackEvents, EqualMemberHandlersRemoveOneRegistrationAndRaisingUsesASnapshot) {
    SdkCallback callback;
    PayRecorder recorder;
    callback.onPay.Add(&recorder, &PayRecorder::OnPay);
    callback.onPay.Add(&recorder, &PayRecorder::OnPay);
    callback.OnPaySuccess(nullptr, {});
    EXPECT_EQ(recorder.seen.size(), 2u);
    EXPECT_TRUE(callback.onPay.Remove(&recorder, &PayRecorder::OnPay));
    callback.OnPayCancel(nullptr, {});
    // Two calls from the first event plus one from the second make three, so Remove took away a
    // single registration.
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen.back().second, PayState::Cancel);
    EXPECT_TRUE(callback.onPay.Remove(&recorder, &PayRecorder::OnPay));
    EXPECT_FALSE(callback.onPay.Remove(&recorder, &PayRecorder::OnPay));

    // A handler that unsubscribes itself while the event is raised.
    int calls = 0, others = 0;
    // Declared before Add because the handler captures it by reference and needs the token that
    // Add returns only afterwards.
    platform::Event<std::string>::Token self = 0;
    self = callback.onAudioFocus.Add([&](std::string) {
        ++calls;
        callback.onAudioFocus.Remove(self);
    });
    callback.onAudioFocus.Add([&](std::string) { ++others; });
    // On the first event the handler removes itself, yet the one after it still runs. The second
    // event reaches only that other one, which gives 1 and 2.
    callback.OnAudioFocus("gain");
    callback.OnAudioFocus("loss");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(others, 2);

    EXPECT_FALSE(callback.IsUmpFormRequired());
    callback.ShowUmpPrivacyForm();  // nothing set: nothing happens
}

// Four threads add, remove and raise on the same event at once; no registration may be lost and no
// removal missed.
TEST(SdkCallbackEvents, SubscribingFromManyThreadsLosesNoHandler) {
    SdkCallback callback;
    std::atomic<int> raised{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto token = callback.onMediaChange.Add([&](std::string) { ++raised; });
                // Tokens from even rounds are removed at once, so each thread leaves 100 of its
                // 200 handlers and the four together leave 400.
                if (i % 2 == 0) callback.onMediaChange.Remove(token);
                callback.OnMediaChange("x");
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(callback.onMediaChange.Count(), 400u);
    // The threads raised the event themselves an unpredictable number of times into this counter,
    // so it is cleared before the single call that is checked.
    raised = 0;
    callback.OnMediaChange("x");
    EXPECT_EQ(raised, 400);
}

// The text forms list fields as name and value, leaving out unset fields and the tokens.
TEST(BridgePayloads, TextFormsLeaveOutTokens) {
    ParamPay pay;
    pay.orderId = "o1";
    pay.productId = "gold";
    // Set on purpose, so that its absence from the expected text means something.
    pay.purchaseToken = "secret-purchase";
    EXPECT_EQ(pay.ToString(), "orderId:o1 productId:gold");
    // The channel order id appears in the text under the label thirdOrderId, which differs from
    // the field's name.
    pay.channelOrderId = "GPA.1";
    EXPECT_EQ(pay.ToString(), "orderId:o1 productId:gold thirdOrderId:GPA.1");

    ParamLogin login;
    login.name = "n";
    login.token = "secret-login";
    // An empty value here, and the expected text shows no email entry for it.
    login.email = "";
    login.extra = "e";
    EXPECT_EQ(login.ToString(), "ParamLogin name:n extra:e");
}
