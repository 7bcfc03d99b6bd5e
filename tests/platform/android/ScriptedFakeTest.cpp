#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "BridgeFixture.h"
#include "android/CurrentActivity.h"
#include "android/JavaObject.h"
#include "android/ScriptedFake.h"

using namespace android;
using ::testing::ElementsAre;

TEST_F(BridgeTest, ScriptedFakeRecordsCallsAndAnswersFromItsScript) {
    auto agent = ScriptedFake::Register("com.tandelle.sdk.agent.GooglePlayPayAgent");
    // Answers are scripted per method name: a sequence used up call by call, a function, or an
    // exception.
    agent->AnswerSequence("callIsAdReady", {false, true})
        .AnswerWith("callGetChannelId", [](const JavaArgs&) { return JavaValue("16"); })
        .Throw("callPay", "java.lang.IllegalStateException", "billing not ready");

    auto handle = JavaObject::Wrap(agent->NewInstance());
    // This method has no script. A fake that is not strict accepts and records it all the same.
    handle.Call("callLinkAgent", "AgentHub/GooglePlayPayAgent_0", "{}");
    EXPECT_FALSE(handle.Call<bool>("callIsAdReady", "reward", "RewardVideo"));
    EXPECT_TRUE(handle.Call<bool>("callIsAdReady", "reward", "RewardVideo"));
    EXPECT_TRUE(handle.Call<bool>("callIsAdReady", "reward", "RewardVideo")) << "the last answer repeats";
    EXPECT_EQ(handle.CallStatic<std::string>("callGetChannelId"), "16");
    // The call is recorded although it throws, so its arguments can be checked below.
    EXPECT_THROW(handle.Call("callPay", "o1", "p1", "name", 100, ""), JavaException);

    EXPECT_EQ(agent->CountOf("callIsAdReady"), 3);
    EXPECT_THAT(agent->CallsTo("callLinkAgent"),
                ElementsAre(JavaArgs{"AgentHub/GooglePlayPayAgent_0", "{}"}));
    EXPECT_THAT(agent->CallsTo("callPay"), ElementsAre(JavaArgs{"o1", "p1", "name", 100, ""}));
    const auto calls = agent->Calls();
    // The constructor, one link call, three ready calls, the channel query and the payment make 7.
    // Index 5 is therefore the static channel query.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].method, "<init>");
    EXPECT_EQ(calls[1].target, handle.GetRawObject());
    EXPECT_TRUE(calls[5].isStatic);

    agent->ClearCalls();
    EXPECT_TRUE(agent->Calls().empty());
}

TEST_F(BridgeTest, StrictScriptedFakeKnowsOnlyItsScriptedMethods) {
    auto wrapper = ScriptedFake::Register("com.tandelle.sdk.wrapper.DirezadWrapper", /*strict=*/true);
    wrapper->Accept("setEnableCache");
    auto cls = JavaClass::Get("com.tandelle.sdk.wrapper.DirezadWrapper");
    cls.CallStatic("setEnableCache", true);
    // The name differs from the accepted one by two swapped letters. The strict fake throws, so a
    // misspelt call cannot pass unnoticed.
    EXPECT_THROW(cls.CallStatic("setEnableCahce", true), JavaException);
    EXPECT_THAT(wrapper->CallsTo("setEnableCache"), ElementsAre(JavaArgs{true}));
    EXPECT_EQ(wrapper->Calls().size(), 1u) << "a missing method is not a call";
}

TEST_F(BridgeTest, CurrentActivityIsReadFromThePlayerClass) {
    auto activity = ScriptedFake::Register("test.MainActivity");
    activity->Answer("callGetChannelId", "1001");
    // The activity is published through a static field of the player class, where the look-up
    // below finds it.
    SetCurrentActivity(activity->NewInstance());

    auto player = JavaClass::Get(kPlayerClassName);
    auto current = player.GetStatic<JavaObject>(kCurrentActivityField);
    EXPECT_EQ(current.Call<std::string>("callGetChannelId"), "1001");

    // Clearing leaves the field defined but null, so reading it gives a null handle instead of a
    // missing field error.
    SetCurrentActivity(nullptr);
    EXPECT_TRUE(player.GetStatic<JavaObject>(kCurrentActivityField).IsNull());
}
