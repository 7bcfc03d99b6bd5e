/*
 * Runs PayClient against an emulator started for each test, and checks both the requests that
 * reach the emulator and what the client makes of the replies. The fixture creates an account, a
 * session token and one SKU, so a call without a planted fault is answered by the emulator's own
 * payment logic. Tests that need a particular reply plant it for a path before calling. Failed
 * calls are turned into an ApiException and compared by message, status, response text and error
 * code. The last test needs no server and checks only how an order is written to JSON and read
 * back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Emulator.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "fixtures/services/ApiFailure.h"
#include "json/Json.h"
#include "services/accounts/Features/Payments/PayClient.h"

namespace {

using namespace Tandelle::Payment::V1;
using Tandelle::Services::Core::Errors::ApiException;

// The emulator's clock is pinned to this second, so the creation time of an order made during a
// test can be compared exactly.
constexpr int64_t kNow = 1714550400;  // 2024-05-01T08:00:00Z
// Lower case on purpose: ids are entered in upper case elsewhere in these tests and must come back
// in this form.
constexpr const char* kSkuId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// A complete, readable order. The reply tests cut or swap exact pieces of this text, so a change
// in spacing, field order or values here must be matched in their Replace calls.
constexpr const char* kOrder =
    R"({"id":"42","created_at":"2024-05-01T08:00:00+08:00","sku_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
    R"("sku_type":1,"player_id":"900100001","currency":"USD","charged":600,"status":2})";

// Swaps the first occurrence only. `from` must occur in the text: otherwise find returns npos and
// std::string::replace throws std::out_of_range, which stops a test whose sample text has drifted
// from its edits.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Keeps the part of what() before the status section, so tests can compare the bare message.
// Without that section find returns npos and substr returns the whole text.
std::string Message(const ApiException& e) {
    const std::string what = e.what();
    return what.substr(0, what.find("\n\nStatus: "));
}

// Each test gets its own emulator, account, session and client, so planted faults, recorded
// requests and orders do not carry over between tests. The tests talk to the emulator directly for
// what the client cannot do, such as marking an order paid.
class PayClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulator::EmulatorOptions options;
        options.passwordIterations = 1000;
        options.clock = [] { return kNow; };
        server_ = std::make_unique<emulator::Emulator>(options);
        server_->Start();
        const auto account = server_->Accounts().CreatePasswordAccount("buyer@x.io", "", "secret1");
        playerId_ = account->playerId;
        token_ = server_->Accounts().CreateSession(account->id, "Email", "").token;
        http_ = std::make_shared<platform::HttpClient>();
        // The token sits on the shared HttpClient rather than on PayClient, so a PayClient built
        // on another HttpClient is anonymous. FailedStatusesCarryTheirBodies relies on that.
        http_->DefaultRequestHeaders().Add("Authorization", "Bearer " + token_);
        // The surplus slashes are there for the path check in RequestsTravelAsTheRecordTablesSay,
        // which expects "/v1/Pay/..." with nothing in front.
        pay_ = std::make_unique<PayClient>(server_->BaseUrl() + "//", http_);

        emulator::SkuInfo gems;
        // Upper case here against the lower-case kSkuId in the expectations, so the catalogue test
        // also covers the id's change of case on its way through.
        gems.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
        gems.name = "60 gems";
        gems.desc = "a handful";
        gems.price = 600;
        gems.locPrice = "$6.00";
        gems.itemConfig = R"({"productId":"gems_60","propId":"7"})";
        server_->Payments().AddSku(gems);
    }
    // The client and its HttpClient go before the server they talk to is stopped. The reset undoes
    // the reachability that the offline test sets through a static call, which would otherwise
    // outlast the fixture.
    void TearDown() override {
        pay_.reset();
        http_.reset();
        server_->Stop();
        engine::Application::ResetForTests();
    }

    template <class T>
    static ApiException Failure(const platform::Task<T>& task) { return fixtures::ApiFailure(task); }
    // Plants a fixed reply for one path. It has to be called before the request it is meant for;
    // other paths keep their normal answers.
    void Answer(const std::string& path, int status, std::string body) {
        server_->Faults().Set(path, emulator::Fault::Answer(status, std::move(body)));
    }
    // Leaving out `extra` and passing "" are different requests: Claim(42) is sent as
    // {"order_id":"42"}, while Claim(42, "") also carries "claim_extra":"".
    static ClaimRequest Claim(int64_t id, std::optional<std::string> extra = std::nullopt) {
        ClaimRequest r;
        r.Order_id = id;
        r.Claim_extra = std::move(extra);
        return r;
    }

    // Declared first, so it is constructed before the server and the client and destroyed after
    // them. The delivery test expects it to be still empty at its end.
    engine::LogCapture log_;
    std::unique_ptr<emulator::Emulator> server_;
    std::shared_ptr<platform::HttpClient> http_;
    std::unique_ptr<PayClient> pay_;
    int64_t playerId_ = 0;
    std::string token_;
};

// Sends one request per row and compares what the emulator recorded. The rows pin down that 64-bit
// ids travel as digit strings, negative ones included, that an unset quantity is still written as
// 0, and that an unset optional text is left out.
TEST_F(PayClientTest, RequestsTravelAsTheRecordTablesSay) {
    PurchaseRequest plain;
    plain.Sku_id = *platform::Guid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    PurchaseRequest withExtra = plain;
    withExtra.Extra = R"({"ParamPay":""})";
    QueryOrderRequest negative;
    negative.Order_id = -5;

    struct Case {
        const char* path;
        // Runs only when the loop reaches the row. The lambdas capture the request objects above
        // by reference, so those must outlive the table.
        std::function<void()> send;
        std::string body;
        std::string contentType;
    };
    const std::string json = "application/json";
    // The two calls that take no request object send an empty body and a content type with a
    // charset. The calls with a request object send at least "{}" and a plain content type, so the
    // expected type is given per row.
    const std::vector<Case> cases{
        {"/v1/Pay/Claim", [&] { pay_->ClaimAsync(Claim(42)).Wait(); }, R"({"order_id":"42"})", json},
        {"/v1/Pay/Claim", [&] { pay_->ClaimAsync(Claim(42, "")).Wait(); }, R"({"order_id":"42","claim_extra":""})", json},
        {"/v1/Pay/QueryOrder", [&] { pay_->QueryOrderAsync(negative).Wait(); }, R"({"order_id":"-5"})", json},
        {"/v1/Pay/Purchase", [&] { pay_->PurchaseAsync(plain).Wait(); },
         R"({"sku_id":"0f8fad5b-d9cb-469f-a165-70867728950e","qty":0})", json},
        {"/v1/Pay/Purchase", [&] { pay_->PurchaseAsync(withExtra).Wait(); },
         R"({"sku_id":"0f8fad5b-d9cb-469f-a165-70867728950e","qty":0,"extra":"{\"ParamPay\":\"\"}"})", json},
        {"/v1/Pay/ListSKU", [&] { pay_->ListSKUAsync({}).Wait(); }, "{}", json},
        {"/v1/Pay/ListOrder", [&] { pay_->ListOrderAsync({}).Wait(); }, "{}", json},
        {"/v1/Pay/ListUnshippedOrders", [&] { pay_->ListUnshippedOrdersAsync().Wait(); }, "",
         "application/json; charset=utf-8"},
        {"/v1/Pay/ClaimUnshippedOrders", [&] { pay_->ClaimUnshippedOrdersAsync().Wait(); }, "",
         "application/json; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        c.send();
        // send() has waited for its task, so the last recorded request is the one from this row.
        const auto sent = server_->Requests().Last();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->method, "POST");
        EXPECT_EQ(sent->path, c.path);  // the base URL's trailing slashes are dropped
        EXPECT_EQ(sent->body, c.body);
        EXPECT_EQ(sent->Header("Content-Type"), c.contentType);
        EXPECT_EQ(sent->Header("Accept"), "application/json");
        EXPECT_EQ(sent->Header("Accept-Encoding"), "gzip");
        EXPECT_EQ(sent->Header("Authorization"), "Bearer " + token_);
    }
}

// Feeds variants of kOrder through a claim. An id may be a string or a number; a missing sku_type
// falls back to OneTime, but an explicit null there fails the reply. A missing status, a null
// currency or an id that is not all digits fails it too. The id -9007199254740993 is one beyond
// 2^53 in size, so reading it through a double would change its last digit.
TEST_F(PayClientTest, ClaimRepliesReadByTheOrderTable) {
    struct Case {
        std::string body;
        bool readable;
        std::optional<int64_t> id;  // none: no order
        SKUType skuType = SKUType::Consumable;
    };
    const std::string order = kOrder;
    const std::vector<Case> cases{
        {R"({"order":)" + order + "}", true, 42},
        {R"({"order":)" + Replace(order, R"("id":"42")", R"("id":42)") + "}", true, 42},
        {R"({"order":)" + Replace(order, R"("id":"42")", R"("id":"-9007199254740993")") + "}", true,
         -9007199254740993},
        {R"({"order":)" + Replace(order, R"("sku_type":1,)", "") + "}", true, 42, SKUType::OneTime},
        {"{}", true, std::nullopt},
        {R"({"order":null})", true, std::nullopt},
        {R"({"order":)" + Replace(order, R"("id":"42")", R"("id":"x42")") + "}", false, {}},
        {R"({"order":)" + Replace(order, R"(,"status":2)", "") + "}", false, {}},
        {R"({"order":)" + Replace(order, R"("sku_type":1)", R"("sku_type":null)") + "}", false, {}},
        {R"({"order":)" + Replace(order, R"("currency":"USD")", R"("currency":null)") + "}", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Answer("/v1/Pay/Claim", 200, c.body);
        auto task = pay_->ClaimAsync(Claim(42));
        if (!c.readable) {
            const ApiException e = Failure(task);
            EXPECT_EQ(Message(e), "Could not deserialize the response body stream as Tandelle.Payment.V1.ClaimReply.");
            // The HTTP exchange itself succeeded, so the exception keeps status 200. The parse
            // error is attached as the inner exception and the response text stays empty.
            EXPECT_EQ(e.StatusCode(), 200);
            EXPECT_EQ(e.Response(), "");
            EXPECT_TRUE(e.InnerException());
            continue;
        }
        const ClaimReply reply = task.Get();
        // Compared before the order is touched: "{}" and a null order are successful replies whose
        // Order is empty, and the checks below would dereference it.
        ASSERT_EQ(reply.Order.has_value(), c.id.has_value());
        if (!c.id) continue;
        EXPECT_EQ(reply.Order->Id, *c.id);
        EXPECT_EQ(reply.Order->Sku_type, c.skuType);
        EXPECT_EQ(reply.Order->Status, OrderStatus::Paid);
        // The expected value is built with the +08:00 offset from the text instead of being
        // converted to 00:00 UTC.
        EXPECT_TRUE(reply.Order->Created_at.EqualsExact(
            platform::DateTimeOffset::FromClock(2024, 5, 1, 8, 0, 0, std::chrono::hours(8))));
        EXPECT_EQ(reply.Order->Sku_id.ToString(), kSkuId);
        EXPECT_FALSE(reply.Order->Extra);
    }

    // Purchase and query replies without an order are no failure either.
    Answer("/v1/Pay/Purchase", 200, "{}");
    EXPECT_FALSE(pay_->PurchaseAsync({}).Get().Order);
    Answer("/v1/Pay/QueryOrder", 200, R"({"order":null})");
    EXPECT_FALSE(pay_->QueryOrderAsync({}).Get().Order);
}

// Unlike an order, the list in a reply is required. The first half reads the emulator's own
// catalogue; the second answers with valid JSON whose only key is not "skus", and the call must
// fail instead of returning an empty list.
TEST_F(PayClientTest, CatalogueRepliesNeedTheirList) {
    const ListSKUReply listed = pay_->ListSKUAsync({}).Get();
    ASSERT_EQ(listed.Skus.size(), 1u);
    EXPECT_EQ(listed.Skus[0].Id.ToString(), kSkuId);
    EXPECT_EQ(listed.Skus[0].Loc_price, "$6.00");
    EXPECT_EQ(static_cast<int>(listed.Skus[0].Pay_type), 0);  // the emulator names no channel

    Answer("/v1/Pay/ListSKU", 200, R"({"items":[]})");
    const ApiException e = Failure(pay_->ListSKUAsync({}));
    EXPECT_EQ(Message(e), "Could not deserialize the response body stream as Tandelle.Payment.V1.ListSKUReply.");
    EXPECT_EQ(e.StatusCode(), 200);
}

// A null element must fail the whole reply rather than be skipped or become a blank record. The
// inner message has to name the element's type and its zero-based path, which tells a bad element
// from a bad list.
TEST_F(PayClientTest, ANullListElementFailsTheReplyNamingTheRecord) {
    Answer("/v1/Pay/ListSKU", 200, R"({"skus":[null]})");
    const ApiException skus = Failure(pay_->ListSKUAsync({}));
    EXPECT_EQ(Message(skus), "Could not deserialize the response body stream as Tandelle.Payment.V1.ListSKUReply.");
    EXPECT_NE(fixtures::ApiInnerMessage(skus).find("to type 'Tandelle::Payment::V1::SKU'. Path 'skus[0]'"), std::string::npos)
        << fixtures::ApiInnerMessage(skus);

    Answer("/v1/Pay/ListOrder", 200, R"({"orders":[null]})");
    const ApiException orders = Failure(pay_->ListOrderAsync({}));
    EXPECT_EQ(Message(orders), "Could not deserialize the response body stream as Tandelle.Payment.V1.ListOrderReply.");
    EXPECT_NE(fixtures::ApiInnerMessage(orders).find("to type 'Tandelle::Payment::V1::Order'. Path 'orders[0]'"),
              std::string::npos)
        << fixtures::ApiInnerMessage(orders);
}

// Only the claim looks at the reachability flag before sending. The request count is checked
// straight after it, because the catalogue call that follows does reach the server in spite of the
// flag. A connection dropped in transit ends with the same message and status as the refused
// claim.
TEST_F(PayClientTest, OfflineClaimSendsNothingWhileTheOthersStillSend) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);

    const ApiException claim = Failure(pay_->ClaimAsync(Claim(42)));
    EXPECT_EQ(Message(claim), "Network Unreachable");
    EXPECT_EQ(claim.StatusCode(), -100);
    EXPECT_EQ(claim.Result().Error, 30);
    EXPECT_EQ(server_->Requests().Count(), 0u);

    EXPECT_EQ(pay_->ListSKUAsync({}).Get().Skus.size(), 1u);  // the reply that arrives is used
    EXPECT_EQ(server_->Requests().CountForPath("/v1/Pay/ListSKU"), 1u);

    server_->Faults().Set("/v1/Pay/ListOrder", emulator::Fault::Dropped());
    const ApiException dropped = Failure(pay_->ListOrderAsync({}));
    EXPECT_EQ(Message(dropped), "Network Unreachable");
    EXPECT_EQ(dropped.StatusCode(), -100);
}

TEST_F(PayClientTest, FailedStatusesCarryTheirBodies) {
    struct Case {
        int status;
        std::string body;
        std::string message;
        // Three outcomes are told apart: "" where the body was read as JSON or as null, the raw
        // text for other statuses with a body, and no value for those statuses when the body is
        // empty.
        std::optional<std::string> response;
        int error;
    };
    // The error code comes from the body when a 400 or 401 carries one, for example 20002 in the
    // first row. The other rows expect 100, except 429, which has its own code. With status 200 an
    // empty body and the text "null" both fail, whereas "{}" is an acceptable claim reply.
    const std::vector<Case> cases{
        {400, R"({"error":20002,"msg":"not claimable"})", "Bad Request", "", 20002},
        {401, R"({"error":20004})", "Unauthorized", "", 20004},
        {400, "null", "Response was null which was not expected.", "", 100},
        {200, "null", "Response was null which was not expected.", "", 100},
        {200, "", "Response was null which was not expected.", "", 100},
        {500, "boom", "Server Error", "boom", 100},
        {404, "gone", "The HTTP status code of the response was not expected (404).", "gone", 100},
        {204, "", "The HTTP status code of the response was not expected (204).", std::nullopt, 100},
        {429, "", "The HTTP status code of the response was not expected (429).", std::nullopt, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        emulator::Fault fault = emulator::Fault::Answer(c.status, c.body);
        // Every row sends the header, but its value is looked up only for 429, where it must turn
        // up in the error details.
        fault.retryAfter = {"7"};
        server_->Faults().Set("/v1/Pay/Claim", fault);
        const ApiException e = Failure(pay_->ClaimAsync(Claim(42)));
        EXPECT_EQ(Message(e), c.message);
        EXPECT_EQ(e.StatusCode(), c.status);
        EXPECT_EQ(e.Response(), c.response);
        EXPECT_EQ(e.Result().Error, c.error);
        if (c.status == 429) {
            EXPECT_EQ(e.Result().Errordetails->at("Retry-After"), "7");
        }
    }

    // Without a session the order routes refuse as the service does.
    auto anonymous = std::make_shared<platform::HttpClient>();
    // No fault is planted on the ListOrder path, so this refusal comes from the emulator's own
    // session check.
    PayClient stranger(server_->BaseUrl(), anonymous);
    const ApiException refused = Failure(stranger.ListOrderAsync({}));
    EXPECT_EQ(Message(refused), "Unauthorized");
    EXPECT_EQ(refused.Result().Error, static_cast<int>(PaymentErrorCodes::PurchaseNeedLogin));
}

// Follows one order from New through paid to Claimed, using the client for the player's steps and
// the emulator for the payment. The order of the steps matters, since the counts at the end add up
// all claims made on the way.
TEST_F(PayClientTest, AnOrderIsMadePaidAndDeliveredOnce) {
    // The lambda is called on the spot to build a fault that only compresses the reply. The SKU
    // used by the rest of the test therefore comes from a gzip body.
    server_->Faults().Set("/v1/Pay/ListSKU", [] {
        emulator::Fault gzip;
        gzip.gzipReply = true;
        return gzip;
    }());
    const SKU sku = pay_->ListSKUAsync({}).Get().Skus.at(0);

    PurchaseRequest buy;
    buy.Sku_id = sku.Id;
    buy.Qty = 2;
    buy.Extra = "channel-text";
    const Order made = pay_->PurchaseAsync(buy).Get().Order.value();
    EXPECT_EQ(made.Status, OrderStatus::New);
    // Two items at 600 each.
    EXPECT_EQ(made.Charged, 1200);
    EXPECT_EQ(made.Player_id, playerId_);
    EXPECT_EQ(made.Sku_name, "60 gems");
    EXPECT_EQ(made.Payload, sku.Item_config);
    EXPECT_EQ(made.Extra, "channel-text");
    EXPECT_EQ(made.Created_at, platform::DateTimeOffset::FromUnixTimeSeconds(kNow));
    EXPECT_GT(made.Id, int64_t{1} << 53);  // survives only as a digit string

    // Claiming an unpaid order is no error: it comes back unchanged, and the paid claim below
    // still works. It does count as a claim request.
    EXPECT_EQ(pay_->ClaimAsync(Claim(made.Id)).Get().Order->Status, OrderStatus::New);  // not paid yet
    ASSERT_TRUE(server_->Payments().MarkPaid(made.Id, "store-7781"));
    const ListOrderReply unshipped = pay_->ListUnshippedOrdersAsync().Get();
    ASSERT_EQ(unshipped.Orders.size(), 1u);
    EXPECT_EQ(unshipped.Orders[0].Id, made.Id);

    const Order claimed = pay_->ClaimAsync(Claim(made.Id, "")).Get().Order.value();
    EXPECT_EQ(claimed.Status, OrderStatus::Claimed);
    EXPECT_EQ(claimed.Third_party_order_id, "store-7781");

    // A second claim is refused, and the refusal carries the store order id in its details, so
    // that id can be read from the error alone.
    const ApiException again = Failure(pay_->ClaimAsync(Claim(made.Id)));
    EXPECT_EQ(Message(again), "Bad Request");
    EXPECT_EQ(again.Result().Error, static_cast<int>(PaymentErrorCodes::OrderAlreadyClaimed));
    EXPECT_EQ(again.Result().Errordetails->at("Third_party_order_id"), "store-7781");
    EXPECT_TRUE(pay_->ClaimUnshippedOrdersAsync().Get().Orders.empty());

    QueryOrderRequest query;
    query.Order_id = made.Id;
    EXPECT_EQ(pay_->QueryOrderAsync(query).Get().Order->Status, OrderStatus::Claimed);
    EXPECT_EQ(pay_->ListOrderAsync({}).Get().Orders.size(), 1u);
    // The early claim, the successful one and the refused one. ClaimUnshippedOrdersAsync uses
    // another route and adds nothing here.
    EXPECT_EQ(server_->Payments().ClaimRequests(made.Id), 3);
    EXPECT_EQ(server_->Payments().Deliveries(made.Id), 1);

    // The client logs nothing, so no order id, store order id or token can leak through it.
    EXPECT_EQ(log_.Size(), 0u);
}

// The expected text fixes the field order. Zero values such as sku_type and charged are written
// even though they were never set, while unset optional fields such as the payload are left out.
// The id is 2^53 + 1, which a JSON number read as a double would lose, so both ids are written as
// strings.
TEST(PayRecords, AnOrderIsWrittenInTableOrderAndReadsBackTheSame) {
    Order o;
    o.Id = 9007199254740993;
    o.Created_at = platform::DateTimeOffset::FromClock(2024, 5, 1, 8, 0, 0, std::chrono::hours(8));
    o.Sku_id = *platform::Guid::Parse(kSkuId);
    o.Player_id = -7;
    o.Currency = "USD";
    o.Status = OrderStatus::Claimed;
    o.Third_party_order_id = "store-1";
    const std::string text = platform::ToJson(o, {.indent = -1});
    EXPECT_EQ(text, R"({"id":"9007199254740993","created_at":"2024-05-01T08:00:00+08:00",)"
                    R"("sku_id":"0f8fad5b-d9cb-469f-a165-70867728950e","sku_type":0,"player_id":"-7",)"
                    R"("currency":"USD","charged":0,"status":3,"third_party_order_id":"store-1"})");
    const Order back = platform::FromJson<Order>(text);
    EXPECT_EQ(back.Id, o.Id);
    EXPECT_TRUE(back.Created_at.EqualsExact(o.Created_at));
    EXPECT_EQ(back.Player_id, -7);
    EXPECT_EQ(back.Third_party_order_id, "store-1");
    // A field left out of the text comes back as absent, not as an empty string.
    EXPECT_FALSE(back.Payload);

    // A date-time is text; anything else, or text that is no date, is refused.
    for (const char* created : {"1714550400", R"("yesterday")"})
        EXPECT_THROW(platform::FromJson<Order>(Replace(text, R"("2024-05-01T08:00:00+08:00")", created)),
                     platform::JsonError);
}

}  // namespace
