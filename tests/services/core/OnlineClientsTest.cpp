/*
 * Runs the service clients against an emulated server over HTTP and checks what they send, how
 * replies become records and how failures are reported. A test prepares the server's state or sets
 * a fault for a path, starts an operation through a client made by the fixture, and then reads the
 * result or the recorded request. A table of operations lets the same checks on headers, offline
 * behaviour and error replies run over all of them. Failures arrive through the returned task, so
 * a test has to wait on the task to see them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Emulator.h"
#include "emulator/OnlineServices.h"
#include "engine/Application.h"
#include "fixtures/services/ApiFailure.h"
#include "json/JsonError.h"
#include "services/core/Features/Agreement/AgreementClient.h"
#include "services/core/Features/Announcement/AnnouncementClient.h"
#include "services/core/Features/Configurator/ConfiguratorClient.h"
#include "services/core/Features/GiftCode/GiftCodeClient.h"
#include "services/core/Features/GiftCode/ScheduleClient.h"
#include "services/core/Features/Questionnaire/AccessTokenClient.h"
#include "services/core/Features/Questionnaire/QuestionnaireClient.h"
#include "services/core/Features/ServerTime/TimeClient.h"
#include "net/HttpRequestException.h"

namespace {

using namespace Tandelle;
using Services::Core::Errors::ApiException;
using emulator::Fault;
using emulator::OrderedJson;
using platform::Task;

class OnlineClientsTest : public ::testing::Test {
public:
    void SetUp() override {
        server_ = std::make_unique<emulator::Emulator>();
        server_->Start();
        // The front's clients pass "" and rely on the HTTP client's own base address.
        http_ = std::make_shared<platform::HttpClient>();
        // The port and host come from the running server, so it has to be started before the
        // address is set.
        http_->SetBaseAddress(platform::Uri(server_->BaseUrl()));
    }
    // Goes in reverse order of use: clients first, then the HTTP client they share, then the
    // server. The application reset undoes the unreachable network that some tests set, which
    // would otherwise reach the next test.
    void TearDown() override {
        clients_.clear();
        http_.reset();
        server_->Stop();
        engine::Application::ResetForTests();
    }

    // A client kept to the end of the test: it must outlive the operations it starts.
    template <class C>
    std::shared_ptr<C> Make(std::optional<std::string> base = std::string()) {
        auto client = std::make_shared<C>(std::move(base), http_);
        // A shared_ptr<void> keeps the deleter of the original type, so one vector can own clients
        // of different classes and still destroy them properly.
        clients_.push_back(client);
        return client;
    }
    emulator::OnlineState& State() { return server_->Online(); }
    // The most recent recorded request. When there is none, the check fails and a blank record is
    // returned, so the caller's comparisons go on without reading an empty optional.
    emulator::RecordedRequest Last() {
        auto last = server_->Requests().Last();
        EXPECT_TRUE(last);
        return last ? *last : emulator::RecordedRequest{};
    }
    // Takes the task as the operation returned it and gives the ApiException it ended with, so
    // that tests can compare message, status and inner cause.
    template <class T>
    static ApiException Failure(const Task<T>& task) { return fixtures::ApiFailure(task); }
    static std::string Message(const ApiException& e) { return fixtures::ApiMessage(e); }

    std::unique_ptr<emulator::Emulator> server_;
    std::shared_ptr<platform::HttpClient> http_;
    std::vector<std::shared_ptr<void>> clients_;
};

// Every operation, started as the game or the front starts it; `typed` says whether it asks for JSON.
struct Operation {
    const char* name;
    const char* method;
    const char* path;
    bool typed;
    const char* contentType;  // "" for none
    std::function<Task<void>(OnlineClientsTest&)> run;
};

// Turns a typed task into Task<void> so that operations with different replies fit one table.
// Reading Result() passes a failure on, so the outer task fails with the same error and the
// failure tests work through it.
template <class T>
Task<void> Drop(Task<T> task) {
    return task.Then([](Task<T> done) { done.Result(); });
}

// Adds the operation table to the fixture. The table's functions receive the fixture by reference
// and call Make from outside the class, which is why the fixture's members are public.
class Ops : public OnlineClientsTest {
public:
    static std::vector<Operation> All() {
        const char* json = "application/json";
        // Content type of a PUT or POST sent without a JSON body, as opposed to json above for
        // requests that carry a record. GET requests have none.
        const char* empty = "application/json; charset=utf-8";
        // RefreshStockInfo and Agreements appear twice with the same path, once as GET and once as
        // POST, so a fault set by path applies to both operations.
        return {
            {"UtcNow", "GET", "/Time/UtcNow", true, "",
             [](OnlineClientsTest& t) { return Drop(t.Make<ServerTime::V1::TimeClient>()->UtcNowAsync()); }},
            {"Refresh", "PUT", "/AccessToken/Refresh", false, empty,
             [](OnlineClientsTest& t) { return t.Make<Questionnaire::V1::AccessTokenClient>()->RefreshAsync(); }},
            {"Get", "GET", "/AccessToken/Get", true, "",
             [](OnlineClientsTest& t) { return Drop(t.Make<Questionnaire::V1::AccessTokenClient>()->GetAsync()); }},
            {"GetByUrl", "POST", "/Questionnaire/GetByUrl", true, json,
             [](OnlineClientsTest& t) {
                 return Drop(t.Make<Questionnaire::V1::QuestionnaireClient>()->GetByUrlAsync({"https://q/1"}));
             }},
            {"AnswerStatus", "POST", "/Questionnaire/AnswerStatus", true, json,
             [](OnlineClientsTest& t) {
                 return Drop(t.Make<Questionnaire::V1::QuestionnaireClient>()->AnswerStatusAsync({"https://q/1"}));
             }},
            {"Announcements", "GET", "/Announcement/Announcements", true, "",
             [](OnlineClientsTest& t) {
                 return Drop(t.Make<Announcement::V1::AnnouncementClient>()->AnnouncementsAsync());
             }},
            {"Exchange", "POST", "/v1/GiftCode/Exchange", true, json,
             [](OnlineClientsTest& t) {
                 return Drop(t.Make<GiftCode::V1::GiftCodeClient>()->ExchangeAsync({"GIFT-1"}));
             }},
            {"RefreshStockInfoPost", "POST", "/v1/Schedule/RefreshStockInfo", false, empty,
             [](OnlineClientsTest& t) { return t.Make<GiftCode::V1::ScheduleClient>()->RefreshStockInfoPostAsync(); }},
            {"RefreshStockInfoGet", "GET", "/v1/Schedule/RefreshStockInfo", false, "",
             [](OnlineClientsTest& t) { return t.Make<GiftCode::V1::ScheduleClient>()->RefreshStockInfoGetAsync(); }},
            {"Configurations", "POST", "/Configurator/Configurations", true, empty,
             [](OnlineClientsTest& t) {
                 return Drop(t.Make<Configurator::V1::ConfiguratorClient>()->ConfigurationsAsync());
             }},
            {"AgreementsGet", "GET", "/Agreement/Agreements", true, "",
             [](OnlineClientsTest& t) { return Drop(t.Make<Agreement::V1::AgreementClient>()->AgreementsGetAsync()); }},
            {"AgreementsPost", "POST", "/Agreement/Agreements", true, empty,
             [](OnlineClientsTest& t) { return Drop(t.Make<Agreement::V1::AgreementClient>()->AgreementsPostAsync()); }},
        };
    }
};

TEST_F(Ops, EachOperationSendsItsMethodPathAndHeaders) {
    // The questionnaire and the gift code have to exist beforehand, since the operations for them
    // are expected to succeed here.
    State().AddQuestionnaire("https://q/1", "https://open/1");
    State().AddGiftCode("GIFT-1", "100 gold");
    for (const Operation& op : All()) {
        // Get() waits for the reply and throws on failure, so the last recorded request belongs to
        // this operation.
        op.run(*this).Get();
        const auto sent = Last();
        EXPECT_EQ(sent.method, op.method) << op.name;
        EXPECT_EQ(sent.path, op.path) << op.name;
        EXPECT_EQ(sent.Header("Accept"), op.typed ? "application/json" : "") << op.name;
        EXPECT_EQ(sent.Header("Accept-Encoding"), "gzip") << op.name;
        EXPECT_EQ(sent.Header("Content-Type"), op.contentType) << op.name;
    }
    // The GET and the POST form both count as a stock refresh, hence 2.
    EXPECT_EQ(State().StockRefreshes(), 2);
    EXPECT_EQ(State().TokenRefreshes(), 1);
}

// The other operations check the network report first and fail without a request. The gift code
// exchange sends regardless, and the report matters to it only after a failed send.
TEST_F(Ops, OfflineOnlyTheGiftCodeStillSends) {
    State().AddGiftCode("GIFT-1", "100 gold");
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    for (const Operation& op : All()) {
        // Counted before the operation starts, so the difference is what this operation alone has
        // sent.
        const std::size_t before = server_->Requests().Count();
        Task<void> task = op.run(*this);
        if (std::string(op.name) == "Exchange") {
            EXPECT_NO_THROW(task.Get());  // the device's report was wrong: the reply counts
            EXPECT_EQ(server_->Requests().Count(), before + 1);
            continue;
        }
        const ApiException e = Failure(task);
        EXPECT_EQ(Message(e), "Network Unreachable") << op.name;
        EXPECT_EQ(e.StatusCode(), -100) << op.name;
        EXPECT_EQ(server_->Requests().Count(), before) << op.name;
    }
}

// Even a success status such as 204 is refused when the operation does not expect it, also by
// operations that read no reply. For 401 the body should hold an error record; when it cannot be
// read, the message names that record's type instead of the status.
TEST_F(Ops, UnexpectedStatusesAndUnreadableErrorBodies) {
    for (const Operation& op : All()) {
        server_->Faults().Set(op.path, Fault::Answer(204, "", 1));
        const ApiException e = Failure(op.run(*this));
        EXPECT_EQ(Message(e), "The HTTP status code of the response was not expected (204).") << op.name;
        EXPECT_EQ(e.StatusCode(), 204);

        server_->Faults().Set(op.path, Fault::Answer(401, "not json", 1));
        EXPECT_EQ(Message(Failure(op.run(*this))),
                  "Could not deserialize the response body stream as Tandelle.Services.Core.Errors.ErrorResponse.")
            << op.name;
    }
}

TEST_F(OnlineClientsTest, RepliesReadIntoTheirRecords) {
    State().SetTime(OrderedJson("1714521600000"));
    EXPECT_EQ(Make<ServerTime::V1::TimeClient>()->UtcNowAsync().Get().Time, "1714521600000");

    State().AddQuestionnaire("https://q/1", "https://open/1");
    auto questionnaire = Make<Questionnaire::V1::QuestionnaireClient>();
    EXPECT_EQ(questionnaire->GetByUrlAsync({"https://q/1"}).Get().Url, "https://open/1");
    EXPECT_EQ(Last().body, R"({"url":"https://q/1"})");
    EXPECT_FALSE(questionnaire->AnswerStatusAsync({"https://q/1"}).Get().Answered);
    State().SetAnswered("https://q/1");
    EXPECT_TRUE(questionnaire->AnswerStatusAsync({"https://q/1"}).Get().Answered);
    // A reply without the member reads as not answered, although the server state above says
    // otherwise.
    server_->Faults().Set("/Questionnaire/AnswerStatus", Fault::Answer(200, "{}", 1));
    EXPECT_FALSE(questionnaire->AnswerStatusAsync({std::nullopt}).Get().Answered);
    EXPECT_EQ(Last().body, "{}");  // a null URL is left out

    auto tokens = Make<Questionnaire::V1::AccessTokenClient>();
    EXPECT_EQ(tokens->GetAsync().Get(), State().AccessToken());
    // Refresh returns nothing and does not read the body of a 200, so broken JSON there is no
    // failure.
    server_->Faults().Set("/AccessToken/Refresh", Fault::Answer(200, "{not json", 1));
    EXPECT_NO_THROW(tokens->RefreshAsync().Get());

    // The configurations member is JSON held in a string. It is handed on as text and not parsed,
    // so the caller has to parse it.
    State().SetConfiguration({{"gameVersion", "2.1"}, {"configurations", R"({"hp":3})"}});
    const auto config = Make<Configurator::V1::ConfiguratorClient>()->ConfigurationsAsync().Get();
    EXPECT_EQ(config.GameVersion, "2.1");
    EXPECT_EQ(config.Configurations, R"({"hp":3})");

    // The second agreement lacks url and isAuthorized, to show the defaults: no URL and not
    // authorized. modalConfig has no fixed record and is kept as a JSON document.
    State().SetAgreements({{"id", "a1"},
                           {"agreements", {{{"name", "Terms"}, {"url", "https://t"}, {"isAuthorized", true}}, {{"name", "Privacy"}}}},
                           {"modalConfig", {{"title", "Hi"}, {"buttons", {1, 2}}}}});
    auto agreements = Make<Agreement::V1::AgreementClient>();
    const auto info = agreements->AgreementsPostAsync().Get();
    // Asserted because the lines below dereference the optional list and index into it.
    ASSERT_TRUE(info.Agreements);
    ASSERT_EQ(info.Agreements->size(), 2u);
    EXPECT_TRUE((*info.Agreements)[0].IsAuthorized);
    EXPECT_FALSE((*info.Agreements)[1].IsAuthorized);
    EXPECT_FALSE((*info.Agreements)[1].Url);
    ASSERT_TRUE(info.ModalConfig.is_object());
    EXPECT_EQ(info.ModalConfig["buttons"][1], 2);
    State().SetAgreements({{"id", "a2"}});
    const auto bare = agreements->AgreementsGetAsync().Get();
    EXPECT_FALSE(bare.Agreements);
    EXPECT_TRUE(bare.ModalConfig.is_null());
    // A missing isAuthorized reads as false, as shown above, but an explicit null is refused and
    // fails the whole reply.
    server_->Faults().Set("/Agreement/Agreements", Fault::Answer(200, R"({"agreements":[{"isAuthorized":null}]})", 1));
    EXPECT_EQ(Message(Failure(agreements->AgreementsGetAsync())),
              "Could not deserialize the response body stream as Tandelle.Agreement.V1.AgreementInfo.");
}

// The nesting limit also covers members that are kept as a document. The outer message names the
// record that could not be read, and the inner one gives the cause.
TEST_F(OnlineClientsTest, AReplyNestedPastTheLimitIsRefusedWhole) {
    // 400 KB of arrays in the member kept as a document: refused while it is read, before any copy.
    const std::string modal = std::string(200000, '[') + std::string(200000, ']');
    server_->Faults().Set("/Agreement/Agreements", Fault::Answer(200, R"({"id":"a","modalConfig":)" + modal + "}", 1));
    const ApiException e = Failure(Make<Agreement::V1::AgreementClient>()->AgreementsGetAsync());
    EXPECT_EQ(Message(e), "Could not deserialize the response body stream as Tandelle.Agreement.V1.AgreementInfo.");
    EXPECT_EQ(fixtures::ApiInnerMessage(e), "Invalid JSON text: nested deeper than 64 levels.");
}

TEST_F(OnlineClientsTest, AnnouncementListReadsWholeOrFails) {
    using Announcement::V1::AnnouncementMultiLangKind;
    auto client = Make<Announcement::V1::AnnouncementClient>();
    EXPECT_TRUE(client->AnnouncementsAsync().Get().empty());

    // One element with its members filled in and one with a title alone, to tell read values from
    // defaults.
    State().SetAnnouncements({
        {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"announcementKind", 3},
         {"availableSince", "2024-05-01T08:00:00+08:00"}, {"availableUntil", "2024-06-01T00:00:00Z"},
         {"minimumGameVersion", "1.2"}, {"announcementMultiLangKind", 2}, {"title", "Maintenance"},
         {"payload", "<b>soon</b>"}},
        {{"title", "Bare"}},
    });
    const auto list = client->AnnouncementsAsync().Get();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Id.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(list[0].AnnouncementKind, 3);
    // 08:00 at offset +08:00 is the same instant as 00:00 UTC.
    EXPECT_EQ(list[0].AvailableSince, platform::DateTimeOffset::FromClock(2024, 5, 1, 0, 0, 0, std::chrono::minutes(0)));
    ASSERT_TRUE(list[0].AvailableUntil);
    EXPECT_EQ(list[0].AnnouncementMultiLangKind, AnnouncementMultiLangKind::Html);
    EXPECT_EQ(list[0].Payload, "<b>soon</b>");
    // Members left out take defaults: an empty id, the earliest possible start and the kind Text.
    // A missing end stays unset, so it can be told from a real date.
    EXPECT_TRUE(list[1].Id.IsEmpty());
    EXPECT_TRUE(list[1].AvailableSince.EqualsExact(platform::DateTimeOffset::MinValue()));
    EXPECT_FALSE(list[1].AvailableUntil);  // no end
    EXPECT_EQ(list[1].AnnouncementMultiLangKind, AnnouncementMultiLangKind::Text);

    const std::string unreadable = "Could not deserialize the response body stream as "
                                   "Tandelle.Announcement.V1.AnnouncementOpenAPIModel[].";
    // These members may be left out but not be null or malformed, which is why null appears here
    // for members that the bare element above simply lacks.
    for (const char* element : {R"({"id": null})", R"({"id": "not-a-guid"})", R"({"availableSince": null})",
                                R"({"availableSince": "yesterday"})", R"({"announcementKind": null})",
                                R"({"announcementMultiLangKind": null})", "null"}) {
        // The faulty element follows an acceptable empty one, so the test shows that one bad
        // element fails the whole list and no partial list is returned.
        State().SetAnnouncements(OrderedJson::array({OrderedJson::object(), OrderedJson::parse(element)}));
        EXPECT_EQ(Message(Failure(client->AnnouncementsAsync())), unreadable) << element;
    }
    // A null element is no announcement (one open in every time window), and the failure says whose.
    State().SetAnnouncements(OrderedJson::parse("[null]"));
    EXPECT_NE(fixtures::ApiInnerMessage(Failure(client->AnnouncementsAsync()))
                  .find("to type 'Tandelle::Announcement::V1::AnnouncementOpenAPIModel'. Path '[0]'"),
              std::string::npos);
    // An empty body and a JSON null are reported alike, as a missing reply and not as an
    // unreadable one.
    for (const char* body : {"null", ""}) {
        server_->Faults().Set("/Announcement/Announcements", Fault::Answer(200, body, 1));
        EXPECT_EQ(Message(Failure(client->AnnouncementsAsync())), "Response was null which was not expected.") << body;
    }
    // An object cannot be read into the text member for the time, so the reply is refused.
    server_->Faults().Set("/Time/UtcNow", Fault::Answer(200, R"({"time": {}})", 1));
    EXPECT_EQ(Message(Failure(Make<ServerTime::V1::TimeClient>()->UtcNowAsync())),
              "Could not deserialize the response body stream as Tandelle.ServerTime.V1.UtcNowResponse.");
}

TEST_F(OnlineClientsTest, GiftCodesAreExchangedOnce) {
    State().AddGiftCode("GIFT-1", "100 gold");
    auto client = Make<GiftCode::V1::GiftCodeClient>();
    const auto reply = client->ExchangeAsync({"GIFT-1"}).Get();
    EXPECT_EQ(reply.Content, "100 gold");
    EXPECT_FALSE(reply.Id.IsEmpty());
    EXPECT_EQ(Last().body, R"({"code":"GIFT-1"})");

    // The same code is sent a second time: the message is the general one for the status, and the
    // reason has to be taken from the error number in Result().
    const ApiException again = Failure(client->ExchangeAsync({"GIFT-1"}));
    EXPECT_EQ(Message(again), "Bad Request");
    EXPECT_EQ(again.Result().Error, static_cast<int>(GiftCode::V1::ErrorCode::DuplicateExchange));
    EXPECT_EQ(Failure(client->ExchangeAsync({"NOPE"})).Result().Error,
              static_cast<int>(GiftCode::V1::ErrorCode::CodeInvalid));

    // The fault answers in place of the exchange, so an unknown code succeeds here. A reply
    // without an id is accepted and gives an empty one.
    server_->Faults().Set("/v1/GiftCode/Exchange", Fault::Answer(200, R"({"content": "x"})", 1));
    EXPECT_TRUE(client->ExchangeAsync({"ANY"}).Get().Id.IsEmpty());

    // A request without a code is never sent: the writer refuses it.
    const std::size_t before = server_->Requests().Count();
    // The call itself does not throw; the error comes out of the task, and it is a JsonError, not
    // an ApiException. Code that catches ApiException alone would miss it. This differs from the
    // questionnaire URL, which is left out when null.
    Task<GiftCode::V1::ExchangeReply> none = client->ExchangeAsync({std::nullopt});
    EXPECT_THROW(none.Get(), platform::JsonError);
    EXPECT_EQ(server_->Requests().Count(), before);
}

// The same dropped connection is reported in two ways. With the network reported as up it is a
// general send error with the cause attached; with the network reported as down it becomes the
// offline error without a cause.
TEST_F(OnlineClientsTest, GiftCodeFailedSendIsOfflineOnlyWhenTheDeviceSaidSo) {
    auto client = Make<GiftCode::V1::GiftCodeClient>();
    server_->Faults().Set("/v1/GiftCode/Exchange", Fault::Dropped());

    const ApiException online = Failure(client->ExchangeAsync({"GIFT-1"}));
    EXPECT_EQ(Message(online), "Error making api request");
    EXPECT_EQ(online.StatusCode(), -1);
    EXPECT_TRUE(online.InnerException());

    // Set after the first exchange, so that the two failures differ in nothing but the device's
    // report.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    const ApiException offline = Failure(client->ExchangeAsync({"GIFT-1"}));
    EXPECT_EQ(Message(offline), "Network Unreachable");
    EXPECT_EQ(offline.StatusCode(), -100);
    EXPECT_FALSE(offline.InnerException());
    EXPECT_EQ(offline.Result().Error, 30);
    // Both exchanges reached the server, so the offline report did not hold back the second one.
    EXPECT_EQ(server_->Requests().CountForPath("/v1/GiftCode/Exchange"), 2u);
}

TEST_F(OnlineClientsTest, RequestBodiesCompressFrom800Utf16Units) {
    // "é" is one UTF-16 unit in two bytes: the threshold counts units, not bytes.
    auto text = [](std::size_t units) {
        // Builds a value of the given length in units: 10 fewer plain letters, then 10 accented
        // ones, so it has 10 more bytes than units. units must be at least 10, or the unsigned
        // subtraction wraps.
        std::string value(units - 10, 'a');
        for (int i = 0; i < 10; ++i) value += "\xC3\xA9";
        return value;
    };
    auto questionnaire = Make<Questionnaire::V1::QuestionnaireClient>();
    auto gift = Make<GiftCode::V1::GiftCodeClient>();
    questionnaire->SetEnableRequestCompression(true);
    gift->SetEnableRequestCompression(true);
    struct Case {
        std::size_t units;  // of the URL or code
        bool questionnaire;
        bool gzip;
    } cases[] = {{790, true, true}, {789, true, false}, {789, false, true}, {788, false, false}};
    for (const auto& c : cases) {
        const std::string value = text(c.units);
        // Only the request matters here. The values are not registered with the server, so the
        // outcome of the operation is not checked.
        if (c.questionnaire) Drop(questionnaire->GetByUrlAsync({value})).Wait();
        else Drop(gift->ExchangeAsync({value})).Wait();
        const auto sent = Last();
        EXPECT_EQ(sent.Header("Content-Encoding"), c.gzip ? "gzip" : "") << c.units;
        EXPECT_EQ(sent.Header("Content-Type"), "application/json") << c.units;
        // The recorded body is compared as plain text in both cases, so the server's record holds
        // it decompressed.
        EXPECT_EQ(sent.body, std::string(c.questionnaire ? R"({"url":")" : R"({"code":")") + value + "\"}");
    }
}

}  // namespace
