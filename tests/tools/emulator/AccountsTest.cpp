// The user-auth and user-profile answers, driven over loopback.
#include "EmulatorFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

using Json = nlohmann::json;

// A guest account can be reached by its guest id or by its device, and each way back must lead to
// the same uid with a new session token.
TEST_F(EmulatorTest, GuestLoginMakesAnAccountAndFindsItAgainByGuestIdOrDevice) {
    const Answer first = GuestLogin("device-1");
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.Header("Content-Type"), "application/json; charset=utf-8");
    const Json& session = first.body["session"];
    // 64-bit numbers travel as digit strings.
    ASSERT_TRUE(session["uid"].is_string());
    // A session lives seven days, 604800 seconds from login. The exact match relies on the test
    // clock, which moves through Advance.
    EXPECT_EQ(session["expire"], std::to_string(kStart + 7 * 24 * 3600));
    EXPECT_EQ(first.body["user"]["id"], session["uid"]);
    EXPECT_EQ(first.body["user"]["createdAt"], std::to_string(kStart));
    EXPECT_TRUE(first.body["isNewUser"].get<bool>());
    EXPECT_EQ(first.body["nativeUser"]["type"], "Guest");
    const std::string guestId = first.body["nativeUser"]["id"];
    ASSERT_FALSE(guestId.empty());

    // The guest id wins over the device: a device name not seen before still reaches the old
    // account when the id is given.
    const Answer again = GuestLogin("another-device", guestId);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["session"]["uid"], session["uid"]);
    EXPECT_NE(again.body["session"]["token"], session["token"]);
    EXPECT_FALSE(again.body["isNewUser"].get<bool>());

    EXPECT_EQ(GuestLogin("device-1").body["session"]["uid"], session["uid"]);
    EXPECT_NE(GuestLogin("device-2").body["session"]["uid"], session["uid"]);
    // Four logins leave two accounts, one for device-1 and one for device-2. The login from
    // another-device with a known guest id added none.
    EXPECT_EQ(Server().Accounts().AccountCount(), 2u);
}

TEST_F(EmulatorTest, GuestCredentialMustNameADevice) {
    // These fail at three different steps: text that does not parse, JSON that is not an object,
    // and an object whose two ids are both empty. They share one answer.
    for (const std::string credential : {"not json", "[]", R"({"UniqueId":"","guestId":""})"}) {
        SCOPED_TRACE(credential);
        const Answer a = Post("/UserAuth/Login", {{"loginType", "Guest"}, {"credential", credential}});
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.Error(), 10000);
    }
}

TEST_F(EmulatorTest, ProfileCallsNeedALiveBearerSession) {
    const Answer login = GuestLogin("device-1");
    const std::string token = login.body["session"]["token"];

    const Answer missing = Post("/UserProfile/GetUserProfile", Json::object());
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.Error(), 10001);
    // A made-up token is refused with the same status as a missing one.
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", Json::object(), "not-a-session").status, 401);

    // The list may mix names and numbers, and the case of a name does not matter. One unknown
    // name, as in the request further down, is enough to refuse the call.
    const Answer profile = Post("/UserProfile/GetUserProfile", {{"grantTypes", {"Guest", "googleplay", 3}}}, token);
    ASSERT_EQ(profile.status, 200) << profile.text;
    // Reading the profile hands back the session of the login, token included, and does not open a
    // new one.
    EXPECT_EQ(profile.body["session"], login.body["session"]);
    EXPECT_EQ(profile.body["user"], login.body["user"]);
    EXPECT_FALSE(profile.body["isNewUser"].get<bool>());
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", {{"grantTypes", {"NoSuchType"}}}, token).status, 400);

    // Moves the clock to the very second in the session's expire field. The token is already
    // refused there, so the last valid second is the one before.
    Advance(7 * 24 * 3600);
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", Json::object(), token).status, 401);

    // The first token has expired by now, so logout needs a new session to work on.
    const std::string fresh = GuestToken();
    // Logout is sent with an empty body, and the missing bearer token is still reported as 401.
    EXPECT_EQ(PostText("/UserProfile/Logout", "", "", "application/json; charset=utf-8").status, 401);
    const Answer logout = PostText("/UserProfile/Logout", "", fresh, "application/json; charset=utf-8");
    EXPECT_EQ(logout.status, 200);
    EXPECT_EQ(logout.body, Json::object());
    // Logout takes effect at once, long before the session would have expired.
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", Json::object(), fresh).status, 401);
}

