/*
 * Checks the helpers that the account service rests on: an event bus, a click limiter, input
 * rules, text ciphers, a mail link builder, UI hooks and a resend countdown. Most of them keep
 * process-wide state, so the tests install their own log, data store, clock or handlers and take
 * them out again before the next test runs. Nothing waits on real time: the limiter reads a clock
 * variable that the test sets, and the countdown advances by engine ticks. Expected errors are
 * compared by exception type and full message, so a reworded message fails here too.
 */
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/Base64.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "services/accounts/Utils/Crypt/ICrypt.h"
#include "services/accounts/Utils/EmailUtil.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/RegexUtil.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "ui/InputField.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/CacheAdaptor/IDataAgent.h"
#include "services/core/Libs/Logger/ConcreteLog.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "ui/Text.h"

namespace {

using namespace Tandelle::Services::Accounts::Utils;
using Tandelle::Services::Core::Libs::ConcreteLog;
using Tandelle::Services::Core::Libs::DataHelper;
using Tandelle::Services::Core::Libs::IDataAgent;
using Tandelle::Services::Core::Libs::LogHelper;
using platform::DateTimeOffset;

// Returns the message of an exception of type E, so one string comparison checks both type and
// wording. An exception of an unrelated type is not caught and fails the test by itself, while an
// action that throws nothing yields a marker that matches none of the expected messages.
template <class E>
std::string Thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

// Its value equals the number that the error messages below print for OpenLoginView, which lets a
// test reach the same key through a different enumeration type.
enum class OtherEnum { Three = 3 };

// Records calls in order. The handler without a parameter pushes "-" so that its calls can be
// counted as well.
struct Listener {
    std::vector<std::string> got;
    void OnAccount(std::string account) { got.push_back(account); }
    void OnNothing() { got.push_back("-"); }
};

class EventSystemTest : public ::testing::Test {
protected:
    // Handlers are registered with the address of a Listener on the test's stack. The table
    // outlives the test, so it is emptied here before a later broadcast could reach a dead object.
    void TearDown() override {
        EventSystem::Clear();
        EventSystem::SetLoom(nullptr);
    }
};

TEST_F(EventSystemTest, MisuseErrors) {
    Listener l;
    // Removing from a key that was never registered, and after its last handler went.
    EXPECT_EQ(Thrown<EventSystem::ListenerException>(
                  [&] { EventSystem::RemoveListener(NewUIEventEnum::CloseCloudSaveView, &l, &Listener::OnNothing); }),
              "Attempting to remove listener for type \"2\" but Messenger doesn't know about this event type.");
    // Adding one handler and taking it away again brings the key back to the unregistered state,
    // so the second removal has to fail with the same message as the first one above.
    EventSystem::AddListener(NewUIEventEnum::CloseCloudSaveView, &l, &Listener::OnNothing);
    EventSystem::RemoveListener(NewUIEventEnum::CloseCloudSaveView, &l, &Listener::OnNothing);
    EXPECT_EQ(Thrown<EventSystem::ListenerException>(
                  [&] { EventSystem::RemoveListener(NewUIEventEnum::CloseCloudSaveView, &l, &Listener::OnNothing); }),
              "Attempting to remove listener for type \"2\" but Messenger doesn't know about this event type.");
    EventSystem::Broadcast(NewUIEventEnum::CloseCloudSaveView, false);  // the emptied key is gone: silent

    // A second signature on one key.
    EventSystem::AddListener(NewUIEventEnum::OpenLoginView, &l, &Listener::OnNothing);
    // The messages name a handler by its parameter count: Action takes none, Action`1 takes one.
    // The first handler fixes the signature for its key, and add, remove and broadcast are each
    // checked against it.
    EXPECT_EQ(Thrown<EventSystem::ListenerException>(
                  [&] { EventSystem::AddListener(NewUIEventEnum::OpenLoginView, &l, &Listener::OnAccount); }),
              "Attempting to add listener with inconsistent signature for event type 3. Current listeners have type "
              "Action and listener being added has type Action`1");
    EXPECT_EQ(Thrown<EventSystem::ListenerException>(
                  [&] { EventSystem::RemoveListener(NewUIEventEnum::OpenLoginView, &l, &Listener::OnAccount); }),
              "Attempting to remove listener with inconsistent signature for event type 3. Current listeners have "
              "type Action and listener being removed has type Action`1");
    EXPECT_EQ(Thrown<EventSystem::BroadcastException>(
                  [&] { EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, "a", false); }),
              "Broadcasting message \"3\" but listeners have a different signature than the broadcaster.");
    // The last argument asks for delivery through the loom. None is set in this test, so the
    // broadcast throws instead of falling back to a direct call.
    EXPECT_EQ(Thrown<EventSystem::LoomException>([&] { EventSystem::Broadcast(NewUIEventEnum::OpenLoginView, true); }),
              "Loom is null,please set loom .");
    // None of the refused calls above may have reached the listener or disturbed the handler that
    // was already registered.
    EXPECT_TRUE(l.got.empty());
    EventSystem::Broadcast(NewUIEventEnum::OpenLoginView, false);  // the first handler still works
    EXPECT_EQ(l.got, std::vector<std::string>{"-"});
}

