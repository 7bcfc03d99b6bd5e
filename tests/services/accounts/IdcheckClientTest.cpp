/*
 * Runs the identity client against a live emulator on a local port and checks both directions of
 * its traffic: the bodies and headers it sends, and the replies or failures it hands back. The
 * base fixture starts the server, signs in one guest and freezes the clock; the client is then
 * built on that server's URL and HTTP client. Recorded requests show what was written, the
 * identity store shows what the service kept, and injected faults replace its answers path by
 * path. The last test searches the captured log and the failure texts for personal values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "EmulatorPlayer.h"
#include "fixtures/services/ApiFailure.h"
#include "json/Json.h"
#include "services/accounts/Features/Identity/IdcheckClient.h"
#include "services/types/Errors/ArgumentNullException.h"

namespace {

using namespace Tandelle::Idcheck::V1;
using Tandelle::Services::Core::Errors::ApiException;
using Tandelle::Services::Core::Errors::ArgumentNullException;

constexpr const char* IdCard = "11010519491231002X";  // a well-formed number with its check character

std::string Message(const ApiException& e) { return fixtures::ApiMessage(e); }

// Every text a failure shows: its message, its text form and its inner failure's.
std::string Shown(const ApiException& e) {
    std::string text = std::string(e.what()) + "\n" + e.ToString();
    // The inner failure is held as an exception pointer, so it has to be thrown again before its
    // text can be read.
    if (e.InnerException()) {
        try {
            std::rethrow_exception(e.InnerException());
        } catch (const std::exception& inner) {
            text += std::string("\n") + inner.what();
        }
    }
    return text;
}

class IdcheckClientTest : public fixtures::EmulatorPlayer {
protected:
    void SetUp() override {
        // The base goes first because the URL and the HTTP client used on the next line exist only
        // once it has started the server.
        EmulatorPlayer::SetUp();
        client_ = std::make_unique<IdcheckClient>(server_->BaseUrl(), http_);
    }
    void TearDown() override {
        // The client is dropped before the base releases the HTTP client and stops the server it
        // talks to.
        client_.reset();
        EmulatorPlayer::TearDown();
    }

    // Empty until a request has arrived, so the tests dereference it only after a call has been
    // made.
    std::optional<emulator::RecordedRequest> Last() const { return server_->Requests().Last(); }

    static ValidateRequest Check(std::string idcard, std::string name) {
        ValidateRequest request;
        request.Idcard = std::move(idcard);
        request.Name = std::move(name);
        return request;
    }

    std::unique_ptr<IdcheckClient> client_;
};

TEST_F(IdcheckClientTest, NullBodyFailsWithoutSending) {
    // The operations return tasks of different types, so each is wrapped to yield the one thing
    // they share, an exception pointer.
    const std::vector<std::function<std::exception_ptr()>> calls = {
        [&] { return client_->ValidateAsync(std::nullopt).Exception(); },
        [&] { return client_->NotifyUserSessionAsync(std::nullopt).Exception(); },
        [&] { return client_->SessionHeartBeatAsync(std::nullopt).Exception(); },
        [&] { return client_->GameTimeReportAsync(std::nullopt).Exception(); },
        [&] { return client_->GetGameTimeAsync(std::nullopt).Exception(); },
        [&] { return client_->ValidateVNAsync(std::nullopt).Exception(); },
    };
    for (const auto& call : calls) {
        try {
            std::rethrow_exception(call());
        } catch (const ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), "body");
        } catch (...) {
            ADD_FAILURE() << "not an argument-null failure";
        }
    }
    // The missing body is noticed before anything goes out, so the server has recorded nothing.
    EXPECT_EQ(server_->Requests().Count(), 0u);
}

TEST_F(IdcheckClientTest, RequestsAreWrittenByTheTables) {
    ValidateRequest nameOnly;
    nameOnly.Name = "x";
    EXPECT_EQ(fixtures::ApiFailure(client_->ValidateAsync(nameOnly)).StatusCode(), 400);  // the service wants both
    // The id card that was not set is left out of the body, while the plain number waitms is
    // written even when it is 0.
    EXPECT_EQ(Last()->body, R"({"name":"x","waitms":0})");
    EXPECT_EQ(Last()->Header("Accept"), "application/json");

    NotifyUserSessionRequest begin;
    client_->NotifyUserSessionAsync(begin).Get();
    // An enum goes out by name, including its default, and the two ids that were not set are left
    // out. With no reply to read, the request carries no Accept header either.
    EXPECT_EQ(Last()->body, R"({"type":"UNKNOWN"})");
    EXPECT_FALSE(Last()->HasHeader("Accept"));
    EXPECT_EQ(Last()->Header("Accept-Encoding"), "gzip");

    begin = {"s-1", EventType::SessionBegin, "d-1"};
    client_->NotifyUserSessionAsync(begin).Get();
    EXPECT_EQ(Last()->body, R"({"sessionid":"s-1","type":"SessionBegin","deviceid":"d-1"})");
    client_->SessionHeartBeatAsync(SessionHeartBeatRequest{"s-1", "d-1"}).Get();
    // Read from the store behind the service, which shows the beat reached this player's session.
    // Once the session has ended, the same beat is refused with error 3.
    EXPECT_EQ(identities_->Session(uid_, "s-1")->heartBeats, 1);
    client_->NotifyUserSessionAsync(NotifyUserSessionRequest{"s-1", EventType::SessionEnd, "d-1"}).Get();
    EXPECT_EQ(fixtures::ApiFailure(client_->SessionHeartBeatAsync(SessionHeartBeatRequest{"s-1", "d-1"})).Result().Error, 3);

    // This is 9007199254740993, the first whole number a double cannot hold. Passing through one
    // in either direction would turn it into 9007199254740992.
    const std::int64_t seconds = (std::int64_t{1} << 53) + 1;
    client_->GameTimeReportAsync(GameTimeReportRequest{seconds, "CN"}).Get();
    EXPECT_EQ(Last()->body, R"({"seconds":9007199254740993,"country":"CN"})");
    EXPECT_EQ(client_->GetGameTimeAsync(GetGameTimeRequest{"CN"}).Get().Seconds, seconds);
    // Time is kept by country, so what was reported for CN does not show under VN.
    EXPECT_EQ(client_->GetGameTimeAsync(GetGameTimeRequest{"VN"}).Get().Seconds, 0);

    identities_->SetPurchasedAmount(uid_, 128.5);
    EXPECT_FLOAT_EQ(client_->GetPurchasedAmountAsync().Get().Amount, 128.5f);
    EXPECT_EQ(Last()->body, "");
    // The content type is sent although this request has an empty body.
    EXPECT_EQ(Last()->Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(Last()->Header("Accept"), "application/json");
}

TEST_F(IdcheckClientTest, ValidateStoresTheIdentityWithItsExtraMembers) {
    // The same number as IdCard, but ending in 1 instead of its check character X. A rejection is
    // an ordinary reply with a status, not an exception, and it stores nothing, so the read that
    // follows gets 404.
    const ValidateResponse rejected = client_->ValidateAsync(Check("110105194912310021", "Li Si")).Get();
    EXPECT_EQ(rejected.Status, ValidateStatus::REJECT);
    EXPECT_FALSE(rejected.User);
    EXPECT_EQ(fixtures::ApiFailure(client_->GetIdentityAsync()).StatusCode(), 404);

    const ValidateResponse passed = client_->ValidateAsync(Check(IdCard, "Li Si")).Get();
    EXPECT_EQ(passed.Status, ValidateStatus::PASS);
    ASSERT_TRUE(passed.User);
    EXPECT_EQ(passed.User->Name, "Li Si");
    // These follow from the number itself: characters 7 to 14 are 19491231, and the 17th, an even
    // 2, stands for female. The province "11" read back below is its first two digits.
    EXPECT_EQ(passed.User->Birthday, 19491231);
    EXPECT_EQ(passed.User->Gender, "female");
    EXPECT_EQ(passed.User->Status, ValidateStatus::PASS);
    // The service sends this member but the type does not declare it, so it is kept among the
    // extras as text.
    EXPECT_EQ(passed.User->AdditionalProperties.at("verifiedAt"), std::to_string(Now));

    const GetIdentityResponse stored = client_->GetIdentityAsync().Get();
    ASSERT_TRUE(stored.User);
    EXPECT_EQ(stored.User->Province, "11");
    // The rejected attempt before it did not count as a change.
    EXPECT_EQ(stored.User->Changes, 0);

    ValidateVNRequest vn;
    vn.UserName = "player1";
    vn.FullName = "Nguyen Van A";
    vn.IdentifyNumber = "079123456789";
    vn.Birthday = 946684800;
    const ValidateVNResponse vnPassed = client_->ValidateVNAsync(vn).Get();
    ASSERT_TRUE(vnPassed.User);
    EXPECT_EQ(vnPassed.User->AgreeTermTime, 0);  // left out by the service
    EXPECT_EQ(vnPassed.User->RegistrationTime, Now);
    EXPECT_EQ(client_->GetIdentityVNAsync().Get().User->FullName, "Nguyen Van A");
}

TEST_F(IdcheckClientTest, IdentitiesKeepUnknownMembersThroughARoundTrip) {
    // The declared members come first, in the order they are written out, and the extras follow in
    // key order. The comparison is on exact text, so a sample in another order would fail though
    // nothing was lost.
    const std::string text =
        R"({"name":"A","gender":"male","birthday":19900101,"province":"44","city":"4403","status":"PERMISSIVE",)"
        R"("changes":2,"level":{"tier":[1,2.5,"x"],"ok":true},"note":null,"zz":"last"})";
    const auto identity = platform::FromJson<UserIdentity>(text);
    EXPECT_EQ(identity.Status, ValidateStatus::PERMISSIVE);
    // The three are level, note and zz. The null note counts, since dropping it would shorten the
    // text written back.
    ASSERT_EQ(identity.AdditionalProperties.size(), 3u);
    EXPECT_EQ(identity.AdditionalProperties.begin()->first, "level");
    EXPECT_EQ(platform::ToJson(identity, {.indent = -1}), text);
    const auto indented = platform::ToJson(identity);
    EXPECT_EQ(platform::ToJson(platform::FromJson<UserIdentity>(indented)), indented);

    const std::string vnText =
        R"({"userName":"u","fullName":"f","address":"a","email":"e","phoneNumber":"p","identifyNumber":"i",)"
        R"("birthday":1,"deviceRegister":"d","agreeTermTime":0,"registrationTime":3,"ip":"1.2.3.4","kyc":[1]})";
    // The unknown kyc array survives here too, and agreeTermTime is written although it is 0.
    EXPECT_EQ(platform::ToJson(platform::FromJson<VNUserIdentity>(vnText), {.indent = -1}), vnText);
}

TEST_F(IdcheckClientTest, RepliesAndFailuresOfTheReads) {
    // Status and changes are left out on purpose, so that each case can add or omit them.
    const std::string user = R"("name":"A","gender":"m","birthday":1,"province":"p","city":"c")";
    struct Case {
        std::string path;
        emulator::Fault fault;
        std::string message;  // empty: the read succeeds
        int status;
        std::optional<std::string> response;
    };
    const std::string unread = "Could not deserialize the response body stream as Tandelle.Idcheck.V1.";
    const std::string nullReply = "Response was null which was not expected.";
    // GetIdentity treats 404 as a known status and reads its body as an error reply, so an empty
    // body fails as a null reply. Validate does not expect 404 and keeps the raw body in the
    // failure, where the other failures have an empty response. A status must be an exact name:
    // "pending", 3 and null all fail, and a user without changes fails where "changes":0 passes.
    const std::vector<Case> cases = {
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(200, "{}"), "", 200, ""},
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(200, R"({"user":null,"extra":1})"), "", 200, ""},
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(200, ""), nullReply, 200, ""},
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(200, "null"), nullReply, 200, ""},
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(404, ""), nullReply, 404, ""},
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(400, R"({"error":1})"), "参数错误", 400, ""},
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(401, R"({"error":1})"), "Unauthorized", 401, ""},
        {"/Idcheck/GetIdentity", emulator::Fault::Answer(500, ""), "服务器内部错误", 500, ""},
        {"/Idcheck/Validate", emulator::Fault::Answer(404, R"({"error":2})"),
         "The HTTP status code of the response was not expected (404).", 404, R"({"error":2})"},
        {"/Idcheck/Validate", emulator::Fault::Answer(200, R"({"status":"PENDING","user":{)" + user + R"(,"status":"PASS"}})"),
         unread + "ValidateResponse.", 200, ""},  // no "changes"
        {"/Idcheck/Validate", emulator::Fault::Answer(200, R"({"status":"PENDING","user":{)" + user + R"(,"status":"PASS","changes":0}})"),
         "", 200, ""},
        {"/Idcheck/Validate", emulator::Fault::Answer(200, R"({"status":"pending"})"), unread + "ValidateResponse.", 200, ""},
        {"/Idcheck/Validate", emulator::Fault::Answer(200, R"({"status":3})"), unread + "ValidateResponse.", 200, ""},
        {"/Idcheck/Validate", emulator::Fault::Answer(200, R"({"status":null})"), unread + "ValidateResponse.", 200, ""},
        {"/Idcheck/GetGameTime", emulator::Fault::Answer(200, R"({"seconds":"12x"})"), unread + "GetGameTimeResponse.",
         200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.fault.status) + " " + c.fault.body);
        server_->Faults().Set(c.path, c.fault);
        // The replies differ in type, so a continuation brings each call down to a task without a
        // value. Calling Get inside it throws the original failure again, which is how that
        // failure reaches this task.
        platform::Task<void> done;
        if (c.path == "/Idcheck/GetIdentity") {
            done = client_->GetIdentityAsync().Then([](platform::Task<GetIdentityResponse> t) { EXPECT_FALSE(t.Get().User); });
        } else if (c.path == "/Idcheck/Validate") {
            done = client_->ValidateAsync(Check(IdCard, "A")).Then([](platform::Task<ValidateResponse> t) {
                EXPECT_EQ(t.Get().Status, ValidateStatus::PENDING);
                EXPECT_EQ(t.Get().User->Changes, 0);
            });
        } else {
            done = client_->GetGameTimeAsync(GetGameTimeRequest{}).Then([](platform::Task<GetGameTimeResponse> t) { t.Get(); });
        }
        if (c.message.empty()) {
            EXPECT_NO_THROW(done.Get());
        } else {
            const ApiException e = fixtures::ApiFailure(done);
            EXPECT_EQ(Message(e), c.message);
            EXPECT_EQ(e.StatusCode(), c.status);
            EXPECT_EQ(e.Response(), c.response);
        }
        // Faults stay in force until cleared, and the check after the loop needs the service's own
        // answer.
        server_->Faults().ClearAll();
    }

    // The service's own answer for a player without an identity.
    const ApiException missing = fixtures::ApiFailure(client_->GetIdentityVNAsync());
    EXPECT_EQ(Message(missing), "用户不存在或用户身份证号为空");
    EXPECT_EQ(missing.StatusCode(), 404);
    EXPECT_EQ(missing.Result().Error, 2);

    // The operations without a reply never read the body.
    server_->Faults().Set("/Idcheck/GameTimeReport", emulator::Fault::Answer(200, "not json"));
    EXPECT_NO_THROW(client_->GameTimeReportAsync(GameTimeReportRequest{}).Get());
}

TEST_F(IdcheckClientTest, ReachabilityIsReadButTheRequestGoesOut) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    // Being marked as offline does not hold the request back: it still reaches the local emulator
    // and succeeds. The flag matters only once a request has failed.
    EXPECT_EQ(client_->GetGameTimeAsync(GetGameTimeRequest{}).Get().Seconds, 0);
    EXPECT_EQ(server_->Requests().Count(), 1u);

    // Shares the HTTP client whose base address is the live emulator, so these calls fail only
    // because the client's own URL is used.
    IdcheckClient nowhere(ClosedUrl(), http_);
    const ApiException offline = fixtures::ApiFailure(nowhere.GetIdentityAsync());
    EXPECT_EQ(Message(offline), "Network Unreachable");
    EXPECT_EQ(offline.StatusCode(), -100);
    EXPECT_EQ(offline.Result().Error, 30);
    EXPECT_FALSE(offline.InnerException());

    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // The same client and the same closed port as before; only the reachability differs. The
    // status goes from -100 to -1 and the underlying failure is now kept, while the error stays
    // 30.
    const ApiException refused = fixtures::ApiFailure(nowhere.GetIdentityAsync());
    EXPECT_EQ(Message(refused), "Error making api request");
    EXPECT_EQ(refused.StatusCode(), -1);
    EXPECT_EQ(refused.Result().Error, 30);
    EXPECT_TRUE(refused.InnerException());

    std::stop_source stop;
    // Stopping before the call makes the outcome certain, with no race against a quick reply.
    // Error 31 sets a cancellation apart from the 30 of a failed connection, though message and
    // status are the same.
    stop.request_stop();
    const ApiException cancelled = fixtures::ApiFailure(client_->GetGameTimeAsync(GetGameTimeRequest{}, stop.get_token()));
    EXPECT_EQ(Message(cancelled), "Error making api request");
    EXPECT_EQ(cancelled.StatusCode(), -1);
    EXPECT_EQ(cancelled.Result().Error, 31);
    EXPECT_THROW(std::rethrow_exception(cancelled.InnerException()), platform::TaskCanceledException);
}

TEST_F(IdcheckClientTest, PersonalDataReachesNoLogAndNoFailure) {
    // Distinctive values, so that a match in a log line is not a coincidence. 19491231 is listed
    // separately because the birth date could leak without the rest of the number.
    const std::vector<std::string> personal = {"Zhao-Recognisable", IdCard, "Hanoi-Street-77", "pii@mail.test",
                                               "0912345678", "079999000111", "198.51.100.23", "19491231"};
    std::vector<std::string> shown;
    // Accepts a task of whichever reply type and keeps all the text its failure shows.
    auto failure = [&](const auto& task) { shown.push_back(Shown(fixtures::ApiFailure(task))); };

    // The successful calls come first, so the log is also searched for what ordinary traffic might
    // have written.
    client_->ValidateAsync(Check(IdCard, personal[0])).Get();
    client_->GetIdentityAsync().Get();
    // The values are given by position and several are strings, so reordering the members of the
    // request would still compile but send them in the wrong fields.
    ValidateVNRequest vn{"player1", personal[0], personal[2], personal[3], personal[4], personal[5], 1, "d", 2};
    client_->ValidateVNAsync(vn).Get();
    client_->GetIdentityVNAsync().Get();

    // Replies carrying the values that fail to read, in every member that can fail.
    const std::string base = R"("name":"Zhao-Recognisable","gender":"m","province":"p","city":"c","status":"PASS")";
    // Each body breaks in a different place: a fractional birthday, an oversized changes, an
    // object where a name belongs, digits followed by a letter, a name used as a status, and text
    // cut off right after a personal value used as a key. Parser messages often quote the
    // offending piece, which is what must not get through.
    const std::vector<std::string> bodies = {
             R"({"user":{)" + base + R"(,"birthday":19491231.5,"changes":0}})",
             R"({"user":{)" + base + R"(,"birthday":19491231,"changes":1949123100000}})",
             R"({"user":{"name":{"v":"Zhao-Recognisable"},"birthday":19491231}})",
             R"({"user":{"userName":"u","fullName":"Zhao-Recognisable","address":"Hanoi-Street-77","ip":"198.51.100.23",)"
             R"("birthday":"19491231x"}})",
             R"({"user":{"name":"x","gender":"m","birthday":1,"province":"p","city":"c","changes":0,)"
             R"("status":"Zhao-Recognisable"}})",
             R"({"user":{"Zhao-Recognisable":1)",
         };
    for (const std::string& body : bodies) {
        server_->Faults().Set("/Idcheck/GetIdentity", emulator::Fault::Answer(200, body));
        server_->Faults().Set("/Idcheck/GetIdentityVN", emulator::Fault::Answer(200, body));
        failure(client_->GetIdentityAsync());
        failure(client_->GetIdentityVNAsync());
    }
    server_->Faults().ClearAll();
    // Six bodies sent through two operations make 12. Without this count, an empty list would pass
    // the search below without checking anything.
    ASSERT_EQ(shown.size(), 12u);

    for (const std::string& value : personal) {
        ExpectNoLogLineContains(value);
        for (const std::string& text : shown) EXPECT_EQ(text.find(value), std::string::npos) << text;
    }
}

}  // namespace