TEST_F(EmulatorTest, PasswordLoginsAnswerLikeTheService) {
    ASSERT_TRUE(Server().Accounts().CreatePasswordAccount("a@x.io", "13800000000", kPassword));
    // The login type is a Json value so that the table can send names and numbers alike: 3 works
    // like Email, and 2 takes a phone number. An error of -1 is what Error() gives for a
    // successful answer. An unknown account is 400 with code 2, a wrong password 401 with 10001,
    // and an empty password or unusable type 400 with 10000.
    struct Case {
        std::string path;
        Json loginType;
        std::string account, password;
        int status, error;
    } cases[] = {
        {"/UserAuth/Login", "Email", "a@x.io", kPassword, 200, -1},
        {"/UserAuth/Login", "email", "A@X.io", kPassword, 200, -1},
        {"/UserAuth/Login", "Phone", "13800000000", kPassword, 200, -1},
        {"/UserAuth/Login", 3, "a@x.io", kPassword, 200, -1},
        {"/UserAuth/Login", "Email", "nobody@x.io", kPassword, 400, 2},
        {"/UserAuth/Login", "Email", "a@x.io", "wrong-one", 401, 10001},
        {"/UserAuth/Login", "Phone", "a@x.io", kPassword, 400, 2},
        {"/UserAuth/Login", "Email", "a@x.io", "", 400, 10000},
        {"/UserAuth/Login", "Unknown", "a@x.io", kPassword, 400, 10000},
        {"/UserAuth/Password", 3, "a@x.io", kPassword, 200, -1},
        {"/UserAuth/Password", 2, "13800000000", "wrong-one", 401, 10001},
        {"/UserAuth/Password", 11, "a@x.io", kPassword, 400, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.loginType.dump() + " " + c.account + " / " + c.password);
        const Answer a = Post(c.path, {{"loginType", c.loginType}, {"account", c.account}, {"password", c.password}});
        EXPECT_EQ(a.status, c.status) << a.text;
        EXPECT_EQ(a.Error(), c.error);
        if (a.status == 200) {
            // The account is the same whichever way it was reached, so a phone login also shows
            // the e-mail address.
            EXPECT_EQ(a.body["user"]["email"], "a@x.io");
            // Only the channel and guest logins in the other tests carry a nativeUser, so it must
            // be absent here.
            EXPECT_FALSE(a.body.contains("nativeUser"));
        }
    }
}

TEST_F(EmulatorTest, BannedAndDeactivatingAccountsAreRefusedWithTheirDetails) {
    auto& store = Server().Accounts();
    const auto account = store.CreatePasswordAccount("a@x.io", "", kPassword);
    ASSERT_TRUE(account);
    // Taken before the ban, to show below that a session opened earlier is refused too.
    const std::string token = LoginToken("a@x.io");

    store.Ban(account->id, std::chrono::seconds(3600), "cheating");
    // With 600 of the 3600 seconds gone, timeLeft must read 3000, the remaining time and not the
    // length of the ban.
    Advance(600);
    // A new login and an old session get the same refusal, with status 400 and not the 401 of a
    // dead session.
    for (const Answer& a : {PasswordLogin("Email", "a@x.io", kPassword),
                            Post("/UserProfile/GetUserProfile", Json::object(), token)}) {
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.Error(), 10004);
        EXPECT_EQ(a.Detail("timeLeft"), "3000");
        EXPECT_EQ(a.Detail("uid"), std::to_string(account->id));
        EXPECT_EQ(a.Detail("reason"), "cheating");
    }
    // A wrong password learns nothing about the ban.
    EXPECT_EQ(PasswordLogin("Email", "a@x.io", "wrong-one").Error(), 10001);
    // Adds up to exactly 3600 seconds since the ban, and the account is open again at that moment.
    Advance(3000);
    EXPECT_EQ(PasswordLogin("Email", "a@x.io", kPassword).status, 200);

    store.RequestDeactivation(account->id);
    const Answer refused = PasswordLogin("Email", "a@x.io", kPassword);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.Error(), 10018);
    // The refused login is where the client gets the token that undoes the request, so it must not
    // be empty.
    const std::string cancel = refused.Detail("cancelDeactivationToken");
    ASSERT_FALSE(cancel.empty());

    // A wrong token gives code 2 and a missing one code 1. Neither ends the deactivation, as the
    // real token still works afterwards.
    EXPECT_EQ(Post("/UserAuth/CancelDeactivationRequest", {{"deactivationToken", "not-it"}}).Error(), 2);
    EXPECT_EQ(Post("/UserAuth/CancelDeactivationRequest", Json::object()).Error(), 1);
    const Answer cancelled = Post("/UserAuth/CancelDeactivationRequest", {{"deactivationToken", cancel}});
    EXPECT_EQ(cancelled.status, 200);
    EXPECT_EQ(PasswordLogin("Email", "a@x.io", kPassword).status, 200);
    // The cancel token works once. Sending it again is refused even though the account is active.
    EXPECT_EQ(Post("/UserAuth/CancelDeactivationRequest", {{"deactivationToken", cancel}}).status, 400);
}