// Keys are compared by number and registrations are not merged. Two adds give two calls for "a";
// one remove takes away one registration, so "b" arrives once and the record reads a, a, b.
TEST_F(EventSystemTest, TwiceRegisteredAndSharedNumbers) {
    Listener l;
    EventSystem::AddListener(NewUIEventEnum::OpenLoginView, &l, &Listener::OnAccount);
    EventSystem::AddListener(NewUIEventEnum::OpenLoginView, &l, &Listener::OnAccount);
    EventSystem::Broadcast<std::string>(OtherEnum::Three, "a", false);  // value 3 of another enumeration
    EXPECT_EQ(l.got.size(), 2u);
    EventSystem::RemoveListener(NewUIEventEnum::OpenLoginView, &l, &Listener::OnAccount);
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, "b", false);
    EXPECT_EQ(l.got, (std::vector<std::string>{"a", "a", "b"}));

    // Keeps the actions instead of running them, which lets the test change the handler table
    // between the broadcast and its delivery.
    struct Loom : ILoom {
        std::vector<std::function<void()>> queued;
        void RunOnMainThread(std::function<void()> action, float) override { queued.push_back(std::move(action)); }
        void RunAsyncThread(std::function<void()>) override {}
    };
    auto loom = std::make_shared<Loom>();
    EventSystem::SetLoom(loom);
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, "later", true);
    // The only remaining handler goes before the queued action runs, yet it still receives
    // "later". Whoever removes a listener must therefore keep the object alive until deliveries
    // already queued have run.
    EventSystem::RemoveListener(NewUIEventEnum::OpenLoginView, &l, &Listener::OnAccount);
    ASSERT_EQ(loom->queued.size(), 1u);
    loom->queued[0]();  // the list found at broadcast time
    EXPECT_EQ(l.got.back(), "later");
}

// In-memory settings, as the device store would keep them across "restarts".
class MemoryData : public IDataAgent {
public:
    // The transparent comparator lets GetString look up a string_view without building a string.
    // Only string values are kept; the int and float setters drop their value and the getters hand
    // back the default.
    std::map<std::string, std::string, std::less<>> strings;
    bool HasKey(std::string_view key) override { return strings.count(std::string(key)) != 0; }
    void SetInt(std::string_view, int) override {}
    int GetInt(std::string_view, int d) override { return d; }
    void SetString(std::string_view key, std::string_view value) override { strings[std::string(key)] = value; }
    std::string GetString(std::string_view key, std::string_view d) override {
        const auto it = strings.find(key);
        return it == strings.end() ? std::string(d) : it->second;
    }
    void SetFloat(std::string_view, float) override {}
    float GetFloat(std::string_view, float d) override { return d; }
    void DeleteKey(std::string_view key) override { strings.erase(std::string(key)); }
    void Save() override {}
    void DeleteData() override { strings.clear(); }
};

class FrequentCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataHelper::Instance().Init(data, nullptr, true);
        LogHelper::Instance().Init(log, true);
        FrequentCheckUtil::ResetForProcess();
        // The lambda captures the fixture, so TearDown has to take the clock out before the
        // fixture is destroyed.
        FrequentCheckUtil::SetClock([this] { return now; });
        // As the tests below show, the arguments after the tag are the first lock time in seconds,
        // its increase per refusal, the window in milliseconds, the clicks allowed in one window,
        // and the history length kept after a cut.
        FrequentCheckUtil::FreshFreezeTime("LoginTag", 5, 0.1f, 5000, 2, 6);
    }
    void TearDown() override {
        FrequentCheckUtil::SetClock(nullptr);
        FrequentCheckUtil::ResetForProcess();
        LogHelper::Instance().Init(nullptr, true);
    }
    // Moves the clock to the given number of seconds after start and then clicks. The order
    // matters because the check reads the time through the clock lambda.
    std::pair<bool, float> ClickAt(double seconds) {
        now = start.AddTicks(static_cast<std::int64_t>(seconds * DateTimeOffset::TicksPerSecond));
        return FrequentCheckUtil::CheckFrequent("LoginTag");
    }
    // Held by the fixture and not by the limiter, so the stored history survives ResetForProcess
    // just as a device store survives a restart.
    std::shared_ptr<MemoryData> data = std::make_shared<MemoryData>();
    std::shared_ptr<ConcreteLog> log = std::make_shared<ConcreteLog>();
    // Must stay declared before now, which is initialised from it; members are initialised in
    // declaration order.
    const DateTimeOffset start = *DateTimeOffset::Parse("2024-05-01T08:00:00+08:00");
    DateTimeOffset now = start;
};

// Each refusal returns the current lock time and then raises it by 0.1 s. The clicks at 2 s and 3
// s return 5.0 and 5.1, which leaves 5.2 for the next lock.
TEST_F(FrequentCheckTest, TheLoginTagWorkedExample) {
    EXPECT_FALSE(FrequentCheckUtil::GetUnFreezeTime("LoginTag").first);
    EXPECT_EQ(ClickAt(0), std::make_pair(false, 0.0f));
    EXPECT_EQ(ClickAt(1), std::make_pair(false, 0.0f));
    // The unfreeze time is the last accepted click plus the lock time: 1 + 5 = 6 s. It has to be
    // read before the refusals below, since they raise the lock time.
    EXPECT_EQ(FrequentCheckUtil::GetUnFreezeTime("LoginTag").second, start.AddSeconds(6));
    EXPECT_EQ(ClickAt(2), std::make_pair(true, 5.0f));
    // The refused click is not recorded; the history still holds only 0 s and 1 s. Otherwise
    // repeated clicking would keep extending the group.
    EXPECT_EQ(FrequentCheckUtil::GetDateCache("LoginTag").size(), 2u);
    const auto again = ClickAt(3);
    EXPECT_TRUE(again.first);
    EXPECT_FLOAT_EQ(again.second, 5.1f);
    // At 9 s the click at 1 s is 8 s old and outside the 5 s window, so this click starts a new
    // group and is accepted.
    EXPECT_FALSE(ClickAt(9).first);
    const auto unfreeze = FrequentCheckUtil::GetUnFreezeTime("LoginTag").second;
    // 9 s plus the raised lock time of 5.2 s. The tolerance covers the rounding of adding the
    // float 0.1 twice.
    EXPECT_NEAR(static_cast<double>(unfreeze.UtcTicks() - start.UtcTicks()) / DateTimeOffset::TicksPerSecond, 14.2, 1e-3);

    // A restart keeps the history but starts the lock time again.
    FrequentCheckUtil::ResetForProcess();
    FrequentCheckUtil::FreshFreezeTime("LoginTag", 5, 0.1f, 5000, 2, 6);
    EXPECT_FALSE(ClickAt(10).first);                    // the stored 9 s counts: {9, 10}
    EXPECT_EQ(ClickAt(11), std::make_pair(true, 5.0f));  // {9, 10, 11}, at the configured lock time
}

