// The purchase road and the SKU listing over loopback, with the store stand-in.
#include "PaymentFixture.h"

#include "services/accounts/Features/Payments/PricePrinter.h"
#include "services/types/Errors/ApiException.h"

namespace accounts_test {
namespace {

using storestandin::PayScript;
using CoreKit::Agent::PayWayOptionType;

class PaymentTest : public PaymentFixture {
protected:
    // A listing that worked: the store is ready, purchases go straight on.
    void ListOnce() {
        // ASSERT_TRUE needs a void function, and a failure returns from this helper only, so the
        // test body still goes on.
        const auto skus = Run(payment->ListSku());
        ASSERT_TRUE(skus && skus->IsOk());
    }

    // Buys one `sku` with the store answering per `script`; returns the result.
    PurchaseAnswer Buy(const platform::Guid& sku, PayScript script = PayScript::Paid()) {
        // The script is queued before the purchase starts, so it is there when the store is asked
        // to pay. Tests whose purchase should end before the store call Purchase directly and
        // leave no script behind.
        store->payScripts.push_back(script);
        return Run(payment->Purchase(sku, 1));
    }
};

// Follows one order through its whole life: made, paid, claimed, cached, told to the handlers, and
// dropped from the cache on confirmation.
TEST_F(PaymentTest, APurchaseClaimsCachesConfirmsAndTellsTheGameOnce) {
    ListOnce();
    std::vector<V1::Order> resolved;
    payment->OnPurchaseResolved.Add([&](const V1::Order& order) { resolved.push_back(order); });
    // Stands between two recording handlers on purpose: two recorded orders prove that the throw
    // neither stops the later handler nor fails the purchase.
    payment->OnPurchaseResolved.Add([](const V1::Order&) { throw std::runtime_error("a game handler fails"); });
    payment->OnPurchaseResolved.Add([&](const V1::Order& order) { resolved.push_back(order); });
    // Drops what the listing wrote, so the exact comparison with ui below covers the purchase
    // alone.
    ui.clear();

    const auto result = Buy(kGems);
    ASSERT_TRUE(result && result->IsOk());
    const V1::Order& order = result->Data;
    EXPECT_EQ(order.Status, V1::OrderStatus::Claimed);
    ASSERT_EQ(store->payCalls.size(), 1u);
    const auto& call = store->payCalls[0];
    // The store gets the service's order id as decimal text, and that text is the link between a
    // store payment and its order.
    EXPECT_EQ(call.orderId, std::to_string(order.Id));
    EXPECT_EQ(call.productId, "gems_100");
    EXPECT_EQ(call.productName, "Gems");
    EXPECT_EQ(call.price, 499);
    EXPECT_EQ(store->prePayCalls.at(0).SkuId, kGems);
    EXPECT_EQ(resolved.size(), 2u) << "every handler heard it, past the failing one";

    const auto cached = CachedOrders();
    ASSERT_EQ(cached.size(), 1u) << "one entry per order" ;
    EXPECT_EQ(cached[0].Id, order.Id);
    // Equality of the whole list also rules out a second loading screen or a stray toast.
    EXPECT_EQ(ui, (std::vector<std::string>{"loading 30", "hide"}));
    ExpectEveryPaidOrderDeliveredOnce();

    // The purchase token must not reach any log line, whichever step wrote it.
    const std::string token = storestandin::StoreStandIn::TokenOf(*order.Third_party_order_id);
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find(token), std::string::npos) << line;

    // The cached entry outlives the claim and the handlers. It goes when the game confirms the
    // order, so an order the game has not yet confirmed can still be found.
    payment->ConfirmOrder(order);
    EXPECT_TRUE(CachedOrders().empty());
}

// When the pre-pay step returns text that carries an order id, the purchase skips both making an
// order and paying in the store, and goes on to claim that order.
TEST_F(PaymentTest, APrePayTextNamingAnOrderIsClaimedDirectly) {
    ListOnce();
    auto made = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);
    ASSERT_TRUE(made.order);
    server->Payments().MarkPaid(made.order->id, "GPA.direct");
    // ParamPay holds JSON as a string, not as an object, so the order id is encoded twice: once
    // here and again by dump(). The extra key shows that unknown fields do no harm.
    const std::string inner = "{\"orderId\":\"" + std::to_string(made.order->id) + "\",\"extra\":\"x\"}";
    nlohmann::json prePay{{"ParamPay", inner}};
    store->prePayScripts.push_back({prePay.dump(), PayWayOptionType::Select});
    // Counted after the order was set up, so the later comparison sees only requests sent by the
    // client's purchase.
    const std::size_t purchasesBefore = server->Requests().CountForPath("/v1/Pay/Purchase");

