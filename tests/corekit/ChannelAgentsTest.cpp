/*
 * Checks how the channel agents for pay, accounts and ads work with their Java counterparts, which
 * are played by scripted fakes. A test scripts the fake, puts a build configuration in use and
 * tells the hub that the Java agents exist; the hub then holds linked agents. Requests made on an
 * agent are read back as calls recorded by the fake, and answers travel the other way as engine
 * messages followed by a frame. Results come out through tasks or through the hub's callbacks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "AgentTestSupport.h"
#include "corekit/Sdk/Agent/AgentFactory.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelAccountAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelAdAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelPayAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/GooglePlayPayAgent.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Util/Type.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "engine/Application.h"
#include "json/Json.h"

using namespace CoreKit::Agent;
using namespace corekit_test;
using ::testing::ElementsAre;

namespace {

// A request that nobody answers shows up as a failed expectation after ten seconds. EXPECT is used
// because ASSERT needs a function returning void.
template <class T>
T Await(const platform::Task<T>& task) {
    EXPECT_TRUE(task.Wait(std::chrono::seconds(10)));
    return task.Result();
}

class ChannelAgentsTest : public AgentFixture {
protected:
    // One pay agent of that class, linked to its Java agent.
    template <class Agent>
    engine::Ref<Agent> LinkedPay(StagePayAgent stage, AndroidAgentType java, const std::string& kind,
                                 const std::vector<std::pair<std::string, android::JavaValue>>& fields = {}) {
        // The order is fixed: the fake and the configuration must be in place before the hub hears
        // that the Java agents were created, because the agent is expected to be linked right
        // after.
        javaPay = JavaAgent(kind, fields);
        SdkConfigBuild build;
        build.payAgentConfigs = {AgentConfigFor(stage, java)};
        UseBuild(build);
        auto hub = AgentHub::Instance();
        hub->recvAndroidAgentCreated();
        auto agent = hub->Pay().As<Agent>();
        EXPECT_TRUE(agent && agent->Linked());
        return agent;
    }

    // The message is addressed by the agent's path, and the frame that follows gives the engine
    // the chance to deliver it. Tests can therefore check the effect directly after this call.
    void ToAgent(const engine::Ref<SdkAgent>& agent, const std::string& method, const std::string& text) {
        android::SendEngineMessage(agent->GetPath(), method, text);
        Frame();
    }

    // Focus is dropped first so that the second call is a real change from lost to regained, with
    // a frame after each.
    static void RegainFocus() {
        engine::Engine::SetApplicationFocus(false);
        Frame();
        engine::Engine::SetApplicationFocus(true);
        Frame();
    }

    std::shared_ptr<android::ScriptedFake> javaPay;

    // The pre-pay JSON member that carries Java's answer to `method`, read from a fresh hub.
    template <class Agent>
    platform::JsonValue PrePayMember(StagePayAgent stage, AndroidAgentType java, const std::string& kind,
                                     const std::string& method, const std::string& member, android::JavaValue answer) {
        engine::Engine::Reset();
        auto agent = LinkedPay<Agent>(stage, java, kind);
        // LinkedPay puts a new fake in javaPay, so the answer is scripted after it and before
        // callPrePayInfo asks for the value.
        javaPay->Answer(method, std::move(answer));
        const auto result = Await(agent->callPrePayInfo({}));
        EXPECT_EQ(result.PayWayOptionType, PayWayOptionType::Select);
        return platform::ParseJsonDocument(result.Extra.value_or("{}")).at(member);
    }
};

// Keeps reports in the order they arrive. It is registered by address, so it must outlive the last
// onPay report of its test.
struct PayRecorder {
    std::vector<std::pair<std::shared_ptr<ParamPay>, PayState>> seen;
    void OnPay(std::shared_ptr<ParamPay> record, PayState state, AgentRef) { seen.emplace_back(std::move(record), state); }
};

// The agents are looked up by text, so a class that isn't registered under its full name, or lacks
// the AgentFactory attribute, would compile without complaint and be missed only at run time.
TEST_F(ChannelAgentsTest, EveryChannelAgentClassIsRegisteredByNameWithAFactory) {
    for (const char* name : {"BaiDuPayAgent", "BiliBiliPayAgent", "ByteDancePayAgent", "Game4399AdAgent", "Game4399PayAgent",
                             "Game4399SpecialAgent", "Game7723PayAgent", "GooglePlayPayAgent", "GlobalAggregationAgent",
                             "GooglePlaySpecialAgent", "HuaWeiOVSPayAgent", "KuaiShouPayAgent", "PayerMaxPayAgent",
                             "PingXXPayAgent", "ZedazEvaAccountAgent", "ZedazEvaAdAgent", "ZedazEvaPayAgent", "UCPayAgent",
                             "iOSSpecialAgent"}) {
        const auto* type = CoreKit::Util::TypeRegistry::Instance().SystemModule().Find(std::string(kAgentNamespace) + name);
        ASSERT_TRUE(type) << name;
        EXPECT_TRUE(type->GetAttribute<AgentFactory>()) << name;
    }
}

TEST_F(ChannelAgentsTest, ChannelHistoryElementsBecomeChannelOrdersAndEveryWaiterHearsTheAnswer) {
    auto agent = LinkedPay<BiliBiliPayAgent>(StagePayAgent::BiliBiliPayAgent, AndroidAgentType::BiliBiliPay, "BiliBiliPay");
    auto first = agent->callGetHistoryOrders("e1");
    auto second = agent->callGetHistoryOrders("e2");  // replaces the first request
    EXPECT_THAT(javaPay->CallsTo("callGetHistoryOrders"), ElementsAre(android::JavaArgs{"e1"}, android::JavaArgs{"e2"}));
    // The numeric orderId 12345 ends up as text in channelOrderId, and orderId stays empty. One
    // answer completes both tasks, although the second request took the place of the first.
    ToAgent(agent, "recvHistoryOrders", R"([{"orderId":12345,"productId":"gem.60"}])");
    for (const auto& task : {first, second}) {
        const auto orders = Await(task);
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].channelOrderId, "12345");
        EXPECT_EQ(orders[0].productId, "gem.60");
        EXPECT_FALSE(orders[0].orderId);
    }

    engine::LogCapture log;
    auto broken = agent->callGetHistoryOrders("");
    // A broken answer still completes the request, with an empty list and one logged error, so the
    // waiter isn't left hanging.
    ToAgent(agent, "recvHistoryOrders", "{not json");
    EXPECT_TRUE(Await(broken).empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

// Orders may come in several messages. An element with orderId -1 is the end marker, and its extra
// tells how many orders to expect; the request completes once marker and count are both there,
// whichever comes first.
TEST_F(ChannelAgentsTest, GooglePlayHistoryCompletesWhenTheOrderCountReachesTheEndMarker) {
    auto agent = LinkedPay<GooglePlayPayAgent>(StagePayAgent::GooglePlayPayAgent, AndroidAgentType::GooglePlayPay,
                                               "GooglePlayPay", {{"hasSendPurchaseFinish", android::JavaValue(true)},
                                                                 {"hasFetchProductFinish", android::JavaValue(false)}});
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::size_t completesAfter;  // 0: never
    };
    // In the first case two orders arrive and the marker then asks for 2, so the second message
    // completes it. In the second the marker asks for 1 and the later order fills the count.
    const std::vector<Case> cases{
        {"orders, then marker", {R"([{"orderId":"o1","productId":"a","purchaseToken":"t1"},{"productId":"b"}])",
                                 R"([{"orderId":"-1","extra":"2"}])"}, 2},
        {"marker first", {R"([{"orderId":"-1","extra":"1"}])", R"([{"orderId":"o3","productId":"c"}])"}, 2},
        {"no marker", {R"([{"orderId":"o4"}])", R"([{"orderId":"o5"}])"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the flag true no delivery is running, so the request below starts a new one.
        // Clearing the recorded calls lets the count of 1 hold in each case.
        agent->callSetHasFetchPurchaseFinish(true);
        javaPay->ClearCalls();
        auto task = agent->callGetHistoryOrders("x");
        EXPECT_EQ(javaPay->CountOf("callRestoreAllUnConsumeProducts"), 1);
        agent->callSetHasFetchPurchaseFinish(false);  // Java starts sending
        // A request while the delivery runs joins it.
        auto joined = agent->callGetHistoryOrders("again");
        EXPECT_EQ(javaPay->CountOf("callRestoreAllUnConsumeProducts"), 1);
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_FALSE(task.IsCompleted()) << "before message " << i;
            ToAgent(agent, "recvHistoryOrders", c.messages[i]);
        }
        if (c.completesAfter == 0) {
            EXPECT_FALSE(task.Wait(std::chrono::milliseconds(50)));
            continue;
        }
        const auto orders = Await(task);
        EXPECT_EQ(Await(joined).size(), orders.size());
        // Completion sets the flag back to true, which ends the time in which requests join.
        EXPECT_TRUE(agent->callHasFetchPurchaseFinish());
        if (std::string(c.name) == "orders, then marker") {
            ASSERT_EQ(orders.size(), 2u);
            EXPECT_EQ(orders[0].purchaseToken, "t1");
            EXPECT_FALSE(orders[1].orderId);
        } else {
            ASSERT_EQ(orders.size(), 1u);
            EXPECT_EQ(orders[0].orderId, "o3");
        }
    }
}

// Each agent puts a value from Java under its own member name. A null must become JSON null and
// not an empty text, so that a reader can tell the two apart.
TEST_F(ChannelAgentsTest, PrePayJsonWritesANullJavaAnswerAsNullAndATextAsItIs) {
    for (const bool null : {true, false}) {
        SCOPED_TRACE(null);
        // A new answer is made for each call because PrePayMember moves it into the fake.
        const auto answer = [&] { return null ? android::JavaValue() : android::JavaValue("v"); };
        const auto expected = null ? platform::JsonValue() : platform::JsonValue("v");
        EXPECT_EQ(PrePayMember<ByteDancePayAgent>(StagePayAgent::ByteDancePayAgent, AndroidAgentType::ByteDancePay,
                                                  "ByteDancePay", "getRiskControlInfo", "risk_control_info", answer()),
                  expected);
        EXPECT_EQ(PrePayMember<KuaiShouPayAgent>(StagePayAgent::KuaiShouPayAgent, AndroidAgentType::KuaiShouPay,
                                                 "KuaiShouPay", "callGetChannelId", "channelId", answer()),
                  expected);
        EXPECT_EQ(PrePayMember<ZedazEvaPayAgent>(StagePayAgent::ZedazEvaPayAgent, AndroidAgentType::ZedazEvaPay,
                                                 "ZedazEvaPay", "callGetPrePayInfo", "extra", answer()),
                  expected);
    }
}

TEST_F(ChannelAgentsTest, GooglePlayRestoreOfAnUnreadableAnswerFailsWithoutASuccess) {
    auto agent = LinkedPay<GooglePlayPayAgent>(StagePayAgent::GooglePlayPayAgent, AndroidAgentType::GooglePlayPay, "GooglePlayPay");
    std::vector<std::shared_ptr<ParamPay>> restored;
    AgentHub::Instance()->Callback().onRestoreSuccess.Add([&](std::shared_ptr<ParamPay> record, AgentRef) {
        restored.push_back(std::move(record));
    });
    // The last two inputs are valid JSON but not objects, so parsing alone isn't enough to accept
    // an answer. Each must end in a logged exception with no success reported.
    for (const char* unreadable : {"", "{not json", "[1]", "\"o1\""}) {
        SCOPED_TRACE(unreadable);
        engine::LogCapture log;
        ToAgent(agent, "recvRestoreOrder", unreadable);
        EXPECT_TRUE(restored.empty());
        EXPECT_TRUE(log.Contains(engine::LogType::Exception, "recvRestoreOrder"));
    }
    ToAgent(agent, "recvRestoreOrder", R"({"orderId":"o1","productId":"gem"})");
    ASSERT_EQ(restored.size(), 1u);
    ASSERT_TRUE(restored[0]);
    EXPECT_EQ(restored[0]->orderId, "o1");
}

TEST_F(ChannelAgentsTest, GooglePlaySuccessWithoutOrderIdIsALegacyOrderFailure) {
    auto agent = LinkedPay<GooglePlayPayAgent>(StagePayAgent::GooglePlayPayAgent, AndroidAgentType::GooglePlayPay, "GooglePlayPay");
    PayRecorder recorder;
    AgentHub::Instance()->Callback().onPay.Add(&recorder, &PayRecorder::OnPay);
    // A success message without an orderId is turned into Fail with ErrorCode 10001, even though
    // Java called it a success. The extra text is compared literally, so its member order counts.
    ToAgent(agent, "recvPaySuccess", R"({"productId":"gem","purchaseToken":"tok"})");
    ToAgent(agent, "recvPaySuccess", R"({"orderId":"o1","productId":"gem"})");
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].second, PayState::Fail);
    EXPECT_EQ(recorder.seen[0].first->extra, R"({"Reason":"Has A Legacy Order Need To Band!","ErrorCode":10001})");
    EXPECT_EQ(recorder.seen[1].second, PayState::Success);
    EXPECT_EQ(recorder.seen[1].first->orderId, "o1");
}

TEST_F(ChannelAgentsTest, MetaProductsWaitForTheFinishedListAndCarryTruncatedHundredths) {
    auto agent = LinkedPay<GooglePlayPayAgent>(StagePayAgent::GooglePlayPayAgent, AndroidAgentType::GooglePlayPay,
                                               "GooglePlayPay", {{"hasFetchProductFinish", android::JavaValue(false)}});
    // Two conditions come first: the SDK must be initialised and a product list must have been
    // requested. Until both hold, the answer is isOk false.
    EXPECT_FALSE(Await(agent->callGetMetaProductsInfo()).isOk);  // not initialised
    agent->SetSdkInited(true);
    {
        engine::LogCapture log;
        EXPECT_FALSE(Await(agent->callGetMetaProductsInfo()).isOk);  // no product list asked for yet
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "------还未设置需要向谷歌拉取的商品列表------时机不对哈"));
    }
    using R = BasePayAgent::ProductRequestInfo;
    // Two products are asked for but Java describes one, so Data holds a single entry and
    // meta.none is left out without making the result fail.
    agent->callRequestProductInfo(std::vector<R>{{"meta.gem", ConsumeType::Consumable, {}}, {"meta.none", ConsumeType::Consumable, {}}});
    auto pending = agent->callGetMetaProductsInfo();
    auto replacing = agent->callGetMetaProductsInfo();

    engine::LogCapture log;
    ToAgent(agent, "recvProductInfoSuccess",
            R"([{"id":"meta.gem","receipt":"RECEIPT-SECRET","transactionID":"TX-SECRET",)"
            R"("metadata":{"localizedTitle":"Gem","isoCurrencyCode":"USD","localizedPrice":19.99}}])");
    // A list without isFinish is just a part, so the requests stay open. The element with isFinish
    // and an empty id closes the list and isn't counted as a product.
    EXPECT_FALSE(pending.IsCompleted());
    ToAgent(agent, "recvProductInfoSuccess", R"([{"id":"","isFinish":true}])");
    for (const auto& task : {pending, replacing}) {
        const auto result = Await(task);
        ASSERT_TRUE(result.isOk && result.Data);
        ASSERT_EQ(result.Data->size(), 1u);
        EXPECT_EQ((*result.Data)[0].id, "meta.gem");
        EXPECT_EQ((*result.Data)[0].price, "19.99");
        EXPECT_EQ((*result.Data)[0].isoCurrencyCode, "USD");
    }
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find("RECEIPT-SECRET"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("TX-SECRET"), std::string::npos) << entry.message;
    }

    // The list is fetched now: answered at once.
    agent->Set("hasFetchProductFinish", true);
    const auto now = agent->callGetMetaProductsInfo();
    EXPECT_TRUE(now.IsCompleted());
    EXPECT_TRUE(now.Result().isOk);

    // Digits past the hundredths are cut toward zero: 0.015 gives 1 and -1.239 gives -123. The
    // value 19.99 must still give 1999, although 19.99 * 100 in double arithmetic lands just below
    // 1999 and a plain cast would make it 1998.
    struct Price { double value; std::int32_t hundredths; };
    for (const Price p : {Price{19.99, 1999}, Price{0.015, 1}, Price{4.5, 450}, Price{-1.239, -123}})
        EXPECT_EQ(PriceInHundredths(p.value), p.hundredths) << p.value;
    // 3e9 would need 300000000000 hundredths, far beyond the range of a 32-bit integer, and must
    // throw, not wrap.
    EXPECT_THROW(PriceInHundredths(3e9), std::overflow_error);
}

TEST_F(ChannelAgentsTest, OrderCacheStaysEncryptedAddsNoDuplicateAndForgetsConfirmedOrders) {
    auto agent = LinkedPay<GooglePlayPayAgent>(StagePayAgent::GooglePlayPayAgent, AndroidAgentType::GooglePlayPay, "GooglePlayPay");
    const std::string path = TestFolders().persistent + "/OCahce.txt";
    std::filesystem::remove(path);
    agent->callConfirmPaySuccess("t-none");  // no file: nothing happens
    EXPECT_FALSE(std::filesystem::exists(path));

    using C = BasePayAgent::CacheOrderInfo;
    // Two orders are saved, p2 is saved again and t1 is confirmed. The repeat adds no second entry
    // and the confirmation removes p1, leaving just t2.
    agent->callSaveOrder2KeyChain({C{"p1", "t1", "TOKEN-ONE", "o1", "2024-05-01T08:00:00+08:00", {}},
                                   C{"p2", "t2", "TOKEN-TWO", "o2", "2024-05-01T08:00:00+08:00", {}}});
    agent->callSaveOrder2KeyChain({C{"p2", "t2", "TOKEN-TWO", "o2", "2024-05-01T08:00:00+08:00", {}}});
    agent->callConfirmPaySuccess("t1");
    EXPECT_THAT(javaPay->CallsTo("callConfirmPaySuccess"), ElementsAre(android::JavaArgs{"t-none"}, android::JavaArgs{"t1"}));

    const std::string stored = ReadAll(path);
    // TOKEN-TWO must be absent from the raw file yet present after decryption; the later check
    // proves that this one looks for a value that is really stored.
    EXPECT_EQ(stored.find("TOKEN-TWO"), std::string::npos);
    const std::string plain =
        CoreKit::Util::EncryptHandler::Decrypt(stored, CoreKit::Config::CoreKitSettings::Current().ConfigKeyText());
    EXPECT_EQ(plain.find("\"t1\""), std::string::npos);
    EXPECT_NE(plain.find("TOKEN-TWO"), std::string::npos);
    const auto caches = agent->LoadOrderCache();
    ASSERT_TRUE(caches);
    ASSERT_EQ(caches->orderList.size(), 1u);
    EXPECT_EQ(caches->orderList[0].ThirdPartyOrderId, "t2");
}

TEST_F(ChannelAgentsTest, GlobalAggregationModesAndPayerMaxFocusReturnReportsOnePurchase) {
    auto agent = LinkedPay<GlobalAggregationAgent>(StagePayAgent::GlobalAggregationAgent, AndroidAgentType::GooglePlayPay,
                                                   "GooglePlayPay");
    // Of these texts just the exact GooglePlay, with its capitals, turns PayerMax off. The last
    // case leaves the agent in PayerMax mode, which the following steps need.
    for (const auto& [extra, payerMax] : std::vector<std::pair<std::string, bool>>{
             {"GooglePlay", false}, {"googleplay", true}, {"", true}, {"PayerMax", true}}) {
        agent->callSetExtra(extra);
        EXPECT_EQ(agent->isPayerMax, payerMax) << '"' << extra << '"';
    }
    PayRecorder recorder;
    AgentHub::Instance()->Callback().onPay.Add(&recorder, &PayRecorder::OnPay);

    RegainFocus();  // nothing started: nothing reported
    EXPECT_TRUE(recorder.seen.empty());

    engine::LogCapture log;
    agent->callPay("o1", "gem", "Gem", 100, R"({"redirectUrl":"http://pay.example/checkout?session=SESSION-1"})");
    // The delimiter J is needed because the text contains )" after the 1, which would end a plain
    // raw string.
    agent->callPay("o1", "gem", "Gem", 100, R"J({"redirectUrl":"javascript:alert(1)"})J");
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    agent->callPay("o1", "gem", "Gem", 100, R"({"redirectUrl":"https://pay.example/checkout?session=SESSION-2"})");
    EXPECT_THAT(engine::Application::openedUrls(), ElementsAre("https://pay.example/checkout?session=SESSION-2"));
    // The log may show the address up to the question mark but not the session in the query.
    EXPECT_TRUE(log.Contains("redirectUrl: https://pay.example/checkout"));
    for (const auto& entry : log.Entries()) EXPECT_EQ(entry.message.find("SESSION-"), std::string::npos) << entry.message;
    EXPECT_EQ(javaPay->CountOf("callPay"), 0);

    // The first return of focus reports the one opened purchase and uses it up, so the second adds
    // nothing. The report carries no orderId.
    RegainFocus();
    RegainFocus();
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].second, PayState::Success);
    EXPECT_FALSE(recorder.seen[0].first->orderId);

    agent->callSetExtra("GooglePlay");
    agent->callPay("o2", "gem", "Gem", 100, "x");
    EXPECT_EQ(javaPay->CountOf("callPay"), 1);
}

TEST_F(ChannelAgentsTest, Game4399HoldsEverySuccessUntilFocusReturns) {
    auto agent = LinkedPay<Game4399PayAgent>(StagePayAgent::Game4399PayAgent, AndroidAgentType::Game4399Pay, "Game4399Pay");
    PayRecorder recorder;
    AgentHub::Instance()->Callback().onPay.Add(&recorder, &PayRecorder::OnPay);
    // The orderId stands before the semicolon. Two successes arrive before focus returns, so both
    // must be kept in order; a single slot would lose o1.
    ToAgent(agent, "recvPaySuccess", "o1;p1");
    ToAgent(agent, "recvPaySuccess", "o2;p2");
    EXPECT_TRUE(recorder.seen.empty());
    RegainFocus();
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].first->orderId, "o1");
    EXPECT_EQ(recorder.seen[1].first->orderId, "o2");
    // Reporting empties what was held, so a second return must not repeat the payments.
    RegainFocus();
    EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST_F(ChannelAgentsTest, ZedazEvaLoginFillsTheUserInfoAfterTheLoginEvent) {
    JavaAgent("ZedazEvaAccount");
    SdkConfigBuild build;
    build.accountAgentConfigs = {AgentConfigFor(StageAccountAgent::ZedazEvaAccountAgent, AndroidAgentType::ZedazEvaAccount)};
    UseBuild(build);
    auto hub = AgentHub::Instance();
    hub->recvAndroidAgentCreated();
    auto agent = hub->Account();
    std::vector<std::optional<std::string>> userIdsSeenByLogin;
    std::vector<std::string> accountNull;
    int umpForms = 0;
    hub->Callback().onLogin.Add([&](std::string, AgentRef) { userIdsSeenByLogin.push_back(hub->userInfo.UserId); });
    hub->Callback().onSdkAccountIsNull.Add([&](std::string text) { accountNull.push_back(text); });
    hub->Callback().showUmpPrivacyForm = [&] { ++umpForms; };

    hub->userInfo.SetExtra("kept");
    // ChannelUid becomes UserId, and the UserId of the message becomes ThirdPartyUserId. For this
    // login the Extra set before stays.
    ToAgent(agent, "recvLogin", R"({"UserId":"u1","ChannelUid":"cu1","SdkLoginDetail":"detail","ChannelId":"11"})");
    EXPECT_EQ(hub->userInfo.Extra, "kept");
    EXPECT_EQ(hub->userInfo.UserId, "cu1");
    EXPECT_EQ(hub->userInfo.ThirdPartyUserId, "u1");
    // This login replaces Extra with SdkLoginDetail. It carries no UserId, so ThirdPartyUserId
    // must be cleared and not keep u1 from the first login.
    ToAgent(agent, "recvLogin", R"({"ChannelUid":"cu2","SdkLoginDetail":"detail-yyb","ChannelId":"23"})");
    EXPECT_EQ(hub->userInfo.Extra, "detail-yyb");
    EXPECT_EQ(hub->userInfo.UserId, "cu2");
    EXPECT_FALSE(hub->userInfo.ThirdPartyUserId);
    // Login listeners run before the new data is stored: the first call sees no UserId and the
    // second still sees cu1 from the login before.
    EXPECT_THAT(userIdsSeenByLogin, ElementsAre(std::nullopt, std::optional<std::string>("cu1")));
    EXPECT_EQ(accountNull.size(), 1u);
    EXPECT_EQ(umpForms, 2);
}

TEST_F(ChannelAgentsTest, ZedazEvaAdsAreLookedUpUnderTheChannelSuffix) {
    auto ads = JavaAgent("ZedazEvaAd");
    std::string channelId = "16";
    // The lambda reads channelId by reference, so changing the variable later changes Java's
    // answer.
    ads->AnswerWith("callGetChannelId", [&](const android::JavaArgs&) { return android::JavaValue(channelId); });
    ads->Answer("callIsAdReady", android::JavaValue(true));
    SdkConfigBuild build;
    auto config = AgentConfigFor(StageAdAgent::ZedazEvaAdAgent, AndroidAgentType::ZedazEvaAd);
    // The two ads differ in their channel suffix. Channel id 16 stands for xiaomi, so asking for
    // reward must find reward_xiaomi and pass id-mi to Java.
    config.ads = {{AdType::RewardVideo, "reward_OPPO", "id-oppo", {}}, {AdType::RewardVideo, "reward_xiaomi", "id-mi", {}}};
    build.adAgentConfigs = {config};
    UseBuild(build);
    auto hub = AgentHub::Instance();
    hub->recvAndroidAgentCreated();
    auto agent = hub->Ad().As<ZedazEvaAdAgent>();
    ASSERT_TRUE(agent);
    const auto synced = ads->CallsTo("callSyncAdConfigs");
    ASSERT_EQ(synced.size(), 1u);
    EXPECT_NE(synced[0][0].AsString().find("id-mi"), std::string::npos);
    EXPECT_EQ(synced[0][0].AsString().find("id-oppo"), std::string::npos);

    EXPECT_TRUE(agent->callIsAdReady("reward"));
    EXPECT_THAT(ads->CallsTo("callIsAdReady"), ElementsAre(android::JavaArgs{"id-mi", "RewardVideo"}));
    EXPECT_EQ(agent->ChannelName, "xiaomi");

    engine::LogCapture log;
    // The name is kept after the first lookup; clearing it makes GetChannelName ask Java again and
    // meet the unreadable id.
    agent->ChannelName.clear();
    channelId = "not-a-number";
    EXPECT_EQ(agent->GetChannelName(), "");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "ZedazEva channel id is not a number"));
}

}  // namespace