TEST_F(FrequentCheckTest, WindowIsInclusiveAndHistoriesAreCut) {
    // Two clicks exactly 5000 ms apart are one group.
    const auto groups = FrequentCheckUtil::Throttle({start, start.AddSeconds(5), start.AddSeconds(5).AddTicks(1)}, 5000);
    // The window is measured from the first click of a group, not from the previous one. The third
    // click is one tick after the second but 5 s and one tick after the first, so it opens a
    // second group.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2u);
    // An empty history gives one group and not zero, so a caller that looks at the last group must
    // expect it to be empty.
    EXPECT_EQ(FrequentCheckUtil::Throttle(std::vector<DateTimeOffset>{}, 5000).size(), 1u);

    // 12 stored + 1 click = 13 > 12: cut to 6 before grouping; 11 stored + 1 = 12: kept.
    for (const int stored : {12, 11}) {
        FrequentCheckUtil::ResetForProcess();
        // A 1 ms window with 100 clicks allowed rules out a refusal, so the history size checked
        // below depends on the cut alone. The limit of 12 is twice the kept length of 6.
        FrequentCheckUtil::FreshFreezeTime("LoginTag", 5, 0.1f, 1, 100, 6);
        std::string json = "[";
        // Writes the times oldest first, 100 s apart. With 12 entries they run from 1200 s to 100
        // s before start.
        for (int i = 0; i < stored; ++i) json += (i ? ",\"" : "\"") + start.AddSeconds(-100 * (stored - i)).ToString() + "\"";
        data->strings["FrequentCheckCache_LoginTag"] = json + "]";
        ClickAt(0);
        EXPECT_EQ(FrequentCheckUtil::GetDateCache("LoginTag").size(), stored == 12 ? 6u : 12u) << stored;
    }
}

