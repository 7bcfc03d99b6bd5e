/*
 * Runs the online operations against a local HTTP emulator and checks what callers receive for
 * good, refused, unreadable and missing answers. The fixture starts a server for each test, points
 * one HTTP client at it and builds client sources over that client. A test then sets server state
 * or a fault, calls an operation, and compares the outcome with the log and the count of requests.
 * The server, the default stores, the engine settings and the main thread id are shared state, so
 * set-up and tear-down reset them. The calendar test at the end needs none of this.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/TestCertificates.h"
#include "emulator/Emulator.h"
#include "emulator/OnlineServices.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "fixtures/services/ApiFailure.h"
#include "prefs/PrefsStore.h"
#include "prefs/SecureStore.h"
#include "services/core/Features/OnlineOperations.h"
#include "services/core/Features/OnlineOperationsJson.h"
#include "services/core/Libs/CacheAdaptor/ConcreteDataFileAgent.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "task/MainThreadDispatcher.h"

namespace OnlineOperationsTest {

// A game's own configuration type.
struct GameTuning {
    int hp = 0;
    std::optional<std::string> name;
    // Pairs each JSON name with the member it fills. The second entry may be missing from the
    // text: a configuration holding just "HP" is accepted below.
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using platform::JsonPresence;
        return std::tuple{JsonMember("hp", &GameTuning::hp, JsonPresence::NeverNull),
                          JsonMember("name", &GameTuning::name)};
    }
};

}  // namespace OnlineOperationsTest

namespace {

namespace fs = std::filesystem;
using namespace Tandelle;
using namespace Tandelle::Services::Core;
using emulator::Fault;
using emulator::OrderedJson;
using OnlineOperationsTest::GameTuning;
using platform::DateTimeOffset;

// The offset written in the text is kept, and the calendar cases depend on it: 23:30+00:00 and
// 00:30+01:00 on the next day are one instant but two dates.
DateTimeOffset At(const char* iso) { return DateTimeOffset::Parse(iso).value(); }

// Waits on the test thread, as the main thread, running what is posted to it, until `done`.
template <class F>
bool PumpUntil(F done) {
    // A steady clock keeps the 20 second limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before each drain, so a condition that already holds returns true
    // without running any posted work.
    while (!done()) {
        platform::MainThreadDispatcher::Instance().Drain();
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// The one item of a stream that completes after it, waited for off the main thread.
template <class T>
T Only(const rx::Observable<T>& stream) {
    // Get() blocks without draining the dispatcher. A stream that resumes on the main thread would
    // be stuck here once a test has made its own thread the main one, which is why those tests use
    // PumpUntil.
    return stream.ToTask().Get();
}

// Owns the server, client, log capture and folder of one test. Fetch sources and state through the
// helpers after the last call of Serve, because each call replaces both the server and the client.
class OnlineOperations : public ::testing::Test {
protected:
    void SetUp() override {
        // A default-constructed id belongs to no thread, so no thread counts as the main one and
        // Only can block the test thread. Tests about main-thread delivery override this.
        platform::MainThreadDispatcher::Instance().SetMainThread(std::thread::id());
        root_ = fs::temp_directory_path() / ("online-ops-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The process id and test name keep parallel runs apart. Deleting first removes what an
        // interrupted run with the same id may have left.
        fs::remove_all(root_);
        engine::Application::SetPersistentDataPath((root_ / "persistent").string());
        // The stores are closed after the data path has moved, so that one left open by an earlier
        // test does not go on serving that test's data.
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        auto agent = std::make_shared<Libs::ConcreteDataFileAgent>();
        Libs::DataHelper::Instance().Init(agent, agent, true);
        Serve(emulator::EmulatorOptions{});
    }
    void TearDown() override {
        // The fixture gives up its client before stopping the server, and closes the stores before
        // deleting the folder that holds their data.
        http_.reset();
        server_->Stop();
        platform::MainThreadDispatcher::Instance().SetMainThread(std::thread::id());
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        engine::Application::ResetForTests();
        fs::remove_all(root_);
    }

    // Replaces the server and then the client that points at it. Gift codes, faults and the
    // request log belong to the old server and are gone afterwards, and a source made earlier
    // keeps the old client with the old address.
    void Serve(emulator::EmulatorOptions options) {
        // The first call comes from SetUp, when there is no server to stop yet.
        if (server_) server_->Stop();
        server_ = std::make_unique<emulator::Emulator>(std::move(options));
        server_->Start();
        http_ = std::make_shared<platform::HttpClient>();
        http_->SetBaseAddress(platform::Uri(server_->BaseUrl()));
    }
    // The front's way: one client per kind, base address "", over the shared HTTP client.
    template <class C>
    Online::ClientSource<C> Source() {
        // The client is built once, here, so each call of the returned source gives the same
        // object and it stays bound to the HTTP client held at this moment.
        auto client = std::make_shared<C>(std::string(), http_);
        return [client] { return client; };
    }
    std::size_t Sent(const char* path) const { return server_->Requests().CountForPath(path); }
    // The reference becomes invalid when Serve replaces the server, so take it again after such a
    // call.
    emulator::OnlineState& State() { return server_->Online(); }

    fs::path root_;
    // Declared ahead of the server and client, so it is destroyed after them and still exists
    // while they shut down.
    engine::LogCapture log_;
    std::unique_ptr<emulator::Emulator> server_;
    std::shared_ptr<platform::HttpClient> http_;
};

// Both ends of the window are inclusive and are compared as instants, whatever offset each time is
// written with.
TEST_F(OnlineOperations, AnnouncementsShownWithinTheirWindowByInstant) {
    auto item = [](const char* title, const char* since, const char* until) {
        OrderedJson a{{"title", title}, {"availableSince", since}};
        // An open end leaves the member out altogether instead of sending a JSON null.
        if (until) a["availableUntil"] = until;
        return a;
    };
    // The time asked for, 08:00+08:00, is 00:00Z on 1 May. "starts now" begins and "ends now"
    // finishes exactly then, so both are shown. "later" starts 100 nanoseconds after it and "over"
    // ended 100 nanoseconds before it, so both are left out.
    State().SetAnnouncements({
        item("starts now", "2024-05-01T08:00:00+08:00", "2024-06-01T00:00:00Z"),
        item("ends now", "2024-04-01T00:00:00Z", "2024-05-01T00:00:00Z"),
        item("open end", "2024-01-01T00:00:00Z", nullptr),
        item("later", "2024-05-01T00:00:00.0000001Z", nullptr),
        item("over", "2024-04-01T00:00:00Z", "2024-04-30T23:59:59.9999999Z"),
        item("same instant elsewhere", "2024-05-01T00:00:00Z", nullptr),
    });
    const auto fetch = Online::FetchAnnouncements(Source<Announcement::V1::AnnouncementClient>(),
                                                  At("2024-05-01T08:00:00+08:00"));
    const auto result = Only(fetch);
    ASSERT_TRUE(result->IsOk());
    std::vector<std::string> titles;
    // The titles are compared as an ordered list, so the result must also keep the order in which
    // the server sent them.
    for (const auto& a : result->Data) titles.push_back(a.Title.value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string>{"starts now", "ends now", "open end", "same instant elsewhere"}));

    // Cold: every subscription asks again.
    Only(fetch);
    EXPECT_EQ(Sent("/Announcement/Announcements"), 2u);

    // One element that does not read fails the list; the client's failure rides inside.
    State().SetAnnouncements(OrderedJson::array({OrderedJson::object(), {{"id", nullptr}}}));
    const auto failed = Only(fetch);
    ASSERT_FALSE(failed->IsOk());
    EXPECT_EQ(failed->Error.Error, FetchAnnouncementsErrorKind::InternalError);
    // The helper unpacks failures from tasks, so the stored exception is wrapped in a failed task
    // first. The int is a placeholder type and plays no part.
    EXPECT_NE(std::string(fixtures::ApiFailure(platform::Task<int>::FromException(failed->Error.Exception)).what())
                  .find("Could not deserialize"),
              std::string::npos);

    // The unreadable list from the step above is still being served, so the error kind alone would
    // not show a difference. Status -100 is what tells the offline outcome from the failed
    // reading.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    const auto offline = Only(fetch);
    ASSERT_FALSE(offline->IsOk());
    EXPECT_EQ(offline->Error.Error, FetchAnnouncementsErrorKind::InternalError);
    EXPECT_EQ(fixtures::ApiFailure(platform::Task<int>::FromException(offline->Error.Exception)).StatusCode(), -100);
}

// The game's configuration travels as JSON text inside a string member of the reply, so there are
// two layers that can fail, and the error kind depends on where the reading stops.
TEST_F(OnlineOperations, ConfigurationReadIntoTheGamesType) {
    using Kind = FetchConfigurationsErrorKind;
    // Text that is valid JSON but does not fit the type, such as a word for hp or an array for the
    // object, gives JsonSerializationError. Text that is no JSON, or a reply without the member,
    // gives UnknownError.
    struct Case {
        OrderedJson reply;
        // Empty means that the fetch must succeed.
        std::optional<Kind> error;
    } cases[] = {
        {{{"configurations", R"({"hp": 3, "name": "boss"})"}}, std::nullopt},
        {{{"configurations", R"({"HP": 4})"}}, std::nullopt},
        {{{"configurations", R"({"hp": "many"})"}}, Kind::JsonSerializationError},
        {{{"configurations", R"([1, 2])"}}, Kind::JsonSerializationError},
        {{{"configurations", "not json"}}, Kind::UnknownError},
        {{{"gameVersion", "1.0"}}, Kind::UnknownError},
    };
    const auto source = Source<Configurator::V1::ConfiguratorClient>();
    for (const auto& c : cases) {
        State().SetConfiguration(c.reply);
        // The operation is called anew for each row so that it reads the reply set just before.
        const auto result = Only(Online::FetchServerDynamicConfig<GameTuning>(source));
        ASSERT_EQ(result->IsOk(), !c.error) << c.reply.dump();
        if (c.error) {
            EXPECT_EQ(result->Error.Error, *c.error) << c.reply.dump();
            // The kind is a summary; the cause must be carried along with it.
            EXPECT_TRUE(result->Error.Exception) << c.reply.dump();
        }
    }
    State().SetConfiguration({{"configurations", R"({"hp": 3, "name": "boss"})"}});
    const auto ok = Only(Online::FetchServerDynamicConfig<GameTuning>(source));
    EXPECT_EQ(ok->Data.hp, 3);
    EXPECT_EQ(ok->Data.name, "boss");

    // An HTTP failure gets a third kind, InternalError, apart from the two used for unreadable
    // content.
    server_->Faults().Set("/Configurator/Configurations", Fault::Answer(500, "down", 1));
    EXPECT_EQ(Only(Online::FetchServerDynamicConfig<GameTuning>(source))->Error.Error, Kind::InternalError);

    // A client that cannot be made: the kind follows what was thrown.
    const Online::ClientSource<Configurator::V1::ConfiguratorClient> broken = []()
        -> std::shared_ptr<Configurator::V1::ConfiguratorClient> { throw std::runtime_error("no transport"); };
    // The source throws, yet the stream still delivers one item holding the error, so a subscriber
    // needs no separate path for this failure.
    EXPECT_EQ(Only(Online::FetchServerDynamicConfig<GameTuning>(broken))->Error.Error, Kind::UnknownError);
}

// Whatever goes wrong, the caller gets a setting, and the log is the one place where a failure
// shows.
TEST_F(OnlineOperations, DistroSettingNeverFails) {
    // Reads the fixture's client when it is called, unlike Source, which holds on to the client it
    // saw when it was made.
    const auto http = [this] { return http_; };
    // "partial" sets one member and leaves new players allowed, the default. "null member" is
    // dropped as a whole: its allowLogin of false does not reach the caller, who gets the
    // defaults. A null or empty body also gives the defaults but counts as a normal completion,
    // without a warning.
    struct Case {
        const char* name;
        // Empty lets the emulator give its own answer.
        std::optional<Fault> fault;
        DistroSetting expected;
        const char* logged;  // a warning, or "" for the completion line
    } cases[] = {
        {"service default", std::nullopt, {}, ""},
        {"404", Fault::Answer(404, "", 1), {}, "SyncDistroSetting failed: NotFound"},
        {"500", Fault::Answer(500, "boom", 1), {}, "SyncDistroSetting failed: InternalServerError"},
        {"partial", Fault::Answer(200, R"({"allowLogin": false})", 1), {false, std::nullopt, true, std::nullopt}, ""},
        {"full", Fault::Answer(200, R"({"allowLogin": false, "loginDenyMessage": "closed", "allowNewPlayer": false,
             "newPlayerDenyMessage": "full"})", 1), {false, "closed", false, "full"}, ""},
        {"null member", Fault::Answer(200, R"({"allowLogin": false, "loginDenyMessage": null})", 1), {}, "JsonError"},
        {"null body", Fault::Answer(200, "null", 1), {}, ""},
        {"empty body", Fault::Answer(200, "", 1), {}, ""},
        {"not json", Fault::Answer(200, "{", 1), {}, "JsonError"},
        {"dropped", Fault::Dropped(), {}, "HttpRequestException"},  // every try: a reused connection is retried
    };
    for (const auto& c : cases) {
        log_.Clear();
        // A fault that has not been used up, or one without a limit, would otherwise carry over
        // into the next row.
        server_->Faults().ClearAll();
        if (c.fault) server_->Faults().Set("/Distro/Setting", *c.fault);
        const DistroSetting got = Online::SyncDistroSetting(http).Get();
        EXPECT_EQ(got.AllowLogin, c.expected.AllowLogin) << c.name;
        EXPECT_EQ(got.LoginDenyMessage, c.expected.LoginDenyMessage) << c.name;
        EXPECT_EQ(got.AllowNewPlayer, c.expected.AllowNewPlayer) << c.name;
        EXPECT_EQ(got.NewPlayerDenyMessage, c.expected.NewPlayerDenyMessage) << c.name;
        const auto warnings = log_.Messages(engine::LogType::Warning);
        // An empty text selects the success branch, which asks for silence at warning level as
        // well as for the completion line.
        if (*c.logged == '\0') {
            EXPECT_TRUE(warnings.empty()) << c.name;
            EXPECT_TRUE(log_.Contains(engine::LogType::Log, "SyncDistroSetting completed: OK")) << c.name;
        } else {
            // Exactly one warning is allowed, and the assertion also guards the indexing on the
            // next line.
            ASSERT_EQ(warnings.size(), 1u) << c.name;
            EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << c.name << ": " << warnings[0];
        }
    }
    // The rows all send the same request, so the last one recorded stands for them: a POST with an
    // empty text body.
    const auto sent = server_->Requests().Last();
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(sent->body, "");
    EXPECT_FALSE(sent->HasHeader("Accept"));

    // The HTTP client cannot be had: still the defaults.
    EXPECT_TRUE(Online::SyncDistroSetting([]() -> std::shared_ptr<platform::HttpClient> {
                    throw std::runtime_error("no transport");
                }).Get().AllowLogin);
}

// When the call is made on the main thread, the task must also complete there, although the answer
// comes in from the network.
TEST_F(OnlineOperations, DistroSettingResumesOnTheMainThreadWhenCalledThere) {
    platform::MainThreadDispatcher::Instance().SetMainThread();
    auto task = Online::SyncDistroSetting([this] { return http_; });
    std::thread::id completedOn;
    // An inline continuation runs on the thread that completes the task, so the id it records is
    // the thread under test.
    task.ThenInline([&](const platform::Task<DistroSetting>&) { completedOn = std::this_thread::get_id(); });
    // Blocking on the task here would keep the dispatcher from running the very work that
    // completes it.
    ASSERT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(completedOn, std::this_thread::get_id());
}

// The service's own codes pass through unchanged, while failures found on the client side are
// mapped to a fixed set of numbers and messages.
TEST_F(OnlineOperations, ExchangeMapsEveryOutcome) {
    // The code is good for one use, which the first exchange spends. The row "used up" therefore
    // needs no fault: the emulator itself refuses the second try.
    State().AddGiftCode("GIFT-1", "100 gold");
    const auto source = Source<GiftCode::V1::GiftCodeClient>();
    const auto ok = Only(Online::Exchange(source, "GIFT-1"));
    ASSERT_TRUE(ok->IsOk());
    EXPECT_EQ(ok->Data.PayLoad, "100 gold");
    EXPECT_FALSE(ok->Data.Guid.IsEmpty());

    // 20000 and 20001 come from the service, message included. The others are mapped: 30 when
    // sending fails offline, 33 for HTTP 429, 100 for a 400 whose body cannot be read, and 300 for
    // a successful reply with empty content.
    struct Case {
        const char* name;
        Fault fault;
        bool offline;
        std::int32_t status;
        std::string message;
    } cases[] = {
        {"used up", Fault{}, false, 20000, "gift code already exchanged"},
        {"service code", Fault::Answer(400, R"({"error": 20001, "msg": "version too old"})", 1), false, 20001,
         "version too old"},
        {"offline send failed", Fault::Dropped(), true, 30, "Internal server error, status code: -100"},
        {"rate limited", Fault::Answer(429, "", 1), false, 33, "Internal server error, status code: 429"},
        {"no content", Fault::Answer(200, R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "content": ""})", 1),
         false, 300, "Unknown Error"},
        {"unreadable error", Fault::Answer(400, "oops", 1), false, 100, "Internal server error, status code: 400"},
    };
    for (const auto& c : cases) {
        log_.Clear();
        server_->Faults().ClearAll();
        // A default Fault, with status 0 and no dropped connection, means that none is set and the
        // emulator answers.
        if (c.fault.status != 0 || c.fault.dropConnection) server_->Faults().Set("/v1/GiftCode/Exchange", c.fault);
        // Set in each row, because the offline row would otherwise leave the rows after it without
        // a network.
        engine::Application::SetInternetReachability(c.offline ? engine::NetworkReachability::NotReachable
                                                               : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        const auto result = Only(Online::Exchange(source, "GIFT-1"));
        ASSERT_FALSE(result->IsOk()) << c.name;
        EXPECT_EQ(result->Error.StatusCode, c.status) << c.name;
        EXPECT_EQ(result->Error.Message, c.message) << c.name;
    }
    // The capture is cleared at the start of each row, so this count covers the last row, the
    // unreadable error.
    EXPECT_EQ(log_.Count(engine::LogType::Warning), 0u);  // only the accepted code without content warns

    server_->Faults().Set("/v1/GiftCode/Exchange",
                          Fault::Answer(200, R"({"content": ""})", 1));
    log_.Clear();
    // The result is not needed here; the warning is the outcome being checked.
    Only(Online::Exchange(source, "GIFT-1"));
    EXPECT_EQ(log_.Count(engine::LogType::Warning), 1u);

    // A code that cannot be written is never sent.
    const std::size_t before = Sent("/v1/GiftCode/Exchange");
    // A missing code gives the same 300 as a reply without content, so the unchanged request count
    // is what shows that nothing went out.
    const auto none = Only(Online::Exchange(source, std::nullopt));
    EXPECT_EQ(none->Error.StatusCode, 300);
    EXPECT_EQ(Sent("/v1/GiftCode/Exchange"), before);
}

// An exchange starts with the call, unlike the announcements, which ask again for each subscriber.
// Repeating it would spend the code twice.
TEST_F(OnlineOperations, ExchangeSendsAtTheCallAndSharesItsOutcome) {
    State().AddGiftCode("GIFT-2", "gems");
    const auto exchange = Online::Exchange(Source<GiftCode::V1::GiftCodeClient>(), "GIFT-2");
    // The use count falling to 0 proves that the request reached the server before there was a
    // subscriber.
    ASSERT_TRUE(PumpUntil([&] { return State().GiftCodeUsesLeft("GIFT-2") == 0; }));  // nobody subscribed
    const auto first = Only(exchange);
    // This subscriber arrives after the outcome is known and still receives it. A second request
    // would have found the code used up and failed with 20000.
    const auto late = Only(exchange);
    EXPECT_TRUE(first->IsOk());
    EXPECT_EQ(first, late);
    EXPECT_EQ(Sent("/v1/GiftCode/Exchange"), 1u);
}

// A refused certificate has its own status, 510, so that callers can tell it from an ordinary
// network failure.
TEST_F(OnlineOperations, ExchangeRefusedCertificateGives510) {
    const std::string dir = root_.string();
    fs::create_directories(dir);
    testcerts::Issued cert = testcerts::Issue("127.0.0.1", nullptr, false, -testcerts::kDay, testcerts::kDay,
                                              "localhost,IP:127.0.0.1");
    {
        // Each temporary stream is closed at the end of its statement, so both files are complete
        // before the server reads them.
        std::ofstream(dir + "/cert.pem") << cert.Pem();
        std::ofstream(dir + "/key.pem") << cert.KeyPem();
    }
    cert.Free();
    emulator::EmulatorOptions tls;
    tls.certFile = dir + "/cert.pem";
    tls.keyFile = dir + "/key.pem";
    // The new client is told nothing about this certificate, and so refuses it. The gift code is
    // added afterwards because the restart discards the earlier state.
    Serve(tls);
    State().AddGiftCode("GIFT-1", "100 gold");
    const auto result = Only(Online::Exchange(Source<GiftCode::V1::GiftCodeClient>(), "GIFT-1"));
    ASSERT_FALSE(result->IsOk());
    EXPECT_EQ(result->Error.StatusCode, 510);
    EXPECT_EQ(result->Error.Message, "Certificate AuthenticationException");
    // The use is still there, so the exchange was not carried out before the connection was
    // refused.
    EXPECT_EQ(State().GiftCodeUsesLeft("GIFT-1"), 1);
}

// A positive answer is remembered per questionnaire, session and player. A negative one is not, so
// the player is asked about again until the answer is yes.
TEST_F(OnlineOperations, IsAnsweredAsksOncePerSession) {
    platform::MainThreadDispatcher::Instance().SetMainThread();
    auto cache = std::make_shared<Libs::SdkCache>("1001");
    const auto source = Source<Questionnaire::V1::QuestionnaireClient>();
    const std::string url = "https://survey.example/q/7";
    const std::string token = "session-token-1f3a";
    // Subscribes and then pumps, because the answer is posted to this thread.
    auto ask = [&](const std::string& sessionToken, const std::optional<std::string>& which) {
        std::optional<bool> answer;
        bool completed = false;
        std::thread::id on;
        Online::IsAnswered(source, cache, sessionToken, which)
            .Subscribe([&](bool a) { answer = a, on = std::this_thread::get_id(); }, [&] { completed = true; });
        EXPECT_TRUE(PumpUntil([&] { return completed; }));
        // The id starts out as no thread and is set when a value arrives, so this check also fails
        // if the stream completes without a value.
        EXPECT_EQ(on, std::this_thread::get_id());  // always answered on the main thread
        return answer.value_or(false);
    };

    // Without a questionnaire address the answer is false at once, and no request is made.
    EXPECT_FALSE(ask(token, ""));
    EXPECT_FALSE(ask(token, std::nullopt));
    EXPECT_EQ(Sent("/Questionnaire/AnswerStatus"), 0u);

    EXPECT_FALSE(ask(token, url));  // not answered yet: asked, nothing stored
    EXPECT_EQ(Sent("/Questionnaire/AnswerStatus"), 1u);
    State().SetAnswered(url);
    EXPECT_TRUE(ask(token, url));
    // The first of these two calls makes the second request and stores the answer; the repeat is
    // served from the store, so the count stays at 2.
    EXPECT_TRUE(ask(token, url));  // remembered
    EXPECT_EQ(Sent("/Questionnaire/AnswerStatus"), 2u);

    EXPECT_TRUE(ask("another-session", url));  // a new login asks again
    EXPECT_EQ(Sent("/Questionnaire/AnswerStatus"), 3u);

    server_->Faults().Set("/Questionnaire/AnswerStatus", Fault::Answer(500, "down", 1));
    // A failing server reads as not answered and is logged as an error; the stream itself still
    // completes.
    EXPECT_FALSE(ask("third-session", url));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Server Error"));

    auto& prefs = platform::PrefsStore::Default();
    // The key joins a tag made from the address and token with the cache's id, which keeps the
    // players of one device apart.
    const std::string key = Online::AnsweredTag(url, token) + "#1001";
    EXPECT_EQ(prefs.GetString(key), "1");
    // All keys are searched, since the session token must not end up readable in the preferences
    // under any entry.
    for (const std::string& k : prefs.Keys()) EXPECT_EQ(k.find(token), std::string::npos) << k;
}

// The task form gives the whole reply and the stream form just the address. An unknown
// questionnaire makes the stream fail with the service's error 2.
TEST_F(OnlineOperations, QuestionnaireLookups) {
    State().AddQuestionnaire("https://q/1", "https://open/1");
    const auto source = Source<Questionnaire::V1::QuestionnaireClient>();
    EXPECT_EQ(Online::GetQuestionnaireAsync(source, "https://q/1").Get().Url, "https://open/1");
    EXPECT_EQ(Only(Online::GetQuestionnaire(source, "https://q/1")), "https://open/1");
    EXPECT_EQ(fixtures::ApiFailure(Online::GetQuestionnaire(source, "https://q/unknown").ToTask()).Result().Error, 2);
}

// Both forms read the same text. The first fails its task on unreadable input, while the second
// delivers a result that holds the error.
TEST_F(OnlineOperations, ServerTimeFromMilliseconds) {
    const auto source = Source<ServerTime::V1::TimeClient>();
    // 1714521600000 ms are 19844 days of 86400000 ms, which is midnight on 1 May 2024; text with
    // spaces around it and a plain number both work. 9223372036854775807 fits 64 bits but lies
    // beyond the dates that can be held, and 99999999999999999999 does not even fit.
    struct Case {
        OrderedJson time;
        std::optional<std::string> expected;  // none: unreadable
    } cases[] = {
        {"0", "1970-01-01T00:00:00+00:00"},
        {"-1", "1969-12-31T23:59:59.999+00:00"},
        {" 1714521600000 ", "2024-05-01T00:00:00+00:00"},
        {1714521600000, "2024-05-01T00:00:00+00:00"},
        {"x", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        State().SetTime(c.time);
        auto v1 = Online::GetUtcDateTimeFromRemoteServer(source).ToTask();
        const auto v2 = Only(Online::GetUtcDateTimeFromRemoteServerV2(source));
        if (c.expected) {
            EXPECT_EQ(v1.Get().ToString(), *c.expected) << c.time.dump();
            ASSERT_TRUE(v2->IsOk()) << c.time.dump();
            EXPECT_EQ(v2->Data.ToString(), *c.expected);
            // The time is given in UTC, whatever zone the device is in.
            EXPECT_EQ(v2->Data.Offset(), std::chrono::minutes(0));
        } else {
            EXPECT_ANY_THROW(v1.Get()) << c.time.dump();
            ASSERT_FALSE(v2->IsOk()) << c.time.dump();
            EXPECT_EQ(v2->Error.Error, GetUtcDateTimeErrorKind::UnknownError) << c.time.dump();
        }
    }
    // No count is given, so the fault holds for both requests that follow.
    server_->Faults().Set("/Time/UtcNow", Fault::Answer(500, "down"));
    EXPECT_EQ(fixtures::ApiFailure(Online::GetUtcDateTimeFromRemoteServer(source).ToTask()).StatusCode(), 500);
    EXPECT_EQ(Only(Online::GetUtcDateTimeFromRemoteServerV2(source))->Error.Error, GetUtcDateTimeErrorKind::InternalError);
}

// Checks three date rules that depend on their two arguments alone, so the test needs neither
// server nor fixture.
TEST(OnlineCalendar, DaysAndWeeksOnTheClock) {
    struct Case {
        const char* a;
        const char* b;
        // Passed one day: b is at least 24 hours after a, so 23:59:59 is too little. After and
        // same day: a is strictly later than b on the same date. Same week: both dates lie in one
        // week from Monday to Sunday. Day 1 of year 1 is itself a Monday, so its week needs no
        // earlier date.
        bool passedOneDay, afterAndSameDay, sameWeek;
    } cases[] = {
        {"2024-01-01T10:00:00Z", "2024-01-02T09:59:59Z", false, false, true},
        {"2024-01-01T10:00:00Z", "2024-01-02T10:00:00Z", true, false, true},
        {"2024-01-02T10:00:00Z", "2024-01-01T10:00:00Z", false, false, true},  // earlier second value
        {"2024-01-01T23:00:00Z", "2024-01-01T01:00:00Z", false, true, true},
        {"2024-01-01T01:00:00Z", "2024-01-01T23:00:00Z", false, false, true},
        {"2024-01-01T01:00:00Z", "2024-01-01T01:00:00Z", false, false, true},
        {"2024-01-01T00:00:00Z", "2024-01-07T23:59:00Z", true, false, true},  // Monday to Sunday
        {"2024-01-07T12:00:00Z", "2024-01-08T00:00:00Z", false, false, false},  // Sunday, next Monday
        // Clock readings as they stand: the same instant on two clocks is two dates.
        {"2024-01-01T23:30:00+00:00", "2024-01-02T00:30:00+01:00", false, false, true},
        {"2024-01-08T00:30:00+01:00", "2024-01-07T23:30:00+00:00", false, false, false},
        {"0001-01-01T00:00:00Z", "0001-01-07T00:00:00Z", true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Online::HasPassedOneDay(At(c.a), At(c.b)), c.passedOneDay) << c.a << " " << c.b;
        EXPECT_EQ(Online::IsAfterAndSameDay(At(c.a), At(c.b)), c.afterAndSameDay) << c.a << " " << c.b;
        EXPECT_EQ(Online::IsInSameWeek(At(c.a), At(c.b)), c.sameWeek) << c.a << " " << c.b;
    }
}

}  // namespace