    const auto result = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(result && result->IsOk());
    EXPECT_EQ(result->Data.Id, made.order->id);
    EXPECT_TRUE(store->payCalls.empty()) << "no store purchase";
    EXPECT_EQ(server->Requests().CountForPath("/v1/Pay/Purchase"), purchasesBefore) << "no order made";
    EXPECT_EQ(store->ConfirmCount("GPA.direct"), 1);
}

TEST_F(PaymentTest, PlainWordsAndACancelledChoiceBeforeTheOrder) {
    ListOnce();
    // Text that is not JSON is no error: the purchase makes its own order and pays in the store as
    // usual.
    store->prePayScripts.push_back({"plain words", PayWayOptionType::Select});
    const auto plain = Buy(kGems);
    ASSERT_TRUE(plain && plain->IsOk()) << "plain words take the server-order road";

    store->prePayScripts.push_back({"changed my mind", PayWayOptionType::Cancel});
    // Called without a pay script because the cancelled choice must end before the store. The
    // single pay call counted below belongs to the first purchase.
    const auto cancelled = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(cancelled && !cancelled->IsOk());
    EXPECT_EQ(cancelled->Error.Error, PurchaseErrorKind::Cancelled);
    EXPECT_EQ(store->payCalls.size(), 1u) << "no order for the cancelled choice";
}

// Two rounds around the limit of 15 claims. With 14 "paid" answers the 15th claim gets through and
// the purchase succeeds; with 15 the tries run out and it ends in an error.
TEST_F(PaymentTest, TheClaimIsRetriedEveryTwoSecondsFifteenTimesInAll) {
    ListOnce();
    for (const int paidAnswers : {14, 15}) {
        SCOPED_TRACE(paidAnswers);
        // The store holds back its answer, which leaves time to learn the order id and script its
        // claims before the first claim is sent.
        store->payScripts.push_back(PayScript::Never());
        auto seen = Watch(payment->Purchase(kGems, 1));
        // Pay calls add up over both rounds: 14 - 13 = 1 in the first, 15 - 13 = 2 in the second.
        // The order index on the next line follows the same pattern, 0 and then 1.
        PumpUntil([&] { return store->payCalls.size() == static_cast<std::size_t>(paidAnswers - 13); });
        const std::int64_t id = PaidOrder(paidAnswers - 14);
        server->Payments().ScriptClaims(id, std::vector(paidAnswers, emulator::ClaimAnswer::Report(emulator::OrderStatus::Paid)));
        const auto start = platform::VirtualClock::Instance().Now();
        // The log also keeps the first round's retries, so the second round counts from this base.
        const int retriesBefore = Logged("claimOrder retrying... ");
        store->AnswerWithheld();
        // Covers claims 1 to 14, each followed by a wait. Each turn sees the retry before moving
        // the clock, so a claim sent early or late shows up in the request count.
        for (int claim = 1; claim < 15; ++claim) {
            UntilClaimRetries(retriesBefore + claim);
            EXPECT_EQ(server->Payments().ClaimRequests(id), claim);
            EXPECT_FALSE(seen->Ended());
            Advance(std::chrono::seconds(2));
        }
        PumpUntil([&] { return seen->Ended(); });
        EXPECT_EQ(server->Payments().ClaimRequests(id), 15);
        // 15 claims have 14 waits between them, and 14 x 2 s = 28 s. There is no wait before the
        // first claim or after the last.
        EXPECT_EQ(platform::VirtualClock::Instance().Now() - start, std::chrono::seconds(28));
        if (paidAnswers == 14) {
            ASSERT_EQ(seen->values.size(), 1u);
            EXPECT_TRUE(seen->values[0]->IsOk());
        } else {
            ASSERT_TRUE(seen->error);
            // Running out of tries arrives as the stream's error, not as a result with an error
            // kind, so callers have to handle both ways of failing.
            EXPECT_THROW(std::rethrow_exception(seen->error), QueryOrderRetryError);
            EXPECT_EQ(store->ConfirmCount(*server->Payments().Get(id)->thirdPartyOrderId), 0) << "still only paid";
        }
    }
}