TEST_F(FrequentCheckTest, ADamagedHistoryReadsEmptyAndAnUnknownTagIsRefused) {
    data->strings["FrequentCheckCache_LoginTag"] = "{\"not\":\"a list\"}";
    // A JSON object in place of a list counts as no history: the click is accepted and becomes the
    // single entry.
    EXPECT_FALSE(ClickAt(0).first);
    EXPECT_EQ(FrequentCheckUtil::GetDateCache("LoginTag").size(), 1u);
    EXPECT_EQ(Thrown<std::invalid_argument>([] { FrequentCheckUtil::CheckFrequent("NoSuchTag"); }),
              "FrequentCheckUtil: the tag \"NoSuchTag\" was never configured");
    EXPECT_EQ(FrequentCheckUtil::TakeLast(std::vector<int>{1, 2, 3, 4, 5}, 3), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(FrequentCheckUtil::TakeLast(std::vector<int>{1, 2}, 10), (std::vector<int>{1, 2}));
    // A negative count gives an empty list, and the line above shows that a count beyond the size
    // gives the whole list.
    EXPECT_TRUE(FrequentCheckUtil::TakeLast(std::vector<int>{1, 2}, -1).empty());
}

TEST(RegexUtil, InputRules) {
    // The rules share one signature, so a plain function pointer is enough to put them in the same
    // table.
    struct Case {
        bool (*rule)(std::string_view);
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {RegexUtil::IsPhoneNumber, "13800138000", true},  {RegexUtil::IsPhoneNumber, "1380013800", false},
        {RegexUtil::IsPhoneNumber, "138001380001", false}, {RegexUtil::IsPhoneNumber, "23800138000", false},
        {RegexUtil::IsPhoneNumber, "13800138000\n", true},  // "$" before a final line feed
        {RegexUtil::IsPhoneNumber, "", false},
        {RegexUtil::IsSixNumber, "000000", true},          {RegexUtil::IsSixNumber, "00000", false},
        {RegexUtil::IsSixNumber, "0000000", false},
        {RegexUtil::IsEmail, "a.b-c@mail.info", true},     {RegexUtil::IsEmail, "a@mail.infos", false},
        {RegexUtil::IsEmail, "名字@例子.cn", true},         {RegexUtil::IsEmail, "a@[1.2.3.4]", true},
        {RegexUtil::IsEmail, "a b@mail.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule(c.text), c.expected) << c.text;
    // Only the domain is lowered; the part before the @ keeps its case, and a text without an @
    // comes back unchanged.
    EXPECT_EQ(RegexUtil::EmailToLowerCase("Ab@MAIL.Com"), "Ab@mail.com");
    EXPECT_EQ(RegexUtil::EmailToLowerCase("NoAt"), "NoAt");
}

// The rows also fix the order of the checks. "abcdef " is too short and has no digit, so it gets
// the general message although it contains a space; "abcdef 1" passes that rule and is then
// refused for the space.
TEST(RegexUtil, Passwords) {
    struct Case {
        const char* input;
        bool complex;
        const char* message;  // "" = passes
    };
    const char* blank = "密码格式错误，请确保密码中不含空格";
    const char* plain = "密码不少于八个字符，必须包含字母和数字";
    const char* special = "密码不少于八个字符，必须包含大小写字母，并包含数字或特殊字符";
    // 32 letters and one digit make 33 characters, one over the limit. In the complex mode the
    // missing capital letter is reported before the length.
    const std::string long33 = std::string(32, 'a') + "1";
    const Case cases[] = {
        {"abcdef 1", false, blank},  {"abcdef ", false, plain}, {"abcdefgh", false, plain},
        {"abcdefg1", false, ""},     {"Abcdefg1", true, ""},     {"Abcdefg!", true, ""},
        {"abcdefg1", true, special}, {long33.c_str(), false, "密码长度过长，不能超过32位"},
        {long33.c_str(), true, special},
    };
    for (const auto& c : cases) {
        std::string message;
        // The expected result follows from the message column: an empty message means the password
        // passes, so the two cannot disagree within a row.
        EXPECT_EQ(RegexUtil::ValidatePassword(c.input, message, c.complex), *c.message == '\0') << c.input;
        EXPECT_EQ(message, c.message) << c.input;
    }
}

// An RSA key pair in the XML key form, made here with OpenSSL.
std::pair<std::string, std::string> XmlKeys() {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    const auto field = [&](const char* name) {
        // Has to start as null, because OpenSSL then allocates the number itself; the caller owns
        // it and frees it below.
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(key, name, &bn);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(bn)));
        BN_bn2bin(bn, bytes.data());
        BN_free(bn);
        return platform::Base64::Encode(platform::ByteSpan(bytes.data(), bytes.size()));
    };
    // The root element stays open here so that the private form can append its own fields; each
    // form gets its closing tag separately.
    const std::string pub = "<RSAKeyValue><Modulus>" + field(OSSL_PKEY_PARAM_RSA_N) + "</Modulus><Exponent>" +
                            field(OSSL_PKEY_PARAM_RSA_E) + "</Exponent>";
    const std::string priv = pub + "<P>" + field(OSSL_PKEY_PARAM_RSA_FACTOR1) + "</P><Q>" +
                             field(OSSL_PKEY_PARAM_RSA_FACTOR2) + "</Q><DP>" + field(OSSL_PKEY_PARAM_RSA_EXPONENT1) +
                             "</DP><DQ>" + field(OSSL_PKEY_PARAM_RSA_EXPONENT2) + "</DQ><InverseQ>" +
                             field(OSSL_PKEY_PARAM_RSA_COEFFICIENT1) + "</InverseQ><D>" +
                             field(OSSL_PKEY_PARAM_RSA_D) + "</D></RSAKeyValue>";
    EVP_PKEY_free(key);
    return {pub + "</RSAKeyValue>", priv};
}

TEST(Crypts, RoundTripsAndAWrongKey) {
    auto log = std::make_shared<ConcreteLog>();
    LogHelper::Instance().Init(log, true);
    auto& des = DESCrypt::Instance();
    const std::string sealed = des.Encrypt("存档 data", "key12345678", "iv");
    EXPECT_EQ(des.Decrypt(sealed, "key12345", "iv"), "存档 data");  // only 8 units of the key count
    // A wrong key and a text that is not Base64 end in the same error, so a caller cannot tell
    // them apart. Both are logged, which gives the two entries counted below.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { des.Decrypt(sealed, "other", "iv"); }), "密钥错误,数据包解密失败.");
    EXPECT_EQ(Thrown<std::runtime_error>([&] { des.Decrypt("not base64!", "k", "iv"); }), "密钥错误,数据包解密失败.");
    ASSERT_EQ(log->GetAllLog()->size(), 2u);
    EXPECT_EQ(log->GetAllLog()->at(0).rfind("Decrypt err ", 0), 0u);
    LogHelper::Instance().Init(nullptr, true);

    const auto [pub, priv] = XmlKeys();
    auto& rsa = RSACrypt::Instance();
    EXPECT_EQ(rsa.Decrypt(rsa.Encrypt("secret 秘密", pub, ""), priv, ""), "secret 秘密");
    EXPECT_THROW(rsa.Encrypt(std::string(200, 'x'), pub, ""), std::runtime_error);  // too long for the key
    // A key without its fields is reported as a bad argument, unlike the runtime error for a text
    // that does not fit.
    EXPECT_THROW(rsa.Encrypt("x", "<RSAKeyValue></RSAKeyValue>", ""), std::invalid_argument);

    auto& xr = XORCrypt::Instance();
    EXPECT_EQ(xr.Decrypt(xr.Encrypt("hello world", "key", ""), "key", ""), "hello world");
    EXPECT_THROW(xr.Encrypt("x", "", ""), std::invalid_argument);
}

TEST(EmailUtil, ProvidersAndTheSearchFallback) {
    EXPECT_EQ(EmailUtil::GetEmailMainUrl("someone@qq.com"), "https://mail.qq.com");
    // An unlisted provider becomes a search for the label between the @ and the dot.
    EXPECT_EQ(EmailUtil::GetEmailMainUrl("someone@foxmail.org"), EmailUtil::searchUrl() + "/s?wd=foxmail");
    // The label is what the player typed: it goes into the URL encoded.
    EXPECT_EQ(EmailUtil::GetEmailMainUrl("x@a b&c=d#.com"), EmailUtil::searchUrl() + "/s?wd=a%20b%26c%3Dd%23");
}

TEST(UiHooks, RaisersAndResources) {
    auto log = std::make_shared<ConcreteLog>();
    LogHelper::Instance().Init(log, true);
    CommonUiUtil::ShowMsg(std::string("parent"), "hi", 2);  // no hook: nothing
    EXPECT_EQ(log->GetAllLog()->size(), 0u);

    bool later = false;
    // Registered before the second handler on purpose: the exception has to come first to show
    // that it ends the round. ShowMsg catches it and writes one log entry.
    const auto a = CommonUiUtil::ShowMsgAction.Add(
        [](const std::any&, const std::string&, float) { throw std::runtime_error("toast broke"); });
    const auto b = CommonUiUtil::ShowMsgAction.Add([&](const std::any&, const std::string&, float) { later = true; });
    CommonUiUtil::ShowMsg(3, "hi", 2);
    EXPECT_FALSE(later);  // the hooks stop at the throwing handler
    ASSERT_EQ(log->GetAllLog()->size(), 1u);
    EXPECT_NE(log->GetAllLog()->at(0).find("ShowMsg Get Err:"), std::string::npos);
    EXPECT_NE(log->GetAllLog()->at(0).find("toast broke"), std::string::npos);
    CommonUiUtil::ShowMsgAction.Remove(a);
    CommonUiUtil::ShowMsgAction.Remove(b);

    // The labelled dialog with an option hands on only the two actions.
    int confirmed = 0;
    // The handler has no parameter for the labels "Yes" and "No". Calling ok() here and counting
    // in confirmed proves that the first labelled action is the one handed over.
    const auto d = CommonUiUtil::ShowDialogAction.Add(
        [&](const std::any&, const std::string&, const std::string&, const CommonUiUtil::Action& ok,
            const CommonUiUtil::Action&, CommonUiUtil::DialogOption option) {
            EXPECT_EQ(option, CommonUiUtil::DialogOption::OnlyAgreeBtn);
            ok();
        });
    CommonUiUtil::ShowDialogWindow(0, "t", "c", CommonUiUtil::LabelledAction{"Yes", [&] { ++confirmed; }},
                                   CommonUiUtil::LabelledAction{"No", [] {}}, CommonUiUtil::DialogOption::OnlyAgreeBtn);
    EXPECT_EQ(confirmed, 1);
    CommonUiUtil::ShowDialogAction.Remove(d);
    LogHelper::Instance().Init(nullptr, true);

    engine::EngineResetScope scope;
    ResourcesHelper::ResetForTests();
    // Loading before a resource source is injected is a programming error and throws, whereas a
    // missing path or a wrong type later only gives an empty result.
    EXPECT_THROW(ResourcesHelper::Instance().Load<engine::GameObject>("x"), std::logic_error);
    ResourcesHelper::Instance().Inject(std::make_shared<ConcreteResources>());
    engine::Resources::RegisterTemplate("Tests/Label", [](engine::GameObject& root) { root.AddComponent<platform::Text>(); });
    EXPECT_TRUE(ResourcesHelper::Instance().Load<platform::Text>("Tests/Label"));
    EXPECT_FALSE(ResourcesHelper::Instance().Load<engine::TextAsset>("Tests/Label"));  // another type: nothing
    EXPECT_FALSE(ResourcesHelper::Instance().Load<engine::GameObject>("Tests/Missing"));
    // Templates are registered by path for the process, so this one is taken out again.
    engine::Resources::Unregister("Tests/Label");
}

}  // namespace

