/*
 * Pins the JSON form of the sign-in and profile records, without any network. Write and Read
 * convert with the serializer settings of the REST layer, so the expected texts are what a request
 * carries and what a reply may look like. The tests fix which unset members are left out, the
 * order of members, how enums and large numbers travel, and which bad values are refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/Json.h"
#include "services/accounts/UserAuthService/InspectResult.h"
#include "services/accounts/UserAuthService/LoginReply.h"
#include "services/accounts/UserAuthService/UserAuthArgs.h"
#include "services/accounts/UserAuthService/UserProfileArgs.h"
#include "services/core/Rest/RestClient.h"

namespace {

using namespace Tandelle::Services::UserAuthService;
using CoreKit::Config::UniversalSdkType;

// Has separate halves for writing and reading; Write and Read below each take theirs.
const Tandelle::Services::Core::Rest::RestSerializerSettings Settings;

template <class T>
std::string Write(const T& record) {
    return platform::ToJson(record, Settings.Write);
}
template <class T>
T Read(const std::string& json) {
    return platform::FromJson<T>(json, Settings.Read);
}

TEST(UserAuthRecords, RequestsLeaveOutNullTextsAndKeepTableOrder) {
    LoginArgs channel;
    // The credential is a string that happens to hold JSON, so its quotes come out escaped instead
    // of becoming a nested object.
    channel.LoginType = UniversalSdkType::Guest;
    channel.Credential = R"({"UniqueId":"u"})";
    EXPECT_EQ(Write(channel), R"({"loginType":"Guest","credential":"{\"UniqueId\":\"u\"}"})");

    LoginArgs password;
    // Set in the order credential, password, account but written as account, password, credential:
    // the record's own table decides the order. The login type was not set and is still sent, as
    // Unknown.
    password.Credential = "c";
    password.Password = "p";
    password.Account = "a";
    EXPECT_EQ(Write(password), R"({"loginType":"Unknown","account":"a","password":"p","credential":"c"})");

    RegisterByPhoneArgs phone{"130", "pw", "123456"};
    // This record spells verification_code with an underscore, while the double check below uses
    // verificationCode. Both spellings belong to the format.
    EXPECT_EQ(Write(phone), R"({"phone":"130","password":"pw","verification_code":"123456"})");
    EXPECT_EQ(Write(SendVerificationCodeArgs{}), R"({"type":0})");  // no member 0, sent anyway

    EditUserProfileArgs edit;
    // Unset texts are left out inside nested records too, so only the email remains.
    edit.UpdateInput = PasswordAuthUpdateInput{std::nullopt, "new@x.y", std::nullopt};
    // The empty braces give the verification kind its zero value, and as an enum it is written
    // even then.
    edit.DoubleCheck = DoubleCheckOption{"old", {}, "654321"};
    EXPECT_EQ(Write(edit),
              R"({"updateInput":{"email":"new@x.y"},"doubleCheck":{"password":"old","verificationBy":0,"verificationCode":"654321"}})");
    EXPECT_EQ(Write(CancelDeactivationRequestArgs{"d"}), R"({"deactivationToken":"d"})");
    EXPECT_EQ(Write(AppleLogin{}), "{}");
}

TEST(UserAuthRecords, TheTwoLoginKindsTravelDifferently) {
    // Pairs two enums for the same channel: `sdk` is written by name and `own` by number. Their
    // numbers do not agree for every channel, so casting one to the other would pick the wrong
    // channel.
    struct Case {
        UniversalSdkType sdk;
        LoginType own;
        // The expected texts include their quotes, because an unknown value such as 99 is written
        // as a bare number even where names are used.
        std::string byName, byNumber;
    } cases[] = {
        {UniversalSdkType::Phone, LoginType::Phone, "\"Phone\"", "2"},
        {UniversalSdkType::SMS, LoginType::Sms, "\"SMS\"", "5"},
        {UniversalSdkType::BiliBili, LoginType::Bilibili, "\"BiliBili\"", "13"},
        {UniversalSdkType::LianYun233, LoginType::LianYun233, "\"LianYun233\"", "18"},  // 19 vs 18
        {UniversalSdkType::KuaiShou, LoginType::KuaiShou, "\"KuaiShou\"", "24"},        // 21 vs 24
        {static_cast<UniversalSdkType>(99), static_cast<LoginType>(99), "99", "99"},    // no member: its number
    };
    for (const auto& c : cases) {
        LoginArgs args;
        args.LoginType = c.sdk;
        EXPECT_EQ(Write(args), "{\"loginType\":" + c.byName + "}");
        PasswordLogin login;
        login.LoginType = c.own;
        EXPECT_EQ(Write(login), "{\"loginType\":" + c.byNumber + "}");
    }
    EXPECT_EQ(Write(InspectArgs{UniversalSdkType::GooglePlay, std::nullopt}), R"({"inspectType":"GooglePlay"})");
    EXPECT_EQ(Write(BindArgs{UniversalSdkType::Apple, "c"}), R"({"bindType":"Apple","credential":"c"})");
}

TEST(UserAuthRecords, GrantTypesListByName) {
    GetUserProfileWhereInput where;
    // An unset list is left out, while a list that is set but empty is written as []. The two are
    // different requests.
    EXPECT_EQ(Write(where), "{}");
    where.GrantTypes.emplace();
    EXPECT_EQ(Write(where), R"({"grantTypes":[]})");
    where.GrantTypes = {UniversalSdkType::Email, UniversalSdkType::GooglePlay};
    EXPECT_EQ(Write(where), R"({"grantTypes":["Email","GooglePlay"]})");
}

TEST(UserAuthRecords, ReadsALoginReply) {
    // Mixes the forms a reply may take: numbers as digits or as text (uid 42, expire
    // "1700000000"), an enum name in another case ("googleplay"), a null profile, a member that
    // the record does not know, and IsNewUser with a capital.
    const LoginReply reply = Read<LoginReply>(R"({
        "session": {"uid": 42, "token": "tok", "expire": "1700000000"},
        "user": {"id": "7", "createdAt": 1600000000, "accountName": "n", "email": "e@x.y", "isEmailValidated": true,
                 "googlePlay": {"openId": "g"}, "apple": null, "bilibili": {"openId": "b", "username": "bu"},
                 "zedazEva": {"zedazEvaUid": "z"}, "appleGameCenter": {"playerId": "p", "teamPlayId": "t"},
                 "somethingNew": {"x": 1}},
        "nativeUser": {"type": "googleplay", "id": "n1", "name": "nn", "extra": "{}"},
        "player": {"id": 9, "status": "active", "betaAccess": true},
        "IsNewUser": true,
        "legacyGateway": {"host": "h", "token": "lt"}
    })");
    // Stops the test before the dereferences below if a part was not read.
    ASSERT_TRUE(reply.Session && reply.User && reply.NativeUser && reply.Player && reply.LegacyGateway);
    EXPECT_EQ(reply.Session->Uid, 42);
    EXPECT_EQ(reply.Session->Token, "tok");
    EXPECT_EQ(reply.Session->Expire, 1700000000);
    EXPECT_EQ(reply.User->Id, 7);
    EXPECT_EQ(reply.User->CreatedAt, 1600000000);
    // The phone is absent from the text, which reads as unset and not as an empty string.
    EXPECT_EQ(reply.User->Phone, std::nullopt);
    EXPECT_TRUE(reply.User->IsEmailValidated);
    EXPECT_EQ(reply.User->GooglePlay->OpenId, "g");
    EXPECT_FALSE(reply.User->Apple);
    EXPECT_EQ(reply.User->Bilibili->Username, "bu");
    EXPECT_EQ(reply.User->ZedazEva->ZedazEvaUid, "z");
    // The JSON name is teamPlayId although the member is TeamPlayerId. AppleGameCenter is held by
    // value, so it needs no check before use.
    EXPECT_EQ(reply.User->AppleGameCenter.TeamPlayerId, "t");
    EXPECT_EQ(reply.NativeUser->Type, UniversalSdkType::GooglePlay);
    EXPECT_EQ(reply.Player->Status, "active");
    EXPECT_TRUE(reply.Player->BetaAccess);
    EXPECT_TRUE(reply.IsNewUser);
    EXPECT_EQ(reply.LegacyGateway->Token, "lt");
}

TEST(UserAuthRecords, ValueMembersRefuseNullAndBadText) {
    // One fault in each text: letters or null where a number belongs, null for a flag, an enum or
    // a player id, an unknown channel name, a fraction for a whole number, and a text in place of
    // a record.
    const char* unreadable[] = {
        R"({"session": {"uid": "abc"}})",
        R"({"session": {"uid": null}})",
        R"({"isNewUser": null})",
        R"({"user": {"appleGameCenter": {"playerId": null}}})",
        R"({"user": {"isEmailValidated": null}})",
        R"({"nativeUser": {"type": "NoSuchChannel"}})",
        R"({"nativeUser": {"type": null}})",
        R"({"player": {"id": 1.5}})",
        R"({"user": "text"})",
    };
    for (const char* json : unreadable) EXPECT_THROW(Read<LoginReply>(json), platform::JsonError) << json;

    // Null for the whole appleGameCenter gives an empty record, although null for the playerId
    // inside it is refused above. An enum may also come as its number, here 16 for GooglePlay.
    const LoginReply empty = Read<LoginReply>(R"({"session": {"uid": "42"}, "user": {"appleGameCenter": null},
                                                 "nativeUser": {"type": 16}, "player": null})");
    EXPECT_EQ(empty.Session->Uid, 42);
    // A missing flag reads as false, while an explicit null throws.
    EXPECT_FALSE(empty.IsNewUser);
    EXPECT_FALSE(empty.User->AppleGameCenter.PlayerId);
    EXPECT_FALSE(empty.User->AppleGameCenter.TeamPlayerId);
    EXPECT_EQ(empty.NativeUser->Type, UniversalSdkType::GooglePlay);
    EXPECT_FALSE(empty.Player);
    EXPECT_FALSE(Read<UserProfile>("{}").AppleGameCenter.PlayerId);
}

TEST(UserAuthRecords, ExactNameWinsOverCaseInsensitiveMatch) {
    // The exact spelling decides even though the other one comes later in the text, so the result
    // does not depend on the order of members.
    EXPECT_FALSE(Read<LoginReply>(R"({"IsNewUser": true, "isNewUser": false})").IsNewUser);
    EXPECT_TRUE(Read<LoginReply>(R"({"ISNEWUSER": true})").IsNewUser);
}

TEST(UserAuthRecords, ValueRecordIsAlwaysWritten) {
    UserProfile profile;
    profile.Id = 5;
    // Long integers are written as text, 5 as "5", and zeros are not left out. The Game Center
    // record appears even when empty because it is a value, while the unset profiles are skipped.
    EXPECT_EQ(Write(profile),
              R"({"id":"5","createdAt":"0","deactivatedAt":"0","isEmailValidated":false,"appleGameCenter":{}})");
    EXPECT_EQ(Write(SessionInfoLite{-3, "t", 9}), R"({"uid":"-3","token":"t","expire":"9"})");
}

TEST(UserAuthRecords, SmallReplies) {
    // Any object will do for a logout reply, with or without members, but an array is refused.
    EXPECT_NO_THROW(Read<LogoutReply>("{}"));
    EXPECT_NO_THROW(Read<LogoutReply>(R"({"anything": [1, 2]})"));
    EXPECT_THROW(Read<LogoutReply>("[]"), platform::JsonError);
    EXPECT_TRUE(Read<InspectResult>(R"({"ok": true})").Ok);
    EXPECT_THROW(Read<InspectResult>(R"({"ok": null})"), platform::JsonError);
    EXPECT_EQ(Read<AppleProfile>(R"({"sub": "s"})").Sub, "s");
    // The account SDK reads the Google native login's answer as it came.
    const auto google = platform::FromJson<GooglePlayLoginArgs>(R"({"Token": "t", "uid": "u", "email": null})");
    // No settings are passed in this call, so the defaults of FromJson must already match both
    // "Token" and "uid".
    EXPECT_EQ(google.Token, "t");
    EXPECT_EQ(google.Uid, "u");
    EXPECT_FALSE(google.Email);
}

}  // namespace