// A claim answered with 20003 is not retried. The store order is still confirmed once, although
// the purchase itself reports OrderAlreadyClaimed.
TEST_F(PaymentTest, AlreadyClaimedOnTheFirstClaimConfirmsTheStoreOrderAndSaysSo) {
    ListOnce();
    store->payScripts.push_back(PayScript::Never());
    auto seen = Watch(payment->Purchase(kGems, 1));
    PumpUntil([&] { return !store->payCalls.empty(); });
    server->Payments().ScriptClaims(PaidOrder(), {emulator::ClaimAnswer::Error(20003)});
    store->AnswerWithheld();
    PumpUntil([&] { return seen->Ended(); });
    ASSERT_EQ(seen->values.size(), 1u);
    EXPECT_EQ(seen->values[0]->Error.Error, PurchaseErrorKind::OrderAlreadyClaimed);
    EXPECT_EQ(store->ConfirmCount(store->storeOrderIds.at(std::to_string(PaidOrder()))), 1);
}

TEST_F(PaymentTest, TheServiceRefusingTheOrderNamesWhy) {
    ListOnce();
    // The castle is owned once bought.
    ASSERT_TRUE(Buy(kCastle)->IsOk());
    // The three refusals are a negative quantity, a SKU the service does not know, and a second
    // castle. Only the last one also shows a toast.
    struct Case {
        platform::Guid sku;
        std::int32_t quantity;
        PurchaseErrorKind kind;
        bool ownedToast;
    } cases[] = {
        {kGems, -1, PurchaseErrorKind::InvalidArguments, false},
        {*platform::Guid::Parse("6f1c2d3e-0000-4000-8000-0000000000ff"), 1, PurchaseErrorKind::SkuNotFound, false},
        {kCastle, 1, PurchaseErrorKind::OrderAlreadyClaimed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Cleared for each case, so a toast from one case cannot count for the next.
        ui.clear();
        const auto result = Run(payment->Purchase(c.sku, c.quantity));
        ASSERT_TRUE(result && !result->IsOk());
        EXPECT_EQ(result->Error.Error, c.kind);
        EXPECT_TRUE(result->Error.Exception);
        // rfind with position 0 can match only at the start, so this is a prefix test that leaves
        // the toast's wording open.
        const bool toasted = std::any_of(ui.begin(), ui.end(), [](const std::string& l) { return l.rfind("toast 4", 0) == 0; });
        EXPECT_EQ(toasted, c.ownedToast);
    }
    // The one call is the first castle purchase; none of the refused orders got as far as the
    // store.
    EXPECT_EQ(store->payCalls.size(), 1u);
}

// The purchase gate is asked before the loading screen and the pre-pay step, so a refusal leaves
// no trace in the UI or the store.
TEST_F(PaymentTest, TheGateRefusesBeforeAnythingHappens) {
    ListOnce();
    RealNameStateManager::Instance().SetCanPurchaseFunc([](double price) {
        // The gate receives the price given as Purchase's third argument, unchanged.
        EXPECT_DOUBLE_EQ(price, 4.99);
        CanPurchaseError no;
        // The gate's own text has to come back as the error's Description, word for word.
        no.LocalizationMessage = "未成年人每月充值上限";
        return rx::Observable<CanPurchaseAnswer>::Return(std::make_shared<const CheckCanPurchase>(CheckCanPurchase::Err(no)));
    });
    ui.clear();
    const auto result = Run(payment->Purchase(kGems, 1, 4.99));
    ASSERT_TRUE(result && !result->IsOk());
    EXPECT_EQ(result->Error.Error, PurchaseErrorKind::AntiaddictionLimit);
    EXPECT_EQ(result->Error.Description, "未成年人每月充值上限");
    EXPECT_TRUE(ui.empty());
    EXPECT_TRUE(store->prePayCalls.empty());
}

TEST_F(PaymentTest, TheStoreFailingOrCancellingEndsThePurchaseWithItsKind) {
    ListOnce();
    struct Case {
        PayScript script;
        PurchaseErrorKind kind;
    } cases[] = {{PayScript::Failed("card declined"), PurchaseErrorKind::NativePayFailure},
                 {PayScript::Cancelled(), PurchaseErrorKind::Cancelled},
                 {PayScript::Unknown(), PurchaseErrorKind::UnKnowError}};
    for (const auto& c : cases) {
        const auto result = Buy(kGems, c.script);
        ASSERT_TRUE(result && !result->IsOk());
        EXPECT_EQ(result->Error.Error, c.kind);
        // Only the failed script carries a reason text, so the Details entry is looked up for that
        // case alone.
        if (c.kind == PurchaseErrorKind::NativePayFailure) {
            EXPECT_EQ(result->Error.Details.at("Reason"), "card declined");
        }
    }
    // None of these orders was claimed, so none may enter the cache.
    EXPECT_TRUE(CachedOrders().empty());
}

TEST_F(PaymentTest, WithoutTheLoadingScreenOnlyTheOfflineToastShows) {
    ListOnce();
    // The flag turns the loading screen off. The replacement object has made no listing of its own
    // and must still be able to buy.
    payment = std::make_unique<Payment>(front.Client->Client->AsHttpClient(), true);
    ui.clear();
    ASSERT_TRUE(Buy(kGems)->IsOk());
    EXPECT_TRUE(ui.empty());

    // The reachability value and the dropped request are set separately: one is what the client
    // reads, the other makes the request really fail.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    server->Faults().Set("/v1/Pay/Purchase", emulator::Fault::Dropped());  // and no network in truth
    const auto offline = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(offline && !offline->IsOk());
    EXPECT_EQ(offline->Error.Error, PurchaseErrorKind::UnKnowError);
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_EQ(ui[0].rfind("toast 4 ", 0), 0u) << ui[0];
}

// Sets up one order of each sort: claimed and cached here, claimed without this client, and paid
// but unclaimed. Received is true only for the second, which is claimed but absent from this
// device's cache.
TEST_F(PaymentTest, ListOrderClaimsThePaidAndTellsWhatThisDeviceNeverSaw) {
    ListOnce();
    const auto bought = Buy(kGems);  // claimed and cached here
    ASSERT_TRUE(bought->IsOk());
    auto elsewhere = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);  // claimed on another device
    server->Payments().MarkPaid(elsewhere.order->id, "GPA.other");
    // Must run before the third order is made, or that order would be claimed here too and
    // ListOrder would have nothing left to claim.
    server->Payments().ClaimUnshipped(playerId);
    auto paid = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);  // paid, not claimed
    server->Payments().MarkPaid(paid.order->id, "GPA.paid");

    const auto listed = Run(payment->ListOrder());
    ASSERT_TRUE(listed && listed->IsOk());
    std::map<std::int64_t, ClientOrder> byId;
    for (const auto& entry : listed->Data) byId[entry.Order.Id] = entry;
    EXPECT_FALSE(byId.at(bought->Data.Id).Received) << "in the cache";
    EXPECT_TRUE(byId.at(elsewhere.order->id).Received);
    EXPECT_EQ(byId.at(paid.order->id).Order.Status, V1::OrderStatus::Claimed);
    EXPECT_FALSE(byId.at(paid.order->id).Received);
    EXPECT_EQ(store->ConfirmCount("GPA.paid"), 1);

    // A copy of a cached order with its status set back, so the status is the only reason for
    // ConfirmOrder to leave the cache alone.
    V1::Order stillPaid = byId.at(paid.order->id).Order;
    stillPaid.Status = V1::OrderStatus::Paid;
    const auto before = CachedOrders().size();
    payment->ConfirmOrder(stillPaid);
    EXPECT_EQ(CachedOrders().size(), before) << "only claimed orders are confirmed";
}

