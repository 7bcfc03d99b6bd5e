/*
 * Checks which threads may call Java and on which thread messages from Java arrive. A plain C++
 * thread is refused until it attaches, while the main thread and threads owned by Java call freely
 * and cannot detach. Each test collects results in locals on the other thread, joins it, and then
 * checks them on its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "BridgeFixture.h"
#include "android/EngineMessage.h"
#include "android/JavaObject.h"

using namespace android;

namespace {

void DefineWrapper() {
    JavaRegistry::Instance().Define("test.DirezadWrapper")->AddStaticMethod("getIPsV4ByHost", [](const JavaArgs&) {
        return JavaValue("1.2.3.4;5.6.7.8");
    });
}

// Looks the class up and calls it in one step, so both need an attached thread.
std::string Resolve() { return JavaClass::Get("test.DirezadWrapper").CallStatic<std::string>("getIPsV4ByHost", "h"); }

}  // namespace

TEST_F(BridgeTest, AWorkerMustAttachBeforeItCallsJava) {
    DefineWrapper();
    std::string refused, answer;
    // The start values are ones the worker must overwrite, so a step that never ran does not pass
    // for a status.
    int attach = 99, detach = 99, secondDetach = 99;
    std::thread worker([&] {
        try {
            Resolve();
        } catch (const JavaException& e) {
            refused = e.what();
        }
        attach = JavaVm::AttachCurrentThread();
        answer = Resolve();
        detach = JavaVm::DetachCurrentThread();
        secondDetach = JavaVm::DetachCurrentThread();
        try {
            Resolve();
            refused += " / called after detach";
        } catch (const JavaException&) {
        }
    });
    // The id is taken before the join, because a joined std::thread no longer reports it.
    const auto workerId = worker.get_id();
    worker.join();

    EXPECT_EQ(refused, "java.lang.IllegalStateException: the calling thread is not attached to the Java VM");
    EXPECT_EQ(attach, kJniOk);
    EXPECT_EQ(answer, "1.2.3.4;5.6.7.8");
    EXPECT_EQ(detach, kJniOk);
    EXPECT_EQ(secondDetach, kJniDetached);
    EXPECT_EQ(JavaVm::AttachCount(workerId), 1);
    // The counters record attempts and not successes: the second detach answered kJniDetached and
    // is counted too.
    EXPECT_EQ(JavaVm::DetachCount(workerId), 2);

    // The main thread calls without attaching, and cannot leave the VM.
    EXPECT_EQ(Resolve(), "1.2.3.4;5.6.7.8");
    EXPECT_EQ(JavaVm::AttachCount(), 0);
    EXPECT_EQ(JavaVm::DetachCurrentThread(), kJniErr);
}

TEST_F(BridgeTest, AFailedAttachLeavesTheWorkerRefused) {
    DefineWrapper();
    // Makes attaching fail until the next Reset, which the fixture does before each test.
    JavaVm::SetAttachFailure(kJniErr);
    int status = 0;
    bool refused = false;
    std::thread worker([&] {
        status = JavaVm::AttachCurrentThread();
        try {
            Resolve();
        } catch (const JavaException&) {
            refused = true;
        }
    });
    const auto workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(status, kJniErr);
    EXPECT_TRUE(refused);
    // The failed attempt still counts as an attach, though the thread stays outside the VM.
    EXPECT_EQ(JavaVm::AttachCount(workerId), 1);
    EXPECT_EQ(JavaVm::DetachCount(workerId), 0);
}

// The thread belongs to Java, so it needs no attach and its own detach is refused with kJniErr.
TEST_F(BridgeTest, JavaOwnedThreadsCallWithoutAttaching) {
    DefineWrapper();
    std::string answer;
    int detach = 0;
    JavaThread javaThread([&] {
        answer = Resolve();
        detach = JavaVm::DetachCurrentThread();
    });
    const auto id = javaThread.Id();
    javaThread.Join();
    EXPECT_EQ(answer, "1.2.3.4;5.6.7.8");
    EXPECT_EQ(detach, kJniErr);
    EXPECT_EQ(JavaVm::AttachCount(id), 0);
}

TEST_F(BridgeTest, JavaMessagesReachTheEngineSink) {
    struct Message {
        std::string path, method, text;
        std::thread::id thread;
    };
    std::vector<Message> received;
    // The sink runs on the thread that sends, without a lock, so received is read only after the
    // sender has been joined.
    SetEngineMessageSink([&](const std::string& path, const std::string& method, const std::string& text) {
        received.push_back({path, method, text, std::this_thread::get_id()});
    });

    // A Java agent answering from its own thread, as the SDKs do.
    JavaThread sdk([] {
        // Leaving out the third argument delivers an empty text.
        SendEngineMessage("AgentHub", "recvAndroidAgentCreated");
        SendEngineMessage("AgentHub/AndroidPayAgent_0", "recvPaySuccess", "o1;p1;x");
    });
    const auto sdkId = sdk.Id();
    sdk.Join();

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].path, "AgentHub");
    EXPECT_EQ(received[0].method, "recvAndroidAgentCreated");
    EXPECT_EQ(received[0].text, "");
    EXPECT_EQ(received[1].path, "AgentHub/AndroidPayAgent_0");
    EXPECT_EQ(received[1].method, "recvPaySuccess");
    EXPECT_EQ(received[1].text, "o1;p1;x");
    EXPECT_EQ(received[1].thread, sdkId) << "the sink (the engine) moves delivery to its main thread";

    // Removing the sink also ends its reference to received, a local of this test.
    SetEngineMessageSink(nullptr);
    SendEngineMessage("AgentHub", "recvCancelUpdate", "x");  // dropped, nothing to reach
    EXPECT_EQ(received.size(), 2u);
}