namespace {

struct CountdownButton {
    engine::Ref<platform::Button> button;
    engine::Ref<platform::Text> label;
};

// The label is a child of the button's object. The tests pass only the button to the countdown and
// check the label, so the countdown has to find it through the button.
CountdownButton MakeButton() {
    auto root = engine::GameObject::Create("send");
    auto label = engine::GameObject::Create("label", root->transform());
    CountdownButton made{root->AddComponent<platform::Button>(), label->AddComponent<platform::Text>()};
    made.label->SetText("获取验证码");
    return made;
}

// Once the time left falls below a whole second N, the label shows N. 59.98 s therefore reads 60,
// 58.96 s reads 59 and 0.96 s reads 1.
TEST(ResendCountdown, CountsWholeSecondsAndRestoresTheButton) {
    engine::EngineResetScope scope;
    auto made = MakeButton();
    engine::Engine::Tick(0.02f);
    CloudSaveUiUtil::ShowIntervalBtnText(60, made.button, {}, nullptr, nullptr);
    // The button is blocked by the call itself, before the first tick, so a second click in the
    // same frame finds it disabled.
    EXPECT_FALSE(made.button->interactable());
    engine::Engine::Tick(0.02f);
    EXPECT_EQ(made.label->text(), "(60)秒后重新获取");
    engine::Engine::TickFrames(50, 0.02f);  // 58.96 s left
    EXPECT_EQ(made.label->text(), "(59)秒后重新获取");
    engine::Engine::TickFrames(2900, 0.02f);  // 0.96 s left
    EXPECT_EQ(made.label->text(), "(1)秒后重新获取");
    EXPECT_FALSE(made.button->interactable());
    // 60 ticks of 0.02 s are 1.2 s, more than the 0.96 s left; the countdown ends and puts the
    // original text back.
    engine::Engine::TickFrames(60, 0.02f);
    EXPECT_TRUE(made.button->interactable());
    EXPECT_EQ(made.label->text(), "获取验证码");
}

// Starting at 59.7 s, the first whole second to pass is 59. The old text stays at 59.1 s and
// changes only at 58.9 s.
TEST(ResendCountdown, AFractionalStartAndADestroyedButton) {
    engine::EngineResetScope scope;
    auto made = MakeButton();
    engine::Engine::Tick(0.1f);
    CloudSaveUiUtil::ShowIntervalBtnText(59.7f, made.button, {}, nullptr, nullptr);
    engine::Engine::TickFrames(6, 0.1f);  // 59.1 s left: nothing written yet
    EXPECT_EQ(made.label->text(), "获取验证码");
    engine::Engine::TickFrames(2, 0.1f);  // below 59
    EXPECT_EQ(made.label->text(), "(59)秒后重新获取");
    engine::Object::Destroy(&made.button->gameObject());
    // 70 s of ticks cover the rest of the countdown, so each later step runs with the button
    // already gone.
    engine::Engine::TickFrames(700, 0.1f);  // ends quietly
    EXPECT_FALSE(made.button);
}

}  // namespace

namespace {

TEST(UiUtil, InputFieldsAndComponents) {
    engine::EngineResetScope scope;
    auto object = engine::GameObject::Create("field");
    auto field = object->AddComponent<platform::InputField>();
    UiUtil::LimitInputFieldLength(*field, "13800138000999", 11);
    EXPECT_EQ(field->text(), "13800138000");
    // The limit counts characters, not bytes: the three Chinese characters that remain take nine
    // bytes in UTF-8.
    UiUtil::LimitInputFieldLength(*field, "验证码12", 3);
    EXPECT_EQ(field->text(), "验证码");
    UiUtil::SetInputFieldInvisible(*field);
    EXPECT_EQ(field->contentType(), platform::InputField::ContentType::Password);
    UiUtil::SetInputFieldVisible(*field);
    EXPECT_EQ(field->contentType(), platform::InputField::ContentType::Standard);
    auto first = UiUtil::GetOrAddComponent<platform::Text>(object->transform());
    auto second = UiUtil::GetOrAddComponent<platform::Text>(object->transform());
    // The second call has to find the component added by the first; the count below confirms that
    // no second one was attached.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(object->GetComponents<platform::Text>().size(), 1u);
}

}  // namespace