TEST_F(PaymentTest, TwoListingsShareOneRequestAndTheStoreLearnsPricesAndPayType) {
    const std::size_t before = server->Requests().CountForPath("/v1/Pay/ListSKU");
    // Both listings start before anything is pumped, so the second finds the first still under way
    // and joins it.
    auto first = Watch(payment->ListSku());
    auto second = Watch(payment->ListSku());
    PumpUntil([&] { return first->Ended() && second->Ended(); });
    ASSERT_EQ(first->values.size(), 1u);
    ASSERT_EQ(second->values.size(), 1u);
    EXPECT_EQ(first->values[0], second->values[0]) << "the same result object";
    EXPECT_EQ(server->Requests().CountForPath("/v1/Pay/ListSKU"), before + 1);
    EXPECT_EQ(store->productRequests.size(), 1u);
    EXPECT_EQ(store->extras, std::vector<std::string>{"GooglePlay"}) << "pay type 6 of the last SKU";
    EXPECT_TRUE(Payment::IsReady());

    std::map<platform::Guid, std::string> prices;
    for (const auto& sku : first->values[0]->Data) prices[sku.Id] = sku.Loc_price;
    EXPECT_EQ(prices.at(kGems), "USD 5.00");
    EXPECT_EQ(prices.at(kCastle), "USD 4.5");
}

