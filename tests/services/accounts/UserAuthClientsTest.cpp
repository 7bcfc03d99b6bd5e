/*
 * Runs the sign-in client and the profile client against a local emulator of the service over real
 * HTTP requests. A test makes a call, then looks at the reply or the ApiException, at the request
 * the emulator recorded and at the lines the clients logged. Both clients share one HttpClient, so
 * a token has to be put on it by SignIn before profile calls that need a session. Faults set on
 * the emulator replace or alter the answer for a path, which brings out statuses and bodies that a
 * normal call would not give.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/services/ApiFailure.h"
#include "emulator/Emulator.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "services/accounts/UserAuthService/UserAuthClient.h"
#include "services/accounts/UserAuthService/UserProfileClient.h"

namespace {

using namespace Tandelle::Services::UserAuthService;
using CoreKit::Config::UniversalSdkType;
using Tandelle::Services::Core::Errors::ApiException;
using platform::Task;

// ReceivedLines picks log lines by this prefix and cuts it off, which leaves just the name or
// number of the status.
constexpr const char* Received = "[UserAuthClient] received response: ";

class UserClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulator::EmulatorOptions options;
        options.testMode = true;
        options.passwordIterations = 1000;
        // A new emulator for each test, so accounts, faults and recorded requests start out empty.
        server_ = std::make_unique<emulator::Emulator>(options);
        server_->Start();
        // Shared on purpose: a default header set here reaches the requests of both clients.
        http_ = std::make_shared<platform::HttpClient>();
        auth_ = std::make_unique<UserAuthClient>(server_->BaseUrl(), http_);
        profile_ = std::make_unique<UserProfileClient>(server_->BaseUrl(), http_);
    }
    void TearDown() override {
        // The clients and their HttpClient are released before the server stops, so nothing is
        // left that could still call it.
        auth_.reset();
        profile_.reset();
        http_.reset();
        server_->Stop();
        // Reachability belongs to the application, not the fixture; without the reset the offline
        // test would leave later tests offline.
        engine::Application::ResetForTests();
    }

    // The header is a default of the shared HttpClient, so it stays on all later requests,
    // sign-ins included, until it is removed.
    void SignIn(const std::string& token) { http_->DefaultRequestHeaders().Add("Authorization", "Bearer " + token); }

    // The credential is JSON text inside a string field. The id is pasted in without escaping, so
    // it must not contain quotes or backslashes.
    static LoginArgs Guest(const std::string& uniqueId) {
        LoginArgs args;
        args.LoginType = UniversalSdkType::Guest;
        args.Credential = R"({"UniqueId":")" + uniqueId + R"(","guestId":""})";
        return args;
    }

    template <class T>
    static ApiException Failure(const platform::Task<T>& task) { return fixtures::ApiFailure(task); }
    static std::string Message(const ApiException& e) { return fixtures::ApiMessage(e); }
    // Keeps the order of the calls, so a test can compare the whole sequence of statuses, for
    // example OK, Unauthorized, OK.
    std::vector<std::string> ReceivedLines() const {
        std::vector<std::string> lines;
        for (const auto& m : log_.Messages(engine::LogType::Log))
            if (m.rfind(Received, 0) == 0) lines.push_back(m.substr(std::string(Received).size()));
        return lines;
    }
    // Looks through stack traces as well as messages. The secret must not be empty, since an empty
    // text is found in every string and would fail each entry.
    void ExpectNoLogLineContains(const std::string& secret) const {
        for (const auto& entry : log_.Entries()) {
            EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
            EXPECT_EQ(entry.stackTrace.find(secret), std::string::npos) << entry.stackTrace;
        }
    }

    engine::LogCapture log_;
    std::unique_ptr<emulator::Emulator> server_;
    std::shared_ptr<platform::HttpClient> http_;
    std::unique_ptr<UserAuthClient> auth_;
    std::unique_ptr<UserProfileClient> profile_;
};

TEST_F(UserClientsTest, OfflineOperationsSendNothing) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);

    // The two clients report being offline differently: the sign-in client with status 400 and
    // error 10005, the profile client with status -100 and error 30. Callers that look for one
    // pair will miss the other.
    const ApiException login = Failure(auth_->LoginAsync(Guest("d")));
    EXPECT_EQ(Message(login), "Bad Request");
    EXPECT_EQ(login.StatusCode(), 400);
    EXPECT_EQ(login.Result().Error, 10005);
    EXPECT_EQ(login.Result().Msg, "Network unavailable");
    // No answer came, so body and headers are unset rather than empty.
    EXPECT_EQ(login.Response(), std::nullopt);
    EXPECT_EQ(login.Headers(), std::nullopt);
    EXPECT_EQ(Failure(auth_->SendVerificationCodeAsync({})).Result().Error, 10005);

    const ApiException fetch = Failure(profile_->GetUserProfileAsync({}));
    EXPECT_EQ(Message(fetch), "Network Unreachable");
    EXPECT_EQ(fetch.StatusCode(), -100);
    EXPECT_EQ(fetch.Result().Error, 30);

    // The errors alone could also come from a failed attempt. A count of zero proves that the
    // calls stopped before sending.
    EXPECT_EQ(server_->Requests().Count(), 0u);
    EXPECT_TRUE(ReceivedLines().empty());
}

TEST_F(UserClientsTest, GuestLoginThenProfileWithItsToken) {
    const LoginReply login = auth_->LoginAsync(Guest("device-1")).Get();
    // Later lines dereference these optional parts, so the test must stop here if one is missing.
    ASSERT_TRUE(login.Session && login.Session->Token && login.User && login.NativeUser);
    EXPECT_TRUE(login.IsNewUser);
    EXPECT_EQ(login.NativeUser->Type, UniversalSdkType::Guest);
    EXPECT_GT(login.Session->Expire, 0);

    const auto sent = server_->Requests().Last();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, "/UserAuth/Login");
    // The credential is escaped once more as a string within the body, and the account and
    // password that were not set do not appear at all.
    EXPECT_EQ(sent->body, R"({"loginType":"Guest","credential":"{\"UniqueId\":\"device-1\",\"guestId\":\"\"}"})");
    EXPECT_EQ(sent->Header("Content-Type"), "application/json");
    EXPECT_EQ(sent->Header("Accept"), "application/json");
    EXPECT_EQ(sent->Header("Accept-Encoding"), "gzip");

    const std::string token = *login.Session->Token;
    SignIn(token);
    GetUserProfileWhereInput where;
    where.GrantTypes = {UniversalSdkType::Guest, UniversalSdkType::Email};
    const LoginReply again = profile_->GetUserProfileAsync(where).Get();
    ASSERT_TRUE(again.User);
    // The token leads back to the user that the login created, and this time the user is no longer
    // new.
    EXPECT_EQ(again.User->Id, login.User->Id);
    EXPECT_FALSE(again.IsNewUser);
    EXPECT_EQ(server_->Requests().Last()->body, R"({"grantTypes":["Guest","Email"]})");
    EXPECT_EQ(server_->Requests().Last()->Header("Authorization"), "Bearer " + token);

    EXPECT_EQ(ReceivedLines(), (std::vector<std::string>{"OK", "OK"}));
    // By now the token has passed through a reply body and a request header, so both ways into the
    // log are covered.
    ExpectNoLogLineContains(token);
}

TEST_F(UserClientsTest, PasswordsAndTokensNeverReachTheLog) {
    // A distinctive text, so a hit in the log cannot be chance. The wrong and the new password
    // both contain it, so searching for it finds those as well.
    const std::string password = "pw-Secret-8841";
    ASSERT_TRUE(server_->Accounts().CreatePasswordAccount("p@x.y", "", password));
    LoginArgs args;
    args.LoginType = UniversalSdkType::Email;
    args.Account = "p@x.y";
    args.Password = password;
    const LoginReply login = auth_->LoginAsync(args).Get();
    ASSERT_TRUE(login.Session && login.Session->Token);

    // Only the password changes; the account stays in args, so the refusal is about the password.
    args.Password = password + "-wrong";
    const ApiException refused = Failure(auth_->LoginAsync(args));
    EXPECT_EQ(Message(refused), "Unauthorized");
    EXPECT_EQ(refused.StatusCode(), 401);
    EXPECT_EQ(refused.Result().Error, 10001);

    auth_->SendVerificationCodeAsync({VerificationKind::Email, "p@x.y"}).Get();
    // The code is taken from the emulator's accounts, and value() throws if none was issued.
    const std::string code = server_->Accounts().LastCode("p@x.y").value();
    auth_->ResetPasswordByEmailAsync({"p@x.y", password + "-new"}).Get();

    // One line for each call in order: the login, the refused login, the code and the reset. The
    // refused call is logged like the others.
    EXPECT_EQ(ReceivedLines(), (std::vector<std::string>{"OK", "Unauthorized", "OK", "OK"}));
    for (const std::string& secret : {password, *login.Session->Token, code, password + "-new"})
        ExpectNoLogLineContains(secret);
}

TEST_F(UserClientsTest, StatusesAsTheServiceAnswers) {
    auto& faults = server_->Faults();
    // The body of the refusal is read even though the status is an error: its error number and msg
    // come back in Result().
    faults.Set("/UserAuth/ResetPasswordByPhone",
               emulator::Fault::Answer(401, R"({"error":3,"msg":"code is not valid"})"));
    const ApiException reset = Failure(auth_->ResetPasswordByPhoneAsync({"130", "pw", "000000"}));
    EXPECT_EQ(Message(reset), "Unauthorized");
    EXPECT_EQ(reset.StatusCode(), 401);
    EXPECT_EQ(reset.Result().Error, 3);
    EXPECT_EQ(reset.Result().Msg, "code is not valid");

    // An empty 200 is enough for sending a code, which has no reply to read. The login below needs
    // a reply, so the same answer makes it fail, with the status still 200.
    faults.Set("/UserAuth/SendVerificationCode", emulator::Fault::Answer(200));
    EXPECT_NO_THROW(auth_->SendVerificationCodeAsync({VerificationKind::Phone, "130"}).Get());
    faults.Set("/UserAuth/Login", emulator::Fault::Answer(200));
    const ApiException empty = Failure(auth_->LoginAsync(Guest("d")));
    EXPECT_EQ(Message(empty), "Response was null which was not expected.");
    EXPECT_EQ(empty.StatusCode(), 200);

    // The body is not JSON, yet the raw text stays available through Response().
    faults.Set("/UserAuth/Login", emulator::Fault::Answer(500, "down"));
    const ApiException down = Failure(auth_->LoginAsync(Guest("d")));
    EXPECT_EQ(Message(down), "Server Error");
    EXPECT_EQ(down.Response(), "down");

    // 429 has no message of its own, so the general one with the number is used. The retry time
    // and the trace id end up in the error details under "Retry-After" and "TraceId".
    emulator::Fault traced = emulator::Fault::Answer(429, "");
    traced.traceId = "trace-1";
    traced.retryAfter = {"3"};
    faults.Set("/UserAuth/Login", traced);
    const ApiException limited = Failure(auth_->LoginAsync(Guest("d")));
    EXPECT_EQ(Message(limited), "The HTTP status code of the response was not expected (429).");
    EXPECT_EQ(limited.Result().Error, 33);
    EXPECT_EQ(limited.Result().Errordetails->at("Retry-After"), "3");
    EXPECT_EQ(limited.Result().Errordetails->at("TraceId"), "trace-1");

    faults.Set("/UserAuth/Login", emulator::Fault::Answer(499, ""));
    // An empty body counts as no response text, unlike "down" above.
    EXPECT_EQ(Failure(auth_->LoginAsync(Guest("d"))).Response(), std::nullopt);

    // A status without a name is logged by its number.
    EXPECT_EQ(ReceivedLines(), (std::vector<std::string>{"Unauthorized", "OK", "OK", "InternalServerError",
                                                         "TooManyRequests", "499"}));
}

TEST_F(UserClientsTest, GzipBothWays) {
    // No status is set, so the emulator still handles the login and only packs its real reply; the
    // session and token below prove that it was unpacked.
    emulator::Fault zipped;
    zipped.gzipReply = true;
    server_->Faults().Set("/UserAuth/Login", zipped);
    auth_->SetEnableRequestCompression(true);
    // A long run of one character gives a large body that compresses well.
    LoginArgs big = Guest(std::string(900, 'x'));
    const LoginReply login = auth_->LoginAsync(big).Get();
    EXPECT_TRUE(login.Session && login.Session->Token);
    const auto sent = server_->Requests().Last();
    EXPECT_EQ(sent->Header("Content-Encoding"), "gzip");
    EXPECT_NE(sent->body.find(std::string(900, 'x')), std::string::npos);  // recorded after gunzip
}

TEST_F(UserClientsTest, LogoutSendsAnEmptyBody) {
    // A guest login is enough to get a session that can be ended.
    const std::string token = *auth_->LoginAsync(Guest("d")).Get().Session->Token;
    SignIn(token);
    profile_->LogoutAsync().Get();
    const auto sent = server_->Requests().Last();
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->path, "/UserProfile/Logout");
    EXPECT_EQ(sent->body, "");
    // Logout names a charset where the login sends plain application/json, so the two must not be
    // unified without notice.
    EXPECT_EQ(sent->Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(sent->Header("Accept"), "application/json");
    EXPECT_EQ(sent->Header("Accept-Encoding"), "gzip");

    // The session is gone: the service now refuses the token.
    const ApiException after = Failure(profile_->GetUserProfileAsync({}));
    EXPECT_EQ(Message(after), "Unauthorized");
    EXPECT_EQ(after.Result().Error, 10001);

    server_->Faults().Set("/UserProfile/Logout", emulator::Fault::Answer(200));
    // Unlike sending a code, a logout has a reply to read, so an empty 200 is a failure here.
    const ApiException empty = Failure(profile_->LogoutAsync());
    EXPECT_EQ(Message(empty), "Response was null which was not expected.");
    EXPECT_EQ(empty.StatusCode(), 200);
    EXPECT_EQ(ReceivedLines(), (std::vector<std::string>{"OK", "OK", "Unauthorized", "OK"}));
}

TEST_F(UserClientsTest, ProfileRepliesReadAsTheirRecords) {
    SignIn(*auth_->LoginAsync(Guest("d")).Get().Session->Token);
    GooglePlayLoginArgs google{"gtoken", "g-1", "g@x.y"};
    // The same inspection is asked before and after the binding: false while the Google account is
    // unbound, true once it is bound.
    EXPECT_FALSE(profile_->InspectWithGooglePlayAsync(google).Get().Ok);
    EXPECT_EQ(profile_->BindingWithGooglePlayAsync(google).Get().OpenId, "g-1");
    EXPECT_TRUE(profile_->InspectWithGooglePlayAsync(google).Get().Ok);

    // Only 200 counts as success for this call. The 201 carries a body that would read well, but
    // it is handed over as raw text in the exception.
    server_->Faults().Set("/UserProfile/Inspect", emulator::Fault::Answer(201, R"({"ok":true})"));
    const ApiException created = Failure(profile_->InspectAsync({UniversalSdkType::GooglePlay, "c"}));
    EXPECT_EQ(Message(created), "The HTTP status code of the response was not expected (201).");
    EXPECT_EQ(created.Response(), R"({"ok":true})");

    // A 200 with broken JSON must surface as an ApiException and not as a JSON error; its message
    // names the reply type with dots.
    server_->Faults().Set("/UserProfile/Inspect", emulator::Fault::Answer(200, "{oops"));
    const ApiException broken = Failure(profile_->InspectAsync({}));
    EXPECT_EQ(Message(broken),
              "Could not deserialize the response body stream as Tandelle.Services.UserAuthService.InspectResult.");

    // Without any token the service answers error 2, whereas a token whose session has ended gives
    // 10001, as the logout test shows.
    http_->DefaultRequestHeaders().Remove("Authorization");
    const ApiException anonymous = Failure(profile_->BindingWithAppleIdAsync({"apple-token"}));
    EXPECT_EQ(Message(anonymous), "Unauthorized");
    EXPECT_EQ(anonymous.StatusCode(), 401);
    EXPECT_EQ(anonymous.Result().Error, 2);
    // One login, two inspections around one binding, two inspections with faults and the anonymous
    // binding: 1 + 3 + 2 + 1 = 7.
    EXPECT_EQ(ReceivedLines().size(), 7u);
}

}  // namespace
