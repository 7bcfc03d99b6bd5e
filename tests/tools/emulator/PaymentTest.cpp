/*
 * Follows payment orders from purchase through payment and claim to refund or expiry. The player's
 * side goes over HTTP, while the store's side is played by calling the server's payment object
 * directly. SetUp adds two SKUs, one of them one-time, and logs in a guest; each test then buys,
 * moves the order with MarkPaid, Place or Close, and claims it by request. The rule they share is
 * that an order is delivered at most once, however often it is claimed.
 */
#include "EmulatorFixture.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using emulator::ClaimAnswer;
using emulator::OrderStatus;

constexpr const char* kGems = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
constexpr const char* kPass = "9a1e0c2b-1111-4f00-8000-000000000001";

class PaymentTest : public EmulatorTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, since it starts the server that the SKUs are added to.
        EmulatorTest::SetUp();
        emulator::SkuInfo gems;
        gems.id = kGems;
        gems.name = "gems";
        gems.price = 100;
        gems.itemConfig = R"({"productId":"gems"})";
        Server().Payments().AddSku(gems);
        // A copy of gems, so the two SKUs differ only in id and type.
        emulator::SkuInfo pass = gems;
        pass.id = kPass;
        pass.type = emulator::SkuType::OneTime;
        Server().Payments().AddSku(pass);
        token_ = GuestToken();
    }

    int64_t Buy(const char* sku, const std::string& token) {
        const Answer a = Post("/v1/Pay/Purchase", {{"sku_id", sku}, {"qty", 1}}, token);
        EXPECT_EQ(a.status, 200) << a.text;
        // The order id travels as a JSON string, so it is parsed here and turned back into text in
        // Claim.
        return std::stoll(a.body["order"]["id"].get<std::string>());
    }
    Answer Claim(int64_t id, const std::string& token) {
        return Post("/v1/Pay/Claim", {{"order_id", std::to_string(id)}}, token);
    }

    std::string token_;
};

TEST_F(PaymentTest, ScriptedClaimAnswersComeFirstAndChangeNothing) {
    const int64_t id = Buy(kGems, token_);
    ASSERT_TRUE(Server().Payments().MarkPaid(id, "store-1"));
    // Six answers, used up one per claim in this order: the loop below takes the first four, then
    // come the missing order and the error. The seventh claim reaches the real order.
    Server().Payments().ScriptClaims(id, {ClaimAnswer::Report(OrderStatus::Paid), ClaimAnswer::Report(OrderStatus::Paid),
                                          ClaimAnswer::Report(OrderStatus::Expired),
                                          ClaimAnswer::Report(OrderStatus::Canceled), ClaimAnswer::NoOrder(),
                                          ClaimAnswer::Error(20002)});
    // A scripted Claimed would report a delivery that never took place, and Report refuses to
    // build one.
    EXPECT_THROW(ClaimAnswer::Report(OrderStatus::Claimed), std::invalid_argument);

    // As numbers, Paid is 2, Expired 4 and Canceled 5.
    for (const int status : {2, 2, 4, 5}) EXPECT_EQ(Claim(id, token_).body["order"]["status"], status);
    EXPECT_TRUE(Claim(id, token_).body["order"].is_null());
    const Answer refused = Claim(id, token_);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.Error(), 20002);
    EXPECT_EQ(refused.Detail("Third_party_order_id"), "store-1");
    // Six claims have been answered by now, some naming the order expired or canceled, yet it is
    // still paid and undelivered.
    EXPECT_EQ(Server().Payments().Deliveries(id), 0);
    EXPECT_EQ(Server().Payments().Get(id)->status, OrderStatus::Paid);

    const Answer claimed = Claim(id, token_);
    EXPECT_EQ(claimed.body["order"]["status"], 3);
    EXPECT_EQ(claimed.body["order"]["third_party_order_id"], "store-1");
    EXPECT_EQ(Claim(id, token_).Error(), 20003);
    // Six scripted claims, the one that delivered and the refused repeat make 8, so scripted
    // answers count as requests too.
    EXPECT_EQ(Server().Payments().ClaimRequests(id), 8);
    EXPECT_EQ(Server().Payments().Deliveries(id), 1);
}

TEST_F(PaymentTest, ParallelClaimsOfOnePaidOrderDeliverItOnce) {
    const int64_t id = Buy(kGems, token_);
    ASSERT_TRUE(Server().Payments().MarkPaid(id, "store-2"));

    constexpr int kClaims = 12;
    // -2 stays where no reply came, 0 is a success and -1 a refusal without a code. Each thread
    // writes only its own element, so no lock is needed.
    std::vector<int> errors(kClaims, -2);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClaims; ++i) {
        threads.emplace_back([&, i] {
            // A client per thread gives each claim its own connection, so the claims can overlap
            // at the server.
            httplib::Client client(Server().BaseUrl());
            const std::string body = Json{{"order_id", std::to_string(id)}}.dump();
            const auto r = client.Post("/v1/Pay/Claim", {{"Authorization", "Bearer " + token_}}, body, "application/json");
            if (r) errors[i] = r->status == 200 ? 0 : Json::parse(r->body).value("error", -1);
        });
    }
    for (auto& t : threads) t.join();
    // One success and eleven refusals with 20003 add up to all 12 claims, so none was lost or
    // failed for another reason.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 0), 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 20003), kClaims - 1);
    EXPECT_EQ(Server().Payments().Deliveries(id), 1);
    EXPECT_EQ(Server().Payments().ClaimRequests(id), kClaims);
    EXPECT_TRUE(Post("/v1/Pay/ClaimUnshippedOrders", Json::object(), token_).body["orders"].empty());
}