// Prices with more than two decimals are rounded to two, and shorter ones stay as they are: "4.5"
// is not padded. Ties go to the even digit, so 4.985 gives 4.98 and 4.995 gives 5.00. The culture
// decides what a comma means: a group mark in "1,299.5" for en-US, the decimal mark in "4,999" for
// de-DE.
TEST_F(PaymentTest, PriceRoundingAndPayTypeNames) {
    struct Case {
        const char* price;
        const char* culture;
        const char* shown;
    } cases[] = {{"4.999", "en-US", "5.00"}, {"4.5", "en-US", "4.5"},   {"4.985", "en-US", "4.98"},
                 {"4.995", "en-US", "5.00"}, {"1,299.5", "en-US", "1299.5"}, {"4,999", "de-DE", "5,00"},
                 {" 19 ", "en-US", "19"}};
    for (const auto& c : cases) EXPECT_EQ(RoundedPrice(c.price, c.culture), c.shown) << c.price;
    EXPECT_THROW(RoundedPrice("abc", "en-US"), std::invalid_argument);

    // The last SKU's pay type names the extra; an unknown store product keeps its shown price.
    server->Payments().AddSku({.id = "6f1c2d3e-0000-4000-8000-000000000003", .type = emulator::SkuType::Subscription,
                               .name = "Pass", .desc = "", .price = 999, .locPrice = "$9.99",
                               .itemConfig = R"({"productId":"pass"})", .payType = 18});
    const auto listed = Run(payment->ListSku());
    ASSERT_TRUE(listed->IsOk());
    EXPECT_EQ(store->extras.back(), "PayerMax");
    EXPECT_EQ(listed->Data.back().Loc_price, "$9.99");
    EXPECT_EQ(store->productRequests.back().back().consumeType, CoreKit::Agent::ConsumeType::Subscription);
}

TEST_F(PaymentTest, TheStoreNeverReadyGivesNotReadyAfterThreeAttemptsAndStaysUnready) {
    store->metaScripts = {{.isOk = false}, {.isOk = false}, {.isOk = false}};
    auto seen = Watch(payment->ListSku());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Waiting for the timer as well as the call matters: time moved before the timer is set
        // would not count towards it. The third attempt is also followed by a 3 s wait before the
        // listing gives up.
        PumpUntil([&] { return store->metaCalls == attempt && platform::VirtualClock::Instance().PendingTimers() > 0; });
        EXPECT_FALSE(seen->Ended());
        Advance(std::chrono::seconds(3));
    }
    PumpUntil([&] { return seen->Ended(); });
    ASSERT_EQ(seen->values.size(), 1u);
    EXPECT_EQ(seen->values[0]->Error.Error, ListSkuErrorKind::PaymentModuleNotReady);
    EXPECT_FALSE(Payment::IsReady()) << "a failed listing leaves the purchase to install the list";

    // The purchase installs it again itself; this time the store answers on the second attempt.
    store->metaScripts = {{.isOk = false}, {.isOk = true}};
    auto bought = Watch(payment->Purchase(kGems, 1));
    // metaCalls keeps counting from the listing's three attempts, so 4 is the purchase's first
    // attempt. The 3 s step then brings on the second, which succeeds.
    PumpUntil([&] { return store->metaCalls == 4 && platform::VirtualClock::Instance().PendingTimers() > 0; });
    Advance(std::chrono::seconds(3));
    PumpUntil([&] { return bought->Ended(); });
    ASSERT_EQ(bought->values.size(), 1u);
    EXPECT_TRUE(bought->values[0]->IsOk());
    EXPECT_FALSE(Payment::IsReady()) << "a purchase's own installation does not set it";
}