TEST_F(EmulatorTest, EmailRegistrationAndReset) {
    const Json args{{"email", "New@x.io"}, {"password", kPassword}};
    const Answer registered = Post("/UserAuth/RegisterByEmail", args);
    EXPECT_EQ(registered.status, 200);
    EXPECT_EQ(registered.body, Json::object());
    EXPECT_EQ(Post("/UserAuth/RegisterByEmail", {{"email", "new@X.io"}, {"password", "other1"}}).Error(), 1);
    EXPECT_EQ(Post("/UserAuth/RegisterByEmail", {{"email", "no-at-sign"}, {"password", kPassword}}).Error(), 2);
    // A missing password shares code 2 with a malformed address, while a taken address gives 1.
    EXPECT_EQ(Post("/UserAuth/RegisterByEmail", {{"email", "b@x.io"}}).Error(), 2);

    const Answer login = PasswordLogin("Email", "new@x.io", kPassword);
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(login.body["user"]["email"], "New@x.io");
    // Registration opens the account at once, and the address stays unconfirmed until its mail is
    // answered.
    EXPECT_FALSE(login.body["user"]["isEmailValidated"].get<bool>());

    // The codes mirror registration: 1 concerns the account, here one that does not exist, and 2 a
    // missing field.
    EXPECT_EQ(Post("/UserAuth/ResetPasswordByEmail", {{"email", "nobody@x.io"}, {"password", "next-1"}}).Error(), 1);
    EXPECT_EQ(Post("/UserAuth/ResetPasswordByEmail", {{"email", "new@x.io"}}).Error(), 2);
    EXPECT_EQ(Post("/UserAuth/ResetPasswordByEmail", {{"email", "new@x.io"}, {"password", "next-1"}}).status, 200);
    // The old password must stop working, or a reset would only add a second one.
    EXPECT_EQ(PasswordLogin("Email", "new@x.io", kPassword).status, 401);
    EXPECT_EQ(PasswordLogin("Email", "new@x.io", "next-1").status, 200);
}