TEST_F(PaymentTest, APlacedOrderIsClaimedOnlyWithTheStoresReceipt) {
    auto& pay = Server().Payments();
    const int64_t id = Buy(kGems, token_);
    ASSERT_TRUE(pay.Place(id, "store-p", "receipt-p"));
    EXPECT_FALSE(pay.Place(id, "store-q", "receipt-q")) << "only a new order is placed";
    // A claim without the receipt is no error: it reports the order, still in status 1.
    EXPECT_EQ(Claim(id, token_).body["order"]["status"], 1);
    // A wrong receipt changes nothing either, so the right one still works afterwards.
    const Answer wrong = Post("/v1/Pay/Claim", {{"order_id", std::to_string(id)}, {"claim_extra", "forged"}}, token_);
    EXPECT_EQ(wrong.body["order"]["status"], 1);
    const Answer right = Post("/v1/Pay/Claim", {{"order_id", std::to_string(id)}, {"claim_extra", "receipt-p"}}, token_);
    EXPECT_EQ(right.body["order"]["status"], 3);
    EXPECT_EQ(right.body["order"]["third_party_order_id"], "store-p");
    EXPECT_EQ(pay.Deliveries(id), 1);
    EXPECT_EQ(Post("/v1/Pay/Claim", {{"order_id", std::to_string(id)}, {"claim_extra", "receipt-p"}}, token_).Error(), 20003);
}

TEST_F(PaymentTest, OrderLifeCycleAndRefusals) {
    auto& pay = Server().Payments();
    const int64_t pass = Buy(kPass, token_);
    EXPECT_EQ(Claim(pass, token_).body["order"]["status"], 0);  // not paid yet
    EXPECT_FALSE(pay.Close(pass, OrderStatus::Refunded));       // nothing to refund
    ASSERT_TRUE(pay.MarkPaid(pass, "store-3"));
    // An order takes payment once, even when the second one names another store id.
    EXPECT_FALSE(pay.MarkPaid(pass, "store-4"));
    // Listing leaves the order unshipped; the claim on the next line is what moves it to status 3.
    EXPECT_EQ(Post("/v1/Pay/ListUnshippedOrders", Json::object(), token_).body["orders"].size(), 1u);
    EXPECT_EQ(Post("/v1/Pay/ClaimUnshippedOrders", Json::object(), token_).body["orders"][0]["status"], 3);
    EXPECT_EQ(pay.Deliveries(pass), 1);
    // Once delivered, an order can no longer expire, but it can still be refunded.
    EXPECT_FALSE(pay.Close(pass, OrderStatus::Expired));
    ASSERT_TRUE(pay.Close(pass, OrderStatus::Refunded));
    // 20001 answers a claim of a closed order, here one refunded after delivery and below one that
    // expired unpaid.
    EXPECT_EQ(Claim(pass, token_).Error(), 20001);

    const int64_t gems = Buy(kGems, token_);
    ASSERT_TRUE(pay.Close(gems, OrderStatus::Expired));
    EXPECT_FALSE(pay.MarkPaid(gems, "late"));
    EXPECT_EQ(Claim(gems, token_).Error(), 20001);

    struct Case {
        Json body;
        std::string token;
        int status;
        int error;
    };
    const int64_t owned = Buy(kPass, token_);  // a refunded one-time SKU may be bought again
    // Paid but not claimed: this order makes the next purchase of the one-time SKU fail with error
    // 3, and it is the one the other player tries to reach.
    ASSERT_TRUE(pay.MarkPaid(owned, "store-5"));
    const std::string other = GuestToken("device-2");
    // The rows differ from a good purchase in one way each: a malformed id, a well-formed but
    // unknown id, a one-time SKU already bought, a negative quantity and no session.
    const std::vector<Case> purchases{
        {{{"sku_id", "not-a-guid"}, {"qty", 1}}, token_, 400, 1},
        {{{"sku_id", "00000000-0000-0000-0000-000000000000"}, {"qty", 1}}, token_, 400, 2},
        {{{"sku_id", kPass}, {"qty", 1}}, token_, 400, 3},
        {{{"sku_id", kGems}, {"qty", -1}}, token_, 400, 1},
        {{{"sku_id", kGems}, {"qty", 1}}, "", 401, 20004},
    };
    for (const Case& c : purchases) {
        const Answer a = Post("/v1/Pay/Purchase", c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.body;
        EXPECT_EQ(a.Error(), c.error) << c.body;
    }
    // Another player sees none of these orders.
    EXPECT_EQ(Claim(owned, other).Error(), 2);
    // The id goes as a JSON number here and as a string in Claim. Both get 2 and not the 1 of a
    // malformed request, so both forms are read.
    EXPECT_EQ(Post("/v1/Pay/QueryOrder", {{"order_id", owned}}, other).Error(), 2);
    EXPECT_TRUE(Post("/v1/Pay/ListOrder", Json::object(), other).body["orders"].empty());
    EXPECT_EQ(pay.Deliveries(owned), 0);
}

}  // namespace
