/*
 * Checks the safe DNS path from SafeDNSResolver and DirezadHelper down to a scripted Java object,
 * without a device. A look-up is queued on the one worker thread of NoMainThreadRunner, which
 * attaches to the Java VM, calls the wrapper and detaches; the result comes back as a task holding
 * addresses or nullopt. Time limits run on the VirtualClock. Runner, clock, Java registry and
 * attach counters are shared by the whole process, so SetUp resets the Java side and TearDown
 * waits for the worker. The last two tests use runners of their own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "android/JavaException.h"
#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "android/ScriptedFake.h"
#include "corekit/Sdk/Util/Type.h"
#include "engine/Debug.h"
#include "engine/RuntimeInitialize.h"
#include "rpc/DirEZAD/DirezadHelper.h"
#include "rpc/DirEZAD/NoMainThreadRunner.h"
#include "rpc/RPCSettings.h"
#include "rpc/TestHooks.h"
#include "rpc/SafeDNSResolver.h"
#include "rpc/StaticMethods.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

using android::JavaArgs;
using android::JavaValue;
using android::JavaVm;
using android::ScriptedFake;
using ::testing::ElementsAre;
using ::testing::Optional;

namespace {

// The class name the code under test looks up. Unregistering it is how tests play a device without
// the wrapper.
constexpr const char* kWrapper = "com.tandelle.sdk.wrapper.DirezadWrapper";

// Runs fn on a thread of its own (not the main thread) and answers that thread's id.
template <class F>
std::thread::id OnOtherThread(F fn) {
    std::thread thread(fn);
    // Read before the join, because a joined thread no longer has an id.
    const auto id = thread.get_id();
    thread.join();
    return id;
}

// Waits until every look-up queued on the shared worker before this call has run.
void DrainWorker() { NoMainThreadRunner::Instance().RunAsync([] {}).Get(); }

// A fresh Java side with the wrapper present, the test's thread recorded as the main thread by
// the bridge's own start-up hook, and default settings.
class SafeDnsTest : public ::testing::Test {
protected:
    // The order matters. The resets come first, since they would wipe what follows: the hook then
    // records the main thread's id, and the fake is registered in the emptied Java registry.
    void SetUp() override {
        platform::MainThreadDispatcher::Instance().SetMainThread();
        android::JavaRegistry::Instance().Reset();
        JavaVm::Reset();
        Tandelle::RPC::TestHooks::ResetDirezad();
        Tandelle::RPC::RPCSettings::Set({});
        bool hookRan = false;
        // Runs the one hook by its registered name, as the engine would at start-up. The check
        // after the loop stops the test if no hook has that name.
        for (const auto& hook : engine::RuntimeInitializeOnLoad::Registered(engine::RuntimeInitializeLoadType::BeforeSceneLoad))
            if (hook.name == "AndroidDirezadHelper.InitMainThread") {
                hook.run();
                hookRan = true;
            }
        ASSERT_TRUE(hookRan);
        ASSERT_EQ(AndroidDirezadHelper::MainThreadId(), AndroidDirezadHelper::CurrentManagedThreadId());
        fake = ScriptedFake::Register(kWrapper);
    }
    // A look-up left in the queue could otherwise run into the next test or touch locals of this
    // one. A test that blocks the worker must release it first, or this waits for ever.
    void TearDown() override { DrainWorker(); }

    std::shared_ptr<ScriptedFake> fake;
};

struct ResolveCase {
    const char* name;
    JavaValue answer;
    SafeDNSResolver::Addresses expected;
};

TEST_F(SafeDnsTest, ResolveGivesTheServicesAddressesOrNone) {
    const std::vector<ResolveCase> cases = {
        {"empty pieces dropped", JavaValue("1.2.3.4;;5.6.7.8;"), std::vector<std::string>{"1.2.3.4", "5.6.7.8"}},
        {"single address", JavaValue("10.0.0.1"), std::vector<std::string>{"10.0.0.1"}},
        {"one bad entry", JavaValue("1.2.3.4;not-an-ip;5.6.7.8"), std::nullopt},
        {"out of range", JavaValue("1.2.3.256"), std::nullopt},
        {"empty text", JavaValue(""), std::nullopt},
        {"only separators", JavaValue(";;"), std::nullopt},
        {"null answer", JavaValue(), std::nullopt},
    };
    for (const auto& c : cases) {
        fake->Answer("getIPsV4ByHost", c.answer);
        EXPECT_EQ(SafeDNSResolver::Resolve("game.example").Get(), c.expected) << c.name;
    }
    EXPECT_EQ(fake->CallsTo("getIPsV4ByHost").front(), JavaArgs{JavaValue("game.example")});

    engine::LogCapture log;
    fake->Answer("getIPsV4ByHost", JavaValue("1.2.3.4;;5.6.7.8;"));
    SafeDNSResolver::Resolve("game.example").Get();
    // The log shows the list after the empty pieces are gone, joined with commas instead of
    // semicolons.
    EXPECT_TRUE(log.Contains("Get ips:\n1.2.3.4,5.6.7.8"));

    // A Java exception and a missing wrapper class both end as nullopt; the task itself does not
    // fail, so callers can simply fall back.
    fake->Throw("getIPsV4ByHost", "java.lang.RuntimeException", "sdk down");
    EXPECT_EQ(SafeDNSResolver::Resolve("game.example").Get(), std::nullopt);

    android::JavaRegistry::Instance().Unregister(kWrapper);
    EXPECT_EQ(SafeDNSResolver::Resolve("game.example").Get(), std::nullopt);
}

TEST_F(SafeDnsTest, IsIPAddressAcceptsLiteralsOnly) {
    for (const char* ip : {"1.2.3.4", "::1", "fe80::1"}) EXPECT_TRUE(SafeDNSResolver::IsIPAddress(ip)) << ip;
    // Stricter than parsers that take short forms such as "1.2.3". A port or brackets also make
    // the text something other than a bare address.
    for (const char* text : {"", "game.example", "1.2.3", "1.2.3.4:80", "[::1]"})
        EXPECT_FALSE(SafeDNSResolver::IsIPAddress(text)) << text;
}

TEST_F(SafeDnsTest, LookUpsRunOneAfterAnotherOnOneAttachedWorker) {
    // Filled on the worker and read after both tasks have finished, so it needs no lock.
    std::vector<std::thread::id> callers;
    fake->AnswerWith("getIPsV4ByHost", [&](const JavaArgs& args) {
        callers.push_back(std::this_thread::get_id());
        return JavaValue(args[0].AsString() == "a" ? "1.1.1.1" : "2.2.2.2");
    });
    auto a = SafeDNSResolver::Resolve("a");
    auto b = SafeDNSResolver::Resolve("b");
    EXPECT_THAT(a.Get(), Optional(ElementsAre("1.1.1.1")));
    EXPECT_THAT(b.Get(), Optional(ElementsAre("2.2.2.2")));

    ASSERT_EQ(callers.size(), 2u);
    EXPECT_EQ(callers[0], callers[1]);
    EXPECT_NE(callers[0], std::this_thread::get_id());
    // Two look-ups give two attaches and two detaches: the worker attaches for each call rather
    // than once for its lifetime.
    EXPECT_EQ(JavaVm::AttachCount(callers[0]), 2);
    EXPECT_EQ(JavaVm::DetachCount(callers[0]), 2);
}

TEST_F(SafeDnsTest, JavaCallsAttachOnlyOffTheMainThread) {
    fake->Throw("getSpeedPort", "java.lang.IllegalStateException", "not ready");
    // Starting at -1 tells counters that were really read from those of a thread that did not get
    // that far.
    int attachesAfterFirst = -1, detachesAfterFirst = -1;
    bool threw = false;
    const auto worker = OnOtherThread([&] {
        DirezadHelper::setSpeedPort(8080);
        // Without an argument the count is that of the calling thread, so it has to be read in
        // here.
        attachesAfterFirst = JavaVm::AttachCount();
        detachesAfterFirst = JavaVm::DetachCount();
        try {
            DirezadHelper::getSpeedPort();
        } catch (const android::JavaException&) {
            threw = true;
        }
    });
    EXPECT_EQ(attachesAfterFirst, 1);
    EXPECT_EQ(detachesAfterFirst, 1);
    // A failing call still detaches.
    EXPECT_TRUE(threw);
    EXPECT_EQ(JavaVm::AttachCount(worker), 2);
    EXPECT_EQ(JavaVm::DetachCount(worker), 2);

    // The same call on the main thread must not attach. Both counts stay at zero, yet the call
    // reaches Java as the second entry checked below.
    DirezadHelper::setSpeedPort(443);
    EXPECT_EQ(JavaVm::AttachCount(), 0);
    EXPECT_EQ(JavaVm::DetachCount(), 0);
    EXPECT_THAT(fake->CallsTo("setSpeedPort"), ElementsAre(JavaArgs{JavaValue(8080)}, JavaArgs{JavaValue(443)}));
}

// A thread that was attached beforehand is neither attached again nor detached by the helper.
// Detaching it would take the Java environment away from the code that attached it.
TEST_F(SafeDnsTest, AWorkerThatAttachedItselfStaysAttached) {
    bool stillAttached = false;
    const auto worker = OnOtherThread([&] {
        ASSERT_EQ(JavaVm::AttachCurrentThread(), android::kJniOk);
        DirezadHelper::setSpeedPort(8080);
        // Read after the helper's call and before the worker's own detach, the one moment that
        // shows whether the helper left the attachment alone.
        stillAttached = JavaVm::IsCurrentThreadAttached();
        JavaVm::DetachCurrentThread();
    });
    EXPECT_TRUE(stillAttached);
    EXPECT_EQ(JavaVm::AttachCount(worker), 1) << "only the worker's own attach";
    EXPECT_EQ(JavaVm::DetachCount(worker), 1) << "only the worker's own detach";
    EXPECT_EQ(fake->CountOf("setSpeedPort"), 1);
}

TEST_F(SafeDnsTest, FacadePassesTheWrappersArguments) {
    // 1 selects "https"; the other two values tried, 0 and 2, both give "http".
    DirezadHelper::setScheme(1);
    DirezadHelper::setScheme(0);
    DirezadHelper::setScheme(2);
    EXPECT_THAT(fake->CallsTo("setSchemaType"),
                ElementsAre(JavaArgs{JavaValue("https")}, JavaArgs{JavaValue("http")}, JavaArgs{JavaValue("http")}));

    // Both preload functions end in the same Java method. The V6 one puts "28" in front of the
    // domains, which are joined with semicolons. An empty list is still passed on, as an empty
    // text.
    DirezadHelper::setPreloadDomainsV6({"a", "b"});
    DirezadHelper::setPreloadDomainsV6({});
    DirezadHelper::setPreloadDomains({"a", "b"});
    EXPECT_THAT(fake->CallsTo("preLoadDomains"),
                ElementsAre(JavaArgs{JavaValue("28"), JavaValue("a;b")}, JavaArgs{JavaValue("28"), JavaValue("")},
                            JavaArgs{JavaValue("a;b")}));

    // The Java methods have names that differ from the helper's, so the counts check the mapping.
    DirezadHelper::setMaxCacheTTL(60);
    DirezadHelper::setCacheCountLimit(100);
    EXPECT_EQ(fake->CountOf("setMaxTtlCache"), 1);
    EXPECT_EQ(fake->CountOf("setMaxCacheSize"), 1);

    // Four elements, of which two are kept: the third is a text, so the valid fourth is not read
    // either. The number 200 arrives as the text "200", and a missing host as nullopt.
    fake->Answer("getIPsV4DInfoByUrl",
                 JavaValue(R"([{"host":"a.example","code":200,"id":"1"},{"url":"u"},"broken",{"host":"late"}])"));
    const auto records = DirezadHelper::getIPsV4DInfoByUrl("u").Get();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);  // decoding stops at the element that is no record
    EXPECT_EQ((*records)[0].host, "a.example");
    EXPECT_EQ((*records)[0].code, "200");
    EXPECT_EQ((*records)[1].host, std::nullopt);

    // Without the wrapper nothing is called and each operation gives its fixed value.
    android::JavaRegistry::Instance().Unregister(kWrapper);
    Tandelle::RPC::TestHooks::ResetDirezad();
    // Records the main thread again after the reset, as the hook did in SetUp.
    AndroidDirezadHelper::SetMainThreadId(AndroidDirezadHelper::CurrentManagedThreadId());
    // The fixed values differ by operation: the key id is nullopt, while the report info is an
    // empty text.
    EXPECT_EQ(DirezadHelper::getAccessKeyId(), std::nullopt);
    EXPECT_EQ(DirezadHelper::getRequestReportInfo(), "");
    EXPECT_FALSE(DirezadHelper::getEnableCache());
    EXPECT_EQ(DirezadHelper::getMaxTtlCache(), 0);
    EXPECT_EQ(DirezadHelper::getIpv4ByCacheWithDomain("h", true), std::nullopt);
    EXPECT_EQ(DirezadHelper::getIPV4DInfoByUrl("u").Get(), std::nullopt);
}

// Level 25 is too old and 26 is enough. The first answer is kept, so raising the level to 26
// changes nothing until ResetDirezad clears it. Without the version class the answer is no, rather
// than an exception.
TEST_F(SafeDnsTest, OsSupportFollowsTheSdkLevel) {
    auto version = android::JavaRegistry::Instance().Define("android.os.Build$VERSION");
    version->AddStaticField("SDK_INT", 25);
    EXPECT_FALSE(SafeDNSResolver::IsOSSupported());
    version->SetStaticField("SDK_INT", 26);
    EXPECT_FALSE(SafeDNSResolver::IsOSSupported()) << "checked once per process";

    Tandelle::RPC::TestHooks::ResetDirezad();
    std::vector<std::thread> threads;
    // Integers, not bool: a vector of bool packs its elements into shared bytes, and four threads
    // writing at once would race. The -1 marks an answer not yet given.
    std::vector<int> answers(4, -1);
    // Four threads may meet at the first check after the reset, and all must get the same answer.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { answers[i] = SafeDNSResolver::IsOSSupported(); });
    for (auto& t : threads) t.join();
    EXPECT_THAT(answers, ElementsAre(1, 1, 1, 1));

    android::JavaRegistry::Instance().Unregister("android.os.Build$VERSION");
    Tandelle::RPC::TestHooks::ResetDirezad();
    EXPECT_FALSE(SafeDNSResolver::IsOSSupported());
}

TEST_F(SafeDnsTest, HungLookUpFallsBackAfterTheLimitAndStopEndsTheWait) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    fake->AnswerWith("getIPsV4ByHost", [released, &entered](const JavaArgs& args) {
        if (args[0].AsString() == "hung") {
            entered.set_value();
            released.wait();
        }
        return JavaValue("9.9.9.9");
    });
    engine::LogCapture log;
    auto& clock = platform::VirtualClock::Instance();

    // This look-up occupies the worker, so the next one has to wait behind it in the queue.
    auto hung = SafeDNSResolver::Resolve("hung");
    entered.get_future().wait();  // the worker is inside the Java call
    std::stop_source stopQueued;
    auto queued = SafeDNSResolver::Resolve("queued", stopQueued.get_token());

    // The limit is 5000ms: still open at 4999, finished with nullopt one millisecond later.
    clock.Advance(std::chrono::milliseconds(4999));
    EXPECT_FALSE(hung.IsCompleted());
    // A stop ends the wait at once, without the limit passing and although the worker is still
    // busy. The result is nullopt, not a canceled task.
    stopQueued.request_stop();
    ASSERT_TRUE(queued.IsCompleted());
    EXPECT_EQ(queued.Result(), std::nullopt);

    clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(hung.IsCompleted());
    EXPECT_EQ(hung.Result(), std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "hung"));

    // A token stopped beforehand gives nullopt straight away, so the blocked worker does not hold
    // up this Get.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(SafeDNSResolver::Resolve("late", stopped.get_token()).Get(), std::nullopt);

    // Has to come before DrainWorker, which waits behind the hanging call.
    release.set_value();
    DrainWorker();
    // The abandoned look-ups never reached Java.
    EXPECT_THAT(fake->CallsTo("getIPsV4ByHost"), ElementsAre(JavaArgs{JavaValue("hung")}));
    // Finished and stopped look-ups must not leave their time-limit timers behind.
    EXPECT_EQ(clock.PendingTimers(), 0u);
}

TEST_F(SafeDnsTest, ResolveIsReachableByName) {
    fake->Answer("getIPsV4ByHost", JavaValue("1.2.3.4"));
    const CoreKit::Util::Type* type = nullptr;
    for (const auto* module : CoreKit::Util::TypeRegistry::Instance().Modules())
        if (module->Name() == "com.tandelle.rpc.Runtime") type = module->Find("SafeDNSResolver");
    ASSERT_NE(type, nullptr);
    const auto* methods = type->GetAttribute<Tandelle::RPC::StaticMethods>();
    ASSERT_NE(methods, nullptr);
    // The name alone is not enough: a signature with another return type finds nothing.
    EXPECT_EQ(methods->Find<void(std::string)>("Resolve"), nullptr);
    const auto* resolve = methods->Find<platform::Task<std::optional<std::vector<std::string>>>(std::string)>("Resolve");
    ASSERT_NE(resolve, nullptr);
    EXPECT_THAT((*resolve)("game.example").Get(), Optional(ElementsAre("1.2.3.4")));
}

TEST_F(SafeDnsTest, AccessKeysNeverReachTheLog) {
    const std::string keyId = "AKID-7f3c9";
    const std::string secret = "S3CR3T-91be2d";
    engine::LogCapture log;
    fake->Answer("getAccessKeyId", JavaValue(keyId));
    fake->Answer("getAccessKeySecret", JavaValue(secret));
    fake->Answer("getIPsV4ByHost", JavaValue("1.2.3.4"));

    DirezadHelper::setAccessKeyId(keyId);
    // One setter runs on the main thread and the other off it, so the path with an attach is
    // covered as well.
    OnOtherThread([&] { DirezadHelper::setAccesskeySecret(secret); });
    EXPECT_EQ(DirezadHelper::getAccessKeyId(), keyId);
    EXPECT_EQ(DirezadHelper::getAccessKeySecret(), secret);
    SafeDNSResolver::Resolve("game.example").Get();
    // The Java error text itself contains the secret. The exception still reaches the caller, but
    // its text must not be logged on the way.
    fake->Throw("setAccessKeySecret", "java.lang.IllegalArgumentException", "rejected " + secret);
    EXPECT_THROW(DirezadHelper::setAccesskeySecret(secret), android::JavaException);

    EXPECT_THAT(fake->CallsTo("setAccessKeySecret").front(), ElementsAre(JavaValue(secret)));
    // With an empty log the loop below would pass without having checked anything.
    EXPECT_GT(log.Size(), 0u);
    for (const auto& entry : log.Entries())
        for (const std::string& text : {keyId, secret}) {
            EXPECT_EQ(entry.message.find(text), std::string::npos) << entry.message;
            EXPECT_EQ(entry.stackTrace.find(text), std::string::npos) << entry.stackTrace;
        }
}

TEST(NoMainThreadRunnerTest, AFailingItemFailsItsTaskAndTheWorkerGoesOn) {
    NoMainThreadRunner runner;
    runner.Init();
    std::vector<int> order;
    // An exception in an item is stored in its task and rethrown by Get. The worker carries on
    // with the next two items.
    auto failing = runner.RunAsync([]() -> int { throw std::runtime_error("boom"); });
    auto first = runner.RunAsync([&] {
        order.push_back(1);
        return std::this_thread::get_id();
    });
    auto second = runner.RunAsync([&] {
        order.push_back(2);
        return std::this_thread::get_id();
    });
    EXPECT_THROW(
        {
            try {
                failing.Get();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "boom");
                // Thrown again so that the surrounding EXPECT_THROW sees it after the message has
                // been checked.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_NE(first.Get(), std::this_thread::get_id());
    // Both Gets have returned by now, so the vector is read without a lock. The items ran in the
    // order they were queued.
    EXPECT_THAT(order, ElementsAre(1, 2));
}

// The runner is not started, so the first item just waits in the queue until Stop cancels it. An
// item queued after Stop comes back already canceled, and a later Init does not bring the runner
// to life. Callers therefore get an ending instead of a task that stays open.
TEST(NoMainThreadRunnerTest, WorkThatCanNoLongerRunIsCanceled) {
    NoMainThreadRunner runner;
    bool ran = false;
    auto queued = runner.RunAsync([&] { ran = true; });
    runner.Stop();
    EXPECT_TRUE(queued.IsCanceled());
    EXPECT_TRUE(runner.RunAsync([] { return 1; }).IsCanceled());
    runner.Init();
    EXPECT_FALSE(runner.IsInit()) << "Stop is final";
    EXPECT_FALSE(ran);
}

}  // namespace