TEST_F(EmulatorTest, CodesAndRegistrationMailsGoToTheOutbox) {
    auto options = Options();
    // Test mode is switched off so that the codes are not the fixed 123456, which means they must
    // be read from the outbox.
    options.testMode = false;
    Start(options);
    // This reference points into the running server, so it has to be taken after Start has
    // replaced the earlier one.
    auto& sent = Server().Accounts().Sent();
    // Type 2 goes out as a text message and type 1 as an e-mail, which the kinds below confirm.
    ASSERT_EQ(Post("/UserAuth/SendVerificationCode", {{"type", 2}, {"account", "13900000001"}}).status, 200);
    ASSERT_EQ(Post("/UserAuth/SendVerificationCode", {{"type", 1}, {"account", "c@x.io"}}).status, 200);
    ASSERT_EQ(sent.Count(), 2u);
    const auto sms = sent.LastTo("13900000001");
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->kind, emulator::SentMessage::Kind::Sms);
    EXPECT_EQ(sms->code, Server().Accounts().LastCode("13900000001"));
    // Recipients are matched without regard to case.
    EXPECT_EQ(sent.LastTo("C@X.io")->kind, emulator::SentMessage::Kind::Email);
    EXPECT_EQ(Post("/UserAuth/ValidateVerificationCode", {{"account", "c@x.io"}, {"code", sent.LastTo("c@x.io")->code}})
                  .status,
              200);

    ASSERT_EQ(Post("/UserAuth/RegisterByEmail", {{"email", "New@x.io"}, {"password", kPassword}}).status, 200);
    const auto mail = sent.LastTo("new@x.io");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->purpose, "RegisterByEmail");
    EXPECT_EQ(mail->kind, emulator::SentMessage::Kind::Email);
    EXPECT_FALSE(PasswordLogin("Email", "new@x.io", kPassword).body["user"]["isEmailValidated"].get<bool>());
    // One extra digit is enough to fail, and the failed try does not use up the code, since the
    // next line succeeds with it.
    EXPECT_FALSE(Server().Accounts().ConfirmEmail("new@x.io", mail->code + "0"));
    ASSERT_TRUE(Server().Accounts().ConfirmEmail("NEW@x.io", mail->code));
    EXPECT_FALSE(Server().Accounts().ConfirmEmail("new@x.io", mail->code));  // used up
    EXPECT_TRUE(PasswordLogin("Email", "new@x.io", kPassword).body["user"]["isEmailValidated"].get<bool>());

    // A refused registration sends nothing; the link expires after an hour.
    EXPECT_EQ(Post("/UserAuth/RegisterByEmail", {{"email", "new@x.io"}, {"password", kPassword}}).Error(), 1);
    // Two verification codes and one registration mail make three, so the refused attempt added
    // nothing.
    EXPECT_EQ(sent.Count(), 3u);
    ASSERT_EQ(Post("/UserAuth/RegisterByEmail", {{"email", "late@x.io"}, {"password", kPassword}}).status, 200);
    Advance(3600);
    // At exactly 3600 seconds the code is already too old.
    EXPECT_FALSE(Server().Accounts().ConfirmEmail("late@x.io", sent.LastTo("late@x.io")->code));
}

TEST_F(EmulatorTest, PhoneRegistrationAndResetGoThroughVerificationCodes) {
    const std::string phone = "13900000000";
    // An unusable type and a missing account are both answered with code 1.
    EXPECT_EQ(Post("/UserAuth/SendVerificationCode", {{"type", 0}, {"account", phone}}).Error(), 1);
    EXPECT_EQ(Post("/UserAuth/SendVerificationCode", {{"type", 2}}).Error(), 1);
    ASSERT_EQ(Post("/UserAuth/SendVerificationCode", {{"type", 2}, {"account", phone}}).status, 200);
    // In test mode the code is fixed, which is why this test can write it into its requests.
    EXPECT_EQ(Server().Accounts().LastCode(phone), "123456");

    EXPECT_EQ(Post("/UserAuth/ValidateVerificationCode", {{"account", phone}, {"code", "654321"}}).Error(), 1);
    // Validating does not use up the code: the registration below succeeds with the same one.
    // Registering does use it up.
    EXPECT_EQ(Post("/UserAuth/ValidateVerificationCode", {{"account", phone}, {"code", "123456"}}).status, 200);

    const Json wrong{{"phone", phone}, {"password", kPassword}, {"verification_code", "000000"}};
    // A wrong code is refused without spoiling the right one, which is accepted next.
    EXPECT_EQ(Post("/UserAuth/RegisterByPhone", wrong).Error(), 2);
    const Json right{{"phone", phone}, {"password", kPassword}, {"verification_code", "123456"}};
    const Answer registered = Post("/UserAuth/RegisterByPhone", right);
    ASSERT_EQ(registered.status, 200) << registered.text;
    EXPECT_TRUE(registered.body["isNewUser"].get<bool>());
    EXPECT_EQ(registered.body["user"]["phone"], phone);
    const std::string token = registered.body["session"]["token"];
    // Phone registration also logs the user in, so its token works without a separate login.
    // E-mail registration answers with an empty object instead.
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", Json::object(), token).status, 200);
    // The code was used up; a new one meets the existing account.
    EXPECT_EQ(Post("/UserAuth/RegisterByPhone", right).Error(), 2);
    // The new code is again 123456, so the same request can be repeated. Its error changes from 2,
    // no usable code, to 1, number already registered.
    Post("/UserAuth/SendVerificationCode", {{"type", 2}, {"account", phone}});
    EXPECT_EQ(Post("/UserAuth/RegisterByPhone", right).Error(), 1);

    // An unknown number gives 1 and a wrong code gives 3, so the two are told apart.
    EXPECT_EQ(Post("/UserAuth/ResetPasswordByPhone", {{"phone", "100"}, {"password", "next-1"}, {"code", "123456"}})
                  .Error(), 1);
    EXPECT_EQ(Post("/UserAuth/ResetPasswordByPhone", {{"phone", phone}, {"password", "next-1"}, {"code", "1"}}).Error(),
              3);
    // Uses the code that was sent before the refused registration. Neither that refusal nor the
    // failed reset used it up.
    EXPECT_EQ(Post("/UserAuth/ResetPasswordByPhone", {{"phone", phone}, {"password", "next-1"}, {"code", "123456"}})
                  .status, 200);
    EXPECT_EQ(PasswordLogin("Phone", phone, "next-1").status, 200);

    // Codes expire.
    Post("/UserAuth/SendVerificationCode", {{"type", 1}, {"account", "c@x.io"}});
    // Codes last less than 600 seconds, far shorter than the hour of a registration mail.
    Advance(600);
    EXPECT_EQ(Post("/UserAuth/ValidateVerificationCode", {{"account", "c@x.io"}, {"code", "123456"}}).Error(), 1);
}

