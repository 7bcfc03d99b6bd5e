/*
 * Exercises the C++ to Java bridge against fake classes which each test defines in the registry
 * for itself. C++ arguments are boxed into JavaValue, handed to a lambda standing in for Java
 * code, and the answer is converted to the type the caller names. Failures on either side come
 * back as JavaException. Handles to classes and objects hold counted references, and two tests let
 * Java call back into C++, through a proxy and through a runnable. Where a callback runs on
 * another thread, the test joins or flushes that thread before it reads what the callback wrote.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BridgeFixture.h"
#include "android/JavaObject.h"
#include "android/JavaProxy.h"
#include "android/JavaUiThread.h"

using namespace android;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// "echo" answers its argument, "typeOf" the Java type name of its argument, statically and per instance.
std::shared_ptr<FakeClass> DefineEcho() {
    // The registry is empty at the start of a test, so the class has to be defined before a handle
    // to it is asked for.
    auto cls = JavaRegistry::Instance().Define("test.Echo");
    // The static and the instance "echo" share a name but are separate entries. The instance one
    // ignores its object, so both test only the trip of the value.
    cls->AddStaticMethod("echo", [](const JavaArgs& a) { return ArgAt(a, 0); })
        .AddStaticMethod("typeOf", [](const JavaArgs& a) { return JavaValue(ArgAt(a, 0).TypeName()); })
        .AddMethod("echo", [](FakeObject&, const JavaArgs& a) { return ArgAt(a, 0); });
    return cls;
}

// A C++ object that Java can call by method name. Both vectors grow by one per call, so lines[i]
// was delivered on threads[i].
class LogListener : public JavaProxy {
public:
    // The name given here is the type Java reports for the proxy, and it also appears in the error
    // for a method without a handler.
    LogListener() : JavaProxy("test.LogListener") {
        // The handler captures this and runs on whichever thread invokes it, without a lock.
        // Readers must therefore wait until the delivering thread has been joined. It answers the
        // size after the push, so the first line gives 1.
        Handle("onLogReceived", [this](const JavaArgs& a) {
            lines.push_back(ArgAt(a, 0).AsString());
            threads.push_back(std::this_thread::get_id());
            return JavaValue(static_cast<std::int32_t>(lines.size()));
        });
    }
    std::vector<std::string> lines;
    std::vector<std::thread::id> threads;
};

}  // namespace

// The argument and the answer are converted separately, so an echo checks boxing and unboxing in
// one call.
TEST_F(BridgeTest, EachBoxedTypeTravelsBothWays) {
    DefineEcho();
    auto echo = JavaClass::Get("test.Echo");
    auto obj = JavaObject::New("test.Echo");

    EXPECT_EQ(echo.CallStatic<std::string>("echo", "text"), "text");
    EXPECT_EQ(obj.Call<std::string>("echo", std::string("instance")), "instance");
    EXPECT_TRUE(echo.CallStatic<bool>("echo", true));
    EXPECT_EQ(echo.CallStatic<std::int32_t>("echo", -7), -7);
    // 2^40 does not fit in 32 bits, so a value that passed through a Java int on the way would
    // come back changed.
    EXPECT_EQ(echo.CallStatic<std::int64_t>("echo", std::int64_t{1} << 40), std::int64_t{1} << 40);
    EXPECT_EQ(echo.CallStatic<std::int64_t>("echo", 5), 5) << "int widens to long";
    EXPECT_FLOAT_EQ(echo.CallStatic<float>("echo", 1.5f), 1.5f);
    EXPECT_THAT(echo.CallStatic<std::vector<std::string>>("echo", std::vector<std::string>{"a", "b"}),
                ElementsAre("a", "b"));
    EXPECT_THAT(echo.CallStatic<std::vector<bool>>("echo", std::vector<bool>{true, false}), ElementsAre(true, false));
    EXPECT_THAT(echo.CallStatic<std::vector<std::int32_t>>("echo", std::vector<std::int32_t>{-1, 7}), ElementsAre(-1, 7));
    // A null array reads as an empty vector, so a caller cannot tell it from an array without
    // elements.
    EXPECT_TRUE(echo.CallStatic<std::vector<std::int32_t>>("echo", nullptr).empty());
    // Equal raw ids show that the same Java object came back and not a copy of it.
    EXPECT_EQ(echo.CallStatic<JavaObject>("echo", obj).GetRawObject(), obj.GetRawObject());

    // Null: texts read empty or nullopt, objects read as a null handle.
    EXPECT_EQ(echo.CallStatic<std::optional<std::string>>("echo", nullptr), std::nullopt);
    EXPECT_EQ(echo.CallStatic<std::optional<std::string>>("echo", std::optional<std::string>("x")), "x");
    // The cast picks the C string conversion, since a bare nullptr has a type of its own. A null C
    // string becomes Java null and reads back as empty text.
    EXPECT_EQ(echo.CallStatic<std::string>("echo", static_cast<const char*>(nullptr)), "");
    EXPECT_TRUE(echo.CallStatic<JavaObject>("echo", nullptr).IsNull());
    echo.CallStatic("echo", 1);  // an answer nobody reads

    // What Java sees for each C++ argument.
    auto proxy = std::make_shared<LogListener>();
    // The values are boxed while the table is built, and a JavaValue passes through CallStatic as
    // it is. The reported type is thus the one Box chose.
    struct Case {
        JavaValue boxed;
        const char* javaType;
    };
    // The type follows from the C++ type and not from the content: an empty string vector is still
    // a String[]. Objects and proxies report the name of their own class.
    const Case cases[] = {
        {Box("s"), "java.lang.String"},        {Box(false), "boolean"},
        {Box(3), "int"},                       {Box(std::int64_t{3}), "long"},
        {Box(0.5f), "float"},                  {Box(std::vector<std::string>{}), "java.lang.String[]"},
        {Box(std::vector<bool>{true}), "boolean[]"}, {Box(std::vector<std::int32_t>{1}), "int[]"},
        {Box(obj), "test.Echo"},               {Box(proxy), "test.LogListener"},
        {Box(JavaRunnable([] {})), "java.lang.Runnable"}, {Box(nullptr), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(echo.CallStatic<std::string>("typeOf", c.boxed), c.javaType);

    // The call itself succeeds and the conversion of its answer to int throws. FAIL records the
    // failure and returns from the test, so a missing exception is not mistaken for the expected
    // one.
    try {
        echo.CallStatic<std::int32_t>("echo", "not a number");
        FAIL() << "a text read as int";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.ExceptionClass(), "java.lang.ClassCastException");
        EXPECT_STREQ(e.what(), "java.lang.ClassCastException: java.lang.String cannot be cast to int");
    }
    // A Java boolean has no null, so this read throws, where texts, arrays and objects have a null
    // reading.
    EXPECT_THROW(echo.CallStatic<bool>("echo", nullptr), JavaException);
}

// A field's declared value also settles its type: later writes must fit it or widen into it.
TEST_F(BridgeTest, FieldsReadAndWriteWithTheirJavaTypes) {
    auto cls = JavaRegistry::Instance().Define("test.Agent");
    // A field declared null accepts a text later, while false and the 64-bit zero make a boolean
    // and a long field.
    cls->AddField("hasSendPurchaseFinish", false).AddField("name", nullptr).AddField("total", std::int64_t{0});
    cls->AddStaticField("SDK_INT", 33);
    auto agent = JavaObject::New("test.Agent");

    EXPECT_FALSE(agent.Get<bool>("hasSendPurchaseFinish"));
    agent.Set("hasSendPurchaseFinish", true);
    EXPECT_TRUE(agent.Get<bool>("hasSendPurchaseFinish"));
    EXPECT_EQ(agent.Get<std::optional<std::string>>("name"), std::nullopt);
    agent.Set("name", "n");
    EXPECT_EQ(agent.Get<std::string>("name"), "n");
    agent.Set("total", 4);  // int widens into a long field
    // Reading as JavaValue skips the conversion, so the comparison sees the stored type. Get with
    // int64 would widen an int and hide a field that had turned into one.
    EXPECT_EQ(agent.Get<JavaValue>("total"), JavaValue(std::int64_t{4}));

    EXPECT_EQ(JavaClass::Get("test.Agent").GetStatic<std::int32_t>("SDK_INT"), 33);
    // A static write through an instance goes to the class, replacing the 33 read through the
    // class handle above.
    agent.SetStatic("SDK_INT", 25);
    EXPECT_EQ(agent.GetStatic<std::int32_t>("SDK_INT"), 25);

    // Fields keep their own instance: a second object starts from the declared values.
    EXPECT_FALSE(JavaObject::New("test.Agent").Get<bool>("hasSendPurchaseFinish"));

    try {
        // C++ would turn a string literal into bool without complaint. The bridge boxes it as
        // text, and the boolean field refuses it.
        agent.Set("hasSendPurchaseFinish", "true");
        FAIL() << "a text stored into a boolean field";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.ExceptionClass(), "java.lang.IllegalArgumentException");
    }
    EXPECT_THROW(agent.Set("name", 1), JavaException);
}

// The class has one method and a constructor without arguments, so each row asks for something
// absent. The whole message is compared, which fixes the exception class, the member name and the
// class name.
TEST_F(BridgeTest, MissingClassMethodFieldOrConstructorThrowsJavaStyle) {
    auto cls = JavaRegistry::Instance().Define("test.Activity");
    cls->AddMethod("toast", [](FakeObject&, const JavaArgs&) { return JavaValue(); });
    auto activity = JavaObject::New("test.Activity");

    // The call is kept as a function so that it throws inside the loop's try block and not while
    // the table is built.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* what;
    };
    const Case cases[] = {
        {"class", [] { JavaObject::New("test.Missing"); }, "java.lang.ClassNotFoundException: test.Missing"},
        {"class handle", [] { JavaClass::Get("test.Missing"); }, "java.lang.ClassNotFoundException: test.Missing"},
        {"method", [&] { activity.Call("callInitSdk"); },
         "java.lang.NoSuchMethodError: no method 'callInitSdk' in class test.Activity"},
        {"static method", [&] { activity.CallStatic<std::string>("getAndroidID"); },
         "java.lang.NoSuchMethodError: no static method 'getAndroidID' in class test.Activity"},
        {"field", [&] { activity.Get<bool>("hasFetchProductFinish"); },
         "java.lang.NoSuchFieldError: no field 'hasFetchProductFinish' in class test.Activity"},
        {"static field", [&] { activity.SetStatic("currentActivity", nullptr); },
         "java.lang.NoSuchFieldError: no static field 'currentActivity' in class test.Activity"},
        {"constructor", [] { JavaObject::New("test.Activity", "arg"); },
         "java.lang.NoSuchMethodError: no constructor of test.Activity taking 1 argument(s)"},
        {"null handle", [] { JavaObject().Call("toast", "x"); },
         "java.lang.NullPointerException: call through a null Java object handle"},
    };
    // A row that does not throw adds a failure without leaving the test, so the remaining rows
    // still run, and the trace names the row that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const JavaException& e) {
            EXPECT_STREQ(e.what(), c.what);
        }
    }

    // The non-throwing look-up answers a handle without a raw class.
    auto missing = JavaClass::TryGet("test.Missing");
    // A raw class of 0 means the look-up found nothing. Callers of TryGet must check it, as no
    // exception tells them.
    EXPECT_EQ(missing.GetRawClass(), 0u);
    EXPECT_NE(JavaClass::TryGet("test.Activity").GetRawClass(), 0u);
}

TEST_F(BridgeTest, JavaSideFailuresReachTheCallerAsJavaExceptions) {
    auto cls = JavaRegistry::Instance().Define("test.Wrapper");
    // The return type is written out because a body that only throws would be deduced as returning
    // void.
    cls->AddStaticMethod("getIPsV4ByHost", [](const JavaArgs&) -> JavaValue {
           throw JavaException("java.net.UnknownHostException", "no.such.host");
       })
        .AddStaticMethod("broken", [](const JavaArgs& a) -> JavaValue { return ArgAt(a, 3); });
    auto wrapper = JavaClass::Get("test.Wrapper");

    try {
        wrapper.CallStatic<std::string>("getIPsV4ByHost", "no.such.host");
        FAIL();
    } catch (const JavaException& e) {
        // The exception class and the detail are available separately, so callers need not take
        // the combined text apart.
        EXPECT_EQ(e.ExceptionClass(), "java.net.UnknownHostException");
        EXPECT_EQ(e.Detail(), "no.such.host");
    }
    try {
        // One argument is passed and the method reads index 3. ArgAt throws inside the Java
        // method, and the exception reaches the caller like one thrown there by hand.
        wrapper.CallStatic("broken", "one");
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.ExceptionClass(), "java.lang.IllegalArgumentException");
    }
}

// Follows the handle count through copy, move, assignment, Dispose and scope end. A slip in one of
// these would show as a leak or an early release.
TEST_F(BridgeTest, HandlesCountTheirReferencesAndReleaseThem) {
    auto cls = JavaRegistry::Instance().Define("test.PayAgent");
    // This shared_ptr keeps the fake object alive but is not a bridge handle: the handle count
    // drops to 0 at the end while it still exists.
    auto javaAgent = cls->NewInstance();  // held by Java, e.g. the activity's agent list
    cls->AddStaticMethod("getUnlinkAgent", [javaAgent](const JavaArgs&) { return JavaValue(javaAgent); });
    // Taken after the set-up, so the later totals count just the handles made in the block below.
    const int live = JavaRegistry::LiveReferences();

    {
        auto activityClass = JavaClass::Get("test.PayAgent");
        EXPECT_EQ(cls->HandleCount(), 1);
        auto linked = activityClass.CallStatic<JavaObject>("getUnlinkAgent");
        EXPECT_EQ(javaAgent->HandleCount(), 1);
        EXPECT_EQ(linked.GetRawObject(), javaAgent->Id());

        JavaObject copy = linked;
        EXPECT_EQ(javaAgent->HandleCount(), 2);
        JavaObject moved = std::move(copy);
        EXPECT_EQ(javaAgent->HandleCount(), 2) << "a move takes no new reference";
        // The move left copy null, so the assignment has nothing to release and adds one
        // reference: linked, moved and copy make 3.
        copy = moved;  // assigning over a moved-from handle
        EXPECT_EQ(javaAgent->HandleCount(), 3);

        // Dispose gives up one reference and leaves the handle null. The object stays reachable
        // through linked and copy.
        moved.Dispose();
        EXPECT_TRUE(moved.IsNull());
        EXPECT_EQ(moved.GetRawObject(), 0u);
        EXPECT_EQ(javaAgent->HandleCount(), 2);
        copy = nullptr;
        EXPECT_EQ(javaAgent->HandleCount(), 1);
        // Two references remain above the starting count: the class handle and linked.
        EXPECT_EQ(JavaRegistry::LiveReferences(), live + 2);
    }
    EXPECT_EQ(javaAgent->HandleCount(), 0);
    EXPECT_EQ(cls->HandleCount(), 0);
    EXPECT_EQ(JavaRegistry::LiveReferences(), live);
}

// A call passes from C++ to the fake collector, from there to a Java thread, and back into the C++
// proxy. The answer or the failure returns the same way.
TEST_F(BridgeTest, JavaInvokesAProxyByNameOnItsOwnThread) {
    // A Java log reader that keeps its listener and delivers lines from its own thread.
    auto cls = JavaRegistry::Instance().Define("test.LogCollector");
    cls->AddField("listener", nullptr)
        .AddMethod("Start",
                   [](FakeObject& self, const JavaArgs& a) {
                       // Only the first argument is kept; the second one passed to Start is
                       // ignored.
                       self.SetField("listener", ArgAt(a, 0));
                       return JavaValue();
                   })
        .AddMethod("deliver", [](FakeObject& self, const JavaArgs& a) {
            auto listener = self.GetField("listener").AsObject();
            JavaValue answer;
            std::exception_ptr failure;
            // An exception cannot pass from one thread to another by itself. It is caught on the
            // reader thread, stored, and rethrown on the caller's thread.
            JavaThread reader([&] {
                try {
                    answer = listener->Invoke("onLogReceived", {ArgAt(a, 0)});
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            // The reader writes to locals of this lambda by reference, so it must have finished
            // before they are read or go out of scope.
            reader.Join();
            if (failure) std::rethrow_exception(failure);
            return answer;
        });

    auto listener = std::make_shared<LogListener>();
    auto collector = JavaObject::New("test.LogCollector");
    collector.Call("Start", listener, JavaValue());
    // Boxing the same proxy a second time yields the object already stored in the field, so Java
    // can compare listeners by identity.
    EXPECT_EQ(collector.Get<JavaObject>("listener").GetRawObject(), Box(listener).AsObject()->Id())
        << "one Java object per proxy";

    // The answer is the number of lines the proxy has stored, so 1 and then 2 show that both calls
    // reached the same object.
    EXPECT_EQ(collector.Call<std::int32_t>("deliver", "I line one"), 1);
    EXPECT_EQ(collector.Call<std::int32_t>("deliver", "W line two"), 2);
    EXPECT_THAT(listener->lines, ElementsAre("I line one", "W line two"));
    ASSERT_EQ(listener->threads.size(), 2u);
    EXPECT_NE(listener->threads[0], std::this_thread::get_id());

    auto javaSide = collector.Get<JavaObject>("listener");
    try {
        // The proxy has no handler for this name, which is reported the way a missing Java method
        // is.
        javaSide.Call("onLogLost");
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.ExceptionClass(), "java.lang.NoSuchMethodError");
        EXPECT_THAT(e.what(), HasSubstr("test.LogListener"));
    }

    // Java holds the proxy weakly: once its owner lets go, Java's calls fail instead of dangling.
    listener.reset();
    // The field and javaSide still refer to the Java object, but the C++ proxy behind it is gone.
    // The exception arises on the reader thread and comes back through the collector's rethrow.
    try {
        collector.Call("deliver", "late");
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.ExceptionClass(), "java.lang.IllegalStateException");
    }
}

// Runnables are queued to the UI thread and run there later, so Call returns without their outcome
// and their exceptions do not reach the caller.
TEST_F(BridgeTest, RunOnUiThreadRunsTheRunnableOnTheJavaUiThread) {
    auto activityClass = JavaRegistry::Instance().Define("test.Activity");
    activityClass->AddMethod("runOnUiThread", JavaUiThread::RunOnUiThreadMethod());
    activityClass->AddStaticField("Theme_DeviceDefault_Light_Dialog_Alert", 16974545);
    auto activity = JavaObject::New("test.Activity");

    // Atomic because the UI thread writes these while the test's thread reads them.
    std::atomic<bool> onUiThread{false};
    std::atomic<int> theme{0};
    // The runnable refers to locals of this test, so they must outlive it. The Flush below makes
    // sure it has run.
    activity.Call("runOnUiThread", JavaRunnable([&] {
                      onUiThread = JavaUiThread::Instance().IsCurrent();
                      // The UI thread belongs to Java: it calls the bridge without attaching.
                      theme = JavaClass::Get("test.Activity").GetStatic<std::int32_t>(
                          "Theme_DeviceDefault_Light_Dialog_Alert");
                  }));
    activity.Call("runOnUiThread", JavaRunnable([] { throw JavaException("java.lang.RuntimeException", "dialog"); }));
    // Waits until both runnables are done. Without it the checks below could run before the flags
    // are written.
    JavaUiThread::Instance().Flush();

    EXPECT_TRUE(onUiThread);
    EXPECT_FALSE(JavaUiThread::Instance().IsCurrent());
    EXPECT_EQ(theme, 16974545);
    // One entry shows that the first runnable threw nothing, so its static field read worked on
    // the UI thread.
    EXPECT_THAT(JavaUiThread::Instance().TakeUncaught(), ElementsAre("java.lang.RuntimeException: dialog"));
    // A null runnable is refused at the call itself, on the caller's thread, and not later on the
    // UI thread.
    EXPECT_THROW(activity.Call("runOnUiThread", nullptr), JavaException);
}
