/*
 * Tests the mail feature and its HTTP client against an emulated mail service. A test calls the
 * feature, waits on the returned task, then checks the reply together with the request the server
 * recorded or the mailbox the emulator holds. Planted faults replace the server's reply on a path
 * to show which bodies are accepted and which become an ApiException. The feature borrows the
 * fixture's HTTP client, so it is built after the base set-up and released before the base
 * tear-down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EmulatorPlayer.h"
#include "fixtures/services/ApiFailure.h"
#include "services/accounts/Features/Mail/Mail.h"
#include "services/types/Errors/ArgumentNullException.h"
#include "task/MainThreadDispatcher.h"

namespace {

using namespace Tandelle::MailService::V1;
using Tandelle::Services::Accounts::Features::Mail;
using Tandelle::Services::Core::Errors::ApiException;
using platform::DateTimeOffset;
using platform::Guid;
using std::chrono::minutes;

std::string Message(const ApiException& e) { return fixtures::ApiMessage(e); }

Guid Id(const std::string& text) { return Guid::Parse(text).value(); }

class MailTest : public fixtures::EmulatorPlayer {
protected:
    void SetUp() override {
        EmulatorPlayer::SetUp();
        feature_ = std::make_unique<Mail>(http_);
    }
    void TearDown() override {
        feature_.reset();
        EmulatorPlayer::TearDown();
    }

    // Reads the most recent request, so the call under test must have completed first; the tests
    // ensure that by calling Get on its task.
    std::string LastBody() const { return server_->Requests().Last().value().body; }

    std::unique_ptr<Mail> feature_;
};

// Fixes the exact JSON of each request. An absent argument drops its member, so no list gives {},
// while an empty list is still written as [].
TEST_F(MailTest, RequestsAreWrittenByTheMemberTables) {
    // Upper case on purpose: the expected body has the id in lower case, so it shows the written
    // form does not follow the input's spelling.
    const Guid upper = Id("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
    // Two details are easy to lose here. The custom arguments keep the order given, zone before
    // act, and a tag of 0 is written out rather than dropped as a default.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { feature_->ReadMailsAsync(MailBoxIdList{}).Get(); }, R"({"mailBoxIds":[]})"},
        {[&] { feature_->ReadMailsAsync(std::nullopt).Get(); }, "{}"},
        {[&] { feature_->GetMailsAsync(std::nullopt).Get(); }, "{}"},
        {[&] { feature_->GetMailsAsync(CustomArgsMap{{"zone", "2"}, {"act", "spring"}}).Get(); },
         R"({"customArgs":{"zone":"2","act":"spring"}})"},
        {[&] { feature_->TagMailsAsync(MailBoxIdList{upper}, MailTag::DeleteNever).Get(); },
         R"({"mailBoxIds":["0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"],"tag":2})"},
        {[&] { feature_->TagMailsAsync(std::nullopt, MailTag::DeleteWhenNotMatchFilterOrExpired).Get(); },
         R"({"tag":0})"},
    };
    for (const auto& [call, body] : cases) {
        call();
        EXPECT_EQ(LastBody(), body);
    }
    // This is the request of the last table row, a TagMails call. Appending a row for another
    // operation would break the path check.
    const auto sent = server_->Requests().Last().value();
    EXPECT_EQ(sent.path, "/Mail/TagMails");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json");
    EXPECT_EQ(sent.Header("Accept"), "application/json");
    EXPECT_EQ(sent.Header("Accept-Encoding"), "gzip");
    EXPECT_EQ(sent.Header("Authorization"), "Bearer " + token_);

    // The client itself writes a request that is none as the JSON null.
    MailClient client(server_->BaseUrl(), http_);
    // Through the feature, a missing list produced {} above. Called directly with no request, the
    // client sends null, which the server refuses with 400.
    EXPECT_EQ(fixtures::ApiFailure(client.ReadMailsAsync(std::nullopt)).StatusCode(), 400);
    EXPECT_EQ(LastBody(), "null");
}

// Takes two mails through their whole life. The gift has an attachment and an expiry, the notice
// has neither, and the partial results below depend on that difference.
TEST_F(MailTest, ReadAcceptTagAndDeleteChangeTheBox) {
    emulator::MailSeed gift;
    gift.title = "Spring gift";
    gift.content = "Thanks for playing";
    gift.sender = "GM";
    gift.sendTime = Now - 3600;
    gift.expiresAt = Now + 86400;
    // The count does not fit in 32 bits, so it would come back changed if any step between the
    // emulator and the parsed reply were narrower.
    gift.attachments = {{"gem", 5000000000, {{"quality", "gold"}}, "{\"bind\":true}", "1.2.0"}};
    gift.code = {"A1"};
    const std::string giftId = mail_->Send(uid_, gift);
    emulator::MailSeed notice;
    notice.title = "Maintenance";
    notice.sendTime = Now;
    // An offset other than the default, in minutes, to show that the reply keeps the sender's
    // offset and not just the instant.
    notice.offsetMinutes = -300;
    const std::string noticeId = mail_->Send(uid_, notice);

    const GetMailsResponse box = feature_->GetMailsAsync(CustomArgsMap{{"zone", "2"}}).Get();
    ASSERT_TRUE(box.Mails);
    ASSERT_EQ(box.Mails->size(), 2u);
    const ApiMailResponse& first = (*box.Mails)[0];
    ASSERT_TRUE(first.MailBox);
    EXPECT_EQ(first.MailBox->MailBoxId, Id(giftId));
    EXPECT_EQ(first.MailBox->Title, "Spring gift");
    EXPECT_EQ(first.MailBox->Sender, "GM");
    // EqualsExact compares the offset as well as the instant. The gift set no offset, so the
    // expected 480 minutes are the emulator's default.
    EXPECT_TRUE(first.MailBox->SendTime.EqualsExact(DateTimeOffset::FromUnixTimeSeconds(Now - 3600, minutes(480))));
    ASSERT_TRUE(first.MailBox->ExpiredAt);
    EXPECT_EQ(first.MailBox->ExpiredAt->ToUnixTimeSeconds(), Now + 86400);
    ASSERT_TRUE(first.MailBox->Attachments && first.MailBox->Attachments->size() == 1);
    const Attachment& gem = first.MailBox->Attachments->front();
    EXPECT_EQ(gem.Id, "gem");
    EXPECT_EQ(gem.Count, 5000000000);
    ASSERT_TRUE(gem.Properties && gem.Properties->size() == 1);
    EXPECT_EQ(gem.Properties->front().Value, "gold");
    EXPECT_EQ(gem.Extra, "{\"bind\":true}");
    EXPECT_EQ(gem.MinVersion, "1.2.0");
    EXPECT_EQ(first.MailBox->Code, (std::vector<std::string>{"A1"}));
    EXPECT_FALSE(first.IsRead);
    EXPECT_FALSE(first.IsAccepted);
    const ApiMailResponse& second = (*box.Mails)[1];
    EXPECT_EQ(second.MailBox->SendTime.Offset(), minutes(-300));
    EXPECT_FALSE(second.MailBox->ExpiredAt);

    EXPECT_EQ(feature_->ReadMailsAsync(MailBoxIdList{Id(noticeId)}).Get().ErrCode, MailErrCode::Ok);
    // The gift is accepted and the notice has nothing to accept, so the answer is PartialOk and
    // lists only the notice.
    const AcceptAttachmentsResponse accepted = feature_->AcceptAttachmentsAsync(MailBoxIdList{Id(giftId), Id(noticeId)}).Get();
    EXPECT_EQ(accepted.ErrCode, MailErrCode::PartialOk);
    EXPECT_EQ(accepted.FailedMailBoxIds, MailBoxIdList{Id(noticeId)});
    // The gift was already accepted. With no id succeeding, the code is Failed rather than
    // PartialOk.
    EXPECT_EQ(feature_->AcceptAttachmentsAsync(MailBoxIdList{Id(giftId)}).Get().ErrCode, MailErrCode::Failed);
    EXPECT_EQ(feature_->TagMailsAsync(MailBoxIdList{Id(noticeId)}, MailTag::DeleteNever).Get().ErrCode, MailErrCode::Ok);
    EXPECT_EQ(mail_->Find(uid_, noticeId)->tag, emulator::mailtag::DeleteNever);

    const GetMailsResponse after = feature_->GetMailsAsync(std::nullopt).Get();
    // Only the notice was passed to ReadMails, so the gift's read flag comes from accepting its
    // attachment.
    EXPECT_TRUE((*after.Mails)[0].IsRead && (*after.Mails)[0].IsAccepted);
    EXPECT_TRUE((*after.Mails)[1].IsRead);
    EXPECT_EQ((*after.Mails)[1].Tag, MailTag::DeleteNever);
    EXPECT_EQ(feature_->UnTagMailsAsync(MailBoxIdList{Id(noticeId)}).Get().ErrCode, MailErrCode::Ok);
    // Removing a tag returns the mail to DeleteWhenNotMatchFilterOrExpired; there is no separate
    // untagged value.
    EXPECT_EQ(mail_->Find(uid_, noticeId)->tag, emulator::mailtag::DeleteWhenNotMatchFilterOrExpired);

    const Guid unknown = Guid::NewGuid();
    // Deletion follows the same rule as accepting: one known and one unknown id give PartialOk
    // with the unknown id listed, and the unknown id alone gives Failed.
    const DeleteMailsResponse deleted = feature_->DeleteMailsAsync(MailBoxIdList{Id(giftId), unknown}).Get();
    EXPECT_EQ(deleted.ErrCode, MailErrCode::PartialOk);
    EXPECT_EQ(deleted.FailedMailBoxIds, MailBoxIdList{unknown});
    EXPECT_EQ(feature_->DeleteMailsAsync(MailBoxIdList{unknown}).Get().ErrCode, MailErrCode::Failed);
    ASSERT_EQ(mail_->Box(uid_).size(), 1u);
    EXPECT_EQ(mail_->Box(uid_)[0].mailBoxId, noticeId);
}

TEST_F(MailTest, BaseUrlTrailingSlashesAndRelativePaths) {
    // However many slashes end the base URL, the request path must start with a single one.
    MailClient slashes(server_->BaseUrl() + "///", http_);
    slashes.GetMailsAsync(GetMailsRequest{}).Get();
    EXPECT_EQ(server_->Requests().Last()->path, "/Mail/GetMails");

    MailClient relative(std::nullopt, http_);  // resolved against the HTTP client's base address
    relative.DeleteMailsAsync(DeleteMailsRequest{}).Get();
    EXPECT_EQ(server_->Requests().Last()->path, "/Mail/DeleteMails");
    // Two calls, two requests: neither form of address causes an extra round trip.
    EXPECT_EQ(server_->Requests().Count(), 2u);

    EXPECT_THROW(Mail(nullptr), Tandelle::Services::Core::Errors::ArgumentNullException);
    // A client that exists but was never configured is refused with a different exception type
    // from a null one.
    EXPECT_THROW(Mail(std::make_shared<platform::HttpClient>()), std::invalid_argument);
}

TEST_F(MailTest, OfflineSendsNothing) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    // The check happens before sending, so the failure has no HTTP reply behind it: the status is
    // -100 and the response is absent rather than empty. Error 30 is the code that the login
    // mapping turns into NetworkUnavailable.
    const ApiException offline = fixtures::ApiFailure(feature_->ReadMailsAsync(MailBoxIdList{Guid::NewGuid()}));
    EXPECT_EQ(Message(offline), "Network Unreachable");
    EXPECT_EQ(offline.StatusCode(), -100);
    EXPECT_EQ(offline.Result().Error, 30);
    EXPECT_EQ(offline.Response(), std::nullopt);
    EXPECT_EQ(server_->Requests().Count(), 0u);
}

TEST_F(MailTest, RepliesThatAreFailures) {
    // An absent response and an empty one are different outcomes, hence the optional: a 204 gives
    // none, while a 500 with an empty body gives "".
    struct Case {
        std::string path;
        emulator::Fault fault;
        std::string message;
        int status;
        std::optional<std::string> response;
        int error;
    };
    // The full message is this prefix, the qualified type name and a full stop, so renaming a
    // reply type changes the expected text.
    const std::string unread = "Could not deserialize the response body stream as ";
    const std::string nullReply = "Response was null which was not expected.";
    emulator::Fault limited = emulator::Fault::Answer(429, "slow down");
    limited.retryAfter = {"7"};
    // A 200, 400 or 401 body is parsed, so null or empty text fails as a null reply and a wrong
    // member type as unreadable. A 500 is not parsed and keeps its raw text. For example, a 400
    // with error 7 reports 7, but with error "x" it falls back to 100. A time without an offset
    // also counts as unreadable.
    const std::vector<Case> cases = {
        {"/Mail/ReadMails", emulator::Fault::Answer(200, "null"), nullReply, 200, "", 100},
        {"/Mail/ReadMails", emulator::Fault::Answer(200, ""), nullReply, 200, "", 100},
        {"/Mail/ReadMails", emulator::Fault::Answer(200, R"({"errCode":null})"),
         unread + "Tandelle.MailService.V1.ReadMailsResponse.", 200, "", 100},
        {"/Mail/GetMails", emulator::Fault::Answer(200, R"({"mails":[{"mailBox":{"attachments":[{"count":null}]}}]})"),
         unread + "Tandelle.MailService.V1.GetMailsResponse.", 200, "", 100},
        {"/Mail/GetMails", emulator::Fault::Answer(200, R"({"mails":[{"mailBox":{"sendTime":"2024-05-01T08:00:00"}}]})"),
         unread + "Tandelle.MailService.V1.GetMailsResponse.", 200, "", 100},
        {"/Mail/ReadMails", emulator::Fault::Answer(400, R"({"error":7,"msg":"bad ids"})"), "Bad Request", 400, "", 7},
        {"/Mail/ReadMails", emulator::Fault::Answer(401, ""), nullReply, 401, "", 100},
        {"/Mail/ReadMails", emulator::Fault::Answer(400, R"({"error":"x"})"),
         unread + "Tandelle.Services.Core.Errors.ErrorResponse.", 400, "", 100},
        {"/Mail/ReadMails", emulator::Fault::Answer(500, "boom"), "Server Error", 500, "boom", 100},
        {"/Mail/ReadMails", emulator::Fault::Answer(500, ""), "Server Error", 500, "", 100},
        {"/Mail/ReadMails", emulator::Fault::Answer(204), "The HTTP status code of the response was not expected (204).",
         204, std::nullopt, 100},
        {"/Mail/ReadMails", limited, "The HTTP status code of the response was not expected (429).", 429, "slow down", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.fault.status) + " " + c.fault.body);
        server_->Faults().Set(c.path, c.fault);
        // The call has to match the path the fault was planted on. A row for a third path would
        // need its own branch here, or its fault would not be hit.
        const ApiException e = c.path == "/Mail/GetMails"
                                   ? fixtures::ApiFailure(feature_->GetMailsAsync(std::nullopt))
                                   : fixtures::ApiFailure(feature_->ReadMailsAsync(MailBoxIdList{}));
        EXPECT_EQ(Message(e), c.message);
        EXPECT_EQ(e.StatusCode(), c.status);
        EXPECT_EQ(e.Response(), c.response);
        EXPECT_EQ(e.Result().Error, c.error);
        server_->Faults().ClearAll();
    }
    // Planted again because the loop clears all faults after each row. Here the Retry-After header
    // is expected to surface in the error details.
    server_->Faults().Set("/Mail/ReadMails", limited);
    const ApiException e = fixtures::ApiFailure(feature_->ReadMailsAsync(MailBoxIdList{}));
    ASSERT_TRUE(e.Result().Errordetails);
    EXPECT_EQ(e.Result().Errordetails->at("Retry-After"), "7");
}

TEST_F(MailTest, GzipRepliesAndMissingMembersRead) {
    // The body has members the reply types do not know (new, badge, page) and lacks several they
    // do. Both must be tolerated, and the reply is compressed as well.
    emulator::Fault zipped = emulator::Fault::Answer(
        200, R"({"mails":[{"mailBox":{"mailBoxId":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9","expiredAt":null,)"
             R"("attachments":[{"id":"gem"}],"new":{"x":1}},"isRead":true,"badge":3}],"page":1})");
    zipped.gzipReply = true;
    server_->Faults().Set("/Mail/GetMails", zipped);
    const GetMailsResponse box = feature_->GetMailsAsync(std::nullopt).Get();
    ASSERT_TRUE(box.Mails && box.Mails->size() == 1);
    const ApiMailResponse& mail = box.Mails->front();
    EXPECT_TRUE(mail.IsRead);
    // A missing time reads as the default value, while the expiry, null in the body, and the
    // missing title read as absent.
    EXPECT_EQ(mail.MailBox->SendTime, DateTimeOffset());
    EXPECT_FALSE(mail.MailBox->ExpiredAt);
    EXPECT_FALSE(mail.MailBox->Title);
    // A missing count reads as 0, although an explicit null count makes the whole reply unreadable
    // in the failure table.
    EXPECT_EQ(mail.MailBox->Attachments->front().Count, 0);

    server_->Faults().Set("/Mail/ReadMails", emulator::Fault::Answer(200, R"({"failedMailBoxIds":null})"));
    const ReadMailsResponse read = feature_->ReadMailsAsync(MailBoxIdList{}).Get();
    // The code is missing from this body and defaults to Ok, so an error code of null and none at
    // all are treated differently.
    EXPECT_EQ(read.ErrCode, MailErrCode::Ok);
    EXPECT_FALSE(read.FailedMailBoxIds);
}

TEST_F(MailTest, CompletesOnTheMainThreadWhenCalledThere) {
    auto& dispatcher = platform::MainThreadDispatcher::Instance();
    // Registers the test's own thread as the main one, which is what makes completions queue for
    // the dispatcher.
    dispatcher.SetMainThread();
    // Resets the main thread from a destructor so that it also happens when the test leaves early.
    // A default thread id stands for no thread.
    struct Restore {
        ~Restore() { platform::MainThreadDispatcher::Instance().SetMainThread(std::thread::id()); }
    } restore;

    std::thread::id completedOn;
    // The continuation runs inline on whichever thread completes the task, so it captures the
    // thread in question. The loop alternates short waits with draining, because a plain blocking
    // wait on this thread would keep the queued completion from running.
    const auto task = feature_->GetMailsAsync(std::nullopt).ThenInline([&](platform::Task<GetMailsResponse> done) {
        completedOn = std::this_thread::get_id();
        return done.Result();
    });
    while (!task.Wait(std::chrono::milliseconds(5))) dispatcher.Drain();
    EXPECT_TRUE(task.Get().Mails);
    EXPECT_EQ(completedOn, std::this_thread::get_id());
}

}  // namespace