TEST_F(EmulatorTest, CodesAreRandomOutsideTestMode) {
    auto options = Options();
    options.testMode = false;
    Start(options);
    ASSERT_EQ(Post("/UserAuth/SendVerificationCode", {{"type", 2}, {"account", "139"}}).status, 200);
    const auto code = Server().Accounts().LastCode("139");
    ASSERT_TRUE(code);
    // The code is text and not a number, so leading zeros keep it at six digits.
    EXPECT_EQ(code->size(), 6u);
    EXPECT_EQ(code->find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(Post("/UserAuth/ValidateVerificationCode", {{"account", "139"}, {"code", *code}}).status, 200);
}

TEST_F(EmulatorTest, UpdatePasswordAuthInfoChecksPasswordCodeAndOwnership) {
    auto& store = Server().Accounts();
    ASSERT_TRUE(store.CreatePasswordAccount("a@x.io", "13800000001", kPassword));
    ASSERT_TRUE(store.CreatePasswordAccount("b@x.io", "13800000002", kPassword));
    const std::string token = LoginToken("a@x.io");
    // Each target gets a code beforehand, so a refusal in the table comes from the rule under test
    // and not from a missing code. That includes the numbers that are already taken.
    for (const char* target : {"13800000001", "13800000002", "13800000003", "c@x.io"}) store.IssueCode(target);

    auto update = [&](Json input, Json check, const std::string& bearer) {
        return Post("/UserProfile/UpdatePasswordAuthInfo", {{"updateInput", input}, {"doubleCheck", check}}, bearer);
    };
    // The check part that passes: the current password together with the fixed test mode code.
    const Json good{{"password", kPassword}, {"verificationBy", 0}, {"verificationCode", "123456"}};
    // Each row breaks one condition. A missing password gives 2 and a wrong one 5, a missing code
    // 1 and a wrong one 4. The caller's own number gives 7 and someone else's 8, while asking for
    // both changes or for none gives 3.
    struct Case {
        const char* name;
        Json input, check;
        int error;
    } cases[] = {
        {"no current password", {{"phone", "13800000003"}}, {{"verificationCode", "123456"}}, 2},
        {"wrong password", {{"phone", "13800000003"}}, {{"password", "wrong-1"}, {"verificationCode", "123456"}}, 5},
        {"no code", {{"phone", "13800000003"}}, {{"password", kPassword}}, 1},
        {"wrong code", {{"phone", "13800000003"}}, {{"password", kPassword}, {"verificationCode", "9"}}, 4},
        {"number of another account", {{"phone", "13800000002"}}, good, 8},
        {"own number", {{"phone", "13800000001"}}, good, 7},
        {"phone and e-mail at once", {{"phone", "13800000003"}, {"email", "c@x.io"}}, good, 3},
        {"nothing to change", Json::object(), good, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = update(c.input, c.check, token);
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.Error(), c.error);
    }
    // A guest account has no password to check against, so even a valid request ends with code 3.
    EXPECT_EQ(update({{"phone", "13800000003"}}, good, GuestToken()).Error(), 3);
    EXPECT_EQ(update({{"phone", "13800000003"}}, good, "").status, 401);

    // The same code still works after all the refusals above, so a failed update must not use it
    // up.
    const Answer phone = update({{"phone", "13800000003"}}, good, token);
    ASSERT_EQ(phone.status, 200) << phone.text;
    EXPECT_EQ(phone.body["user"]["phone"], "13800000003");
    // The session survives the change, and the caller does not have to log in again.
    EXPECT_EQ(phone.body["session"]["token"], token);
    EXPECT_EQ(PasswordLogin("Phone", "13800000003", kPassword).status, 200);
    // The new number replaces the old one. Code 2 means that no account answers to the old number
    // any more.
    EXPECT_EQ(PasswordLogin("Phone", "13800000001", kPassword).Error(), 2);

    // An address and a password can change together. The check part still carries the current
    // password, because the new one applies only afterwards.
    const Answer email = update({{"email", "c@x.io"}, {"password", "next-1"}}, good, token);
    ASSERT_EQ(email.status, 200) << email.text;
    EXPECT_EQ(email.body["user"]["email"], "c@x.io");
    // The code proved that the caller owns the address, so it counts as validated without a
    // registration mail.
    EXPECT_TRUE(email.body["user"]["isEmailValidated"].get<bool>());
    EXPECT_EQ(PasswordLogin("Email", "c@x.io", "next-1").status, 200);
}

TEST_F(EmulatorTest, ChannelAccountsAreInspectedBoundAndLoggedInto) {
    const std::string token = GuestToken();
    const Json google{{"token", "google-token"}, {"uid", "g-42"}, {"email", "g@gmail.test"}};

    // Inspecting only asks whether the identity is bound. It answers false here and binds nothing,
    // as the binding that follows still succeeds.
    EXPECT_FALSE(Post("/UserProfile/InspectWithGooglePlay", google, token).body["ok"].get<bool>());
    const Answer bound = Post("/UserProfile/BindingWithGooglePlay", google, token);
    ASSERT_EQ(bound.status, 200) << bound.text;
    EXPECT_EQ(bound.body, (Json{{"openId", "g-42"}}));
    EXPECT_TRUE(Post("/UserProfile/InspectWithGooglePlay", google, token).body["ok"].get<bool>());
    // The general route takes the channel by name and the credential as a string of JSON, hence
    // the dump. The channel's own route takes the same fields directly.
    EXPECT_TRUE(Post("/UserProfile/Inspect", {{"inspectType", "GooglePlay"}, {"credential", google.dump()}}, token)
                    .body["ok"]
                    .get<bool>());
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", Json::object(), token).body["user"]["googlePlay"]["openId"], "g-42");

    // The bound identity now logs into the same account.
    const Answer viaGoogle = Post("/UserAuth/Login", {{"loginType", "GooglePlay"}, {"credential", google.dump()}});
    ASSERT_EQ(viaGoogle.status, 200);
    EXPECT_EQ(viaGoogle.body["nativeUser"], (Json{{"type", "GooglePlay"}, {"id", "g-42"}, {"name", ""}}));
    // The login finds the guest account that was bound above, so it must not count as a new user.
    EXPECT_FALSE(viaGoogle.body["isNewUser"].get<bool>());
    EXPECT_EQ(Post("/UserAuth/GooglePlayLogin", google).body["session"]["uid"], viaGoogle.body["session"]["uid"]);

    const std::string other = GuestToken("device-2");
    // Code 0 is a real refusal here, as success reads as -1. An identity that belongs to another
    // account cannot be bound again.
    EXPECT_EQ(Post("/UserProfile/BindingWithGooglePlay", google, other).Error(), 0);
    // The reverse case: this account already has a Google identity, so a second one is refused
    // with the same code.
    EXPECT_EQ(Post("/UserProfile/BindingWithGooglePlay", {{"token", "t"}, {"uid", "g-43"}}, token).Error(), 0);
    // The token is required even though the uid alone would name the identity.
    EXPECT_EQ(Post("/UserProfile/BindingWithGooglePlay", {{"uid", "g-44"}}, other).Error(), 3);
    EXPECT_EQ(Post("/UserProfile/InspectWithAppleId", Json::object(), other).Error(), 0);

    // An Apple identity token names its subject in the payload ({"sub":"apple-7"}).
    const std::string appleToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJhcHBsZS03In0.c2ln";
    const Answer apple = Post("/UserProfile/BindingWithAppleId", {{"identityToken", appleToken}}, other);
    EXPECT_EQ(apple.body, (Json{{"sub", "apple-7"}}));
    // The generic bind answers with the user's channels at the top level, so both the earlier
    // Apple binding and the new one are visible in it.
    const Answer generic = Post("/UserProfile/Bind", {{"bindType", "BiliBili"}, {"credential", R"({"uid":"b-1"})"}}, other);
    ASSERT_EQ(generic.status, 200);
    EXPECT_EQ(generic.body["apple"]["sub"], "apple-7");
    EXPECT_EQ(generic.body["bilibili"]["openId"], "b-1");
    // E-mail is a login type but not a channel that can be bound.
    EXPECT_EQ(Post("/UserProfile/Bind", {{"bindType", "Email"}, {"credential", "x"}}, other).Error(), 3);

    const Answer unauthenticated = Post("/UserProfile/Bind", {{"bindType", "Apple"}, {"credential", "x"}});
    EXPECT_EQ(unauthenticated.status, 401);
    // Binding without a session gives code 2, unlike the 10001 of the profile call, so clients
    // cannot rely on one code for all 401 answers.
    EXPECT_EQ(unauthenticated.Error(), 2);
}

TEST_F(EmulatorTest, StateFileKeepsAccountsAndSessionsButNoClearSecrets) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("emulator-" + std::to_string(::getpid()) + "-state");
    // Clears what an earlier run with the same process id may have left, since old accounts would
    // disturb the test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto options = Options();
    options.stateFile = (dir / "state.db").string();
    Start(options);

    // A long, distinctive password, so that finding it in the files below could not be chance.
    const std::string password = "Very-Secret-Pass-77";
    ASSERT_EQ(Post("/UserAuth/RegisterByEmail", {{"email", "keep@x.io"}, {"password", password}}).status, 200);
    const std::string token = LoginToken("keep@x.io", password);
    Start(options);  // a new emulator over the same file

    const Answer again = PasswordLogin("Email", "keep@x.io", password);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(PasswordLogin("Email", "keep@x.io", "wrong-one").status, 401);
    // The token was issued before the restart and still opens the account, so sessions are stored
    // as well as accounts.
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", Json::object(), token).body["user"]["email"], "keep@x.io");
    // New accounts go on after the stored ones.
    EXPECT_GT(std::stoll(GuestLogin("device-9").body["user"]["id"].get<std::string>()),
              std::stoll(again.body["user"]["id"].get<std::string>()));

    // Searches each file in the folder and not just state.db, so a secret in a companion file
    // would be found too. The server is still running at this point.
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(file.path(), std::ios::binary);
        // The extra parentheses around the first iterator matter: without them the line would
        // declare a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(password), std::string::npos) << file.path();
        EXPECT_EQ(bytes.find(token), std::string::npos) << file.path();
    }
    // Moves the server to other options first, so that it no longer works on the state file when
    // the folder is removed.
    Start(Options());
    std::filesystem::remove_all(dir);

    // The folder was just removed, so neither it nor the one inside it exists.
    options.stateFile = (dir / "gone" / "state.db").string();
    try {
        emulator::Emulator missing(options);
        // Reached only when the constructor did not throw, which must count as a failure. An
        // exception of another type passes the catch below and fails the test as well.
        ADD_FAILURE() << "a state file in a missing folder opened";
    } catch (const std::runtime_error& e) {
        // The message has to name the path, so that a wrong setting can be found from the error
        // alone.
        EXPECT_NE(std::string(e.what()).find("cannot open " + options.stateFile), std::string::npos) << e.what();
    }
}

}  // namespace