// Only one installation is waited for at a time. A second purchase starts a new one, and the first
// purchase ends at once with PaymentModuleNotReady instead of hanging.
TEST_F(PaymentTest, ANewerInstallationAnswersTheDroppedWaiterNoOnce) {
    store->metaScripts = {{.hold = true}, {.hold = true}};
    auto first = Watch(payment->Purchase(kGems, 1));
    PumpUntil([&] { return store->metaCalls == 1; });
    auto second = Watch(payment->Purchase(kGems, 1));
    PumpUntil([&] { return store->metaCalls == 2 && first->Ended(); });
    ASSERT_EQ(first->values.size(), 1u);
    EXPECT_EQ(first->values[0]->Error.Error, PurchaseErrorKind::PaymentModuleNotReady);
    store->ReleaseMeta({.isOk = true});  // the dropped wait's late answer changes nothing
    store->ReleaseMeta({.isOk = true});
    PumpUntil([&] { return second->Ended(); });
    // Still one value: the late answer must not give the ended purchase a second result.
    EXPECT_EQ(first->values.size(), 1u);
    ASSERT_EQ(second->values.size(), 1u);
    EXPECT_TRUE(second->values[0]->IsOk());
}

TEST_F(PaymentTest, ThePayThrottleLocksLongerEachTime) {
    // Each listing ends before the next; the fourth within a second is refused at once.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run(payment->ListSku())->IsOk()) << i;
    const auto refused = Run(payment->ListSku());
    EXPECT_EQ(refused->Error.Error, ListSkuErrorKind::ListSkutThrottled);
    // 310 frames of 0.02 s are 6.2 s, just past the first lock.
    engine::Engine::TickFrames(310, 0.02f);  // 6 s
    EXPECT_TRUE(Run(payment->ListSku())->IsOk());
    // Counts listings until one is refused. The limit of 5 keeps the loop finite and makes the
    // test fail if the throttle no longer bites.
    int passed = 0;
    while (passed < 5 && Run(payment->ListSku())->IsOk()) ++passed;
    ASSERT_LT(passed, 5) << "refused again within the window";
    engine::Engine::TickFrames(310, 0.02f);  // 6 s: still locked, 9 s this time
    EXPECT_EQ(Run(payment->ListSku())->Error.Error, ListSkuErrorKind::ListSkutThrottled);
    // 160 more frames add 3.2 s, 9.4 s in all since the refusal, which is past the 9 s lock. The
    // refused call in between has not pushed the end of the lock beyond that.
    engine::Engine::TickFrames(160, 0.02f);
    EXPECT_TRUE(Run(payment->ListSku())->IsOk());
}

// A successful login starts a listing without a call from the game; a failed login must not.
TEST_F(PaymentTest, ALoginListsTheSkus) {
    const std::size_t before = server->Requests().CountForPath("/v1/Pay/ListSKU");
    manager->Events.OnLoginResultAction(AccountGenericResult::Ok(AccountSuccessResult(UniversalSdkType::Guest)));
    PumpUntil([&] { return Payment::IsReady(); });
    EXPECT_EQ(server->Requests().CountForPath("/v1/Pay/ListSKU"), before + 1);
    manager->Events.OnLoginResultAction(AccountGenericResult::Err(AccountFailure{}));
    // Gives a wrongly started listing the chance to send its request before the count is compared.
    Step();
    EXPECT_EQ(server->Requests().CountForPath("/v1/Pay/ListSKU"), before + 1);
}

}  // namespace
}  // namespace accounts_test
