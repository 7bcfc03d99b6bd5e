// Faults on the purchase road: each case ends with every paid order delivered once and its store
// order confirmed once.
#include "PaymentFixture.h"

namespace accounts_test {
namespace {

using storestandin::PayScript;

class PaymentFaultTest : public PaymentFixture {
protected:
    void SetUp() override {
        PaymentFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Run(payment->ListSku())->IsOk());
    }
};

TEST_F(PaymentFaultTest, TwoPurchasesWithCrossedAnswersEachTakeTheirOwn) {
    store->payScripts = {PayScript::Never(), PayScript::Never()};
    auto first = Watch(payment->Purchase(kGems, 1));
    auto second = Watch(payment->Purchase(kGems, 2));
    PumpUntil([&] { return store->payCalls.size() == 2; });
    // The purchases run side by side, so either may reach the store first: the order's charge
    // (one item or two) tells whose call is whose.
    auto calls = store->payCalls;
    store->payCalls.clear();
    const auto charged = [&](const storestandin::PayCall& call) { return server->Payments().Get(std::stoll(call.orderId))->charged; };
    if (charged(calls[0]) > charged(calls[1])) std::swap(calls[0], calls[1]);
    const auto answer = [&](const storestandin::PayCall& call) {
        store->callPay(call.orderId, call.productId, call.productName, call.price, call.extra);
    };
    // The second order's answer comes first and reaches both waiting purchases.
    answer(calls[1]);
    PumpUntil([&] { return second->Ended(); });
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_FALSE(first->Ended()) << "another order's answer is left to that order";
    answer(calls[0]);
    PumpUntil([&] { return first->Ended(); });
    ASSERT_TRUE(first->values.at(0)->IsOk());
    ASSERT_TRUE(second->values.at(0)->IsOk());
    EXPECT_EQ(std::to_string(first->values[0]->Data.Id), calls[0].orderId);
    EXPECT_EQ(std::to_string(second->values[0]->Data.Id), calls[1].orderId);
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, ADuplicatePayAnswerClaimsOnce) {
    PayScript twice = PayScript::Paid();
    twice.copies = 2;
    store->payScripts.push_back(twice);
    const auto result = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(result->IsOk());
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(server->Payments().ClaimRequests(result->Data.Id), 1);
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, NoPayAnswerEndsInTimeAndTheOrderIsRecoveredLater) {
    store->payScripts.push_back(PayScript::Never());
    auto seen = Watch(payment->Purchase(kGems, 1));
    PumpUntil([&] { return !store->payCalls.empty(); });
    // The player paid; only the answer to the app is lost.
    server->Payments().MarkPaid(PaidOrder(), "GPA.lost-answer");
    Advance(std::chrono::minutes(10));
    PumpUntil([&] { return seen->Ended(); });
    ASSERT_EQ(seen->values.size(), 1u);
    EXPECT_EQ(seen->values[0]->Error.Error, PurchaseErrorKind::NativePayFailure);
    EXPECT_EQ(server->Payments().Deliveries(PaidOrder()), 0);

    const auto recovered = RunTask(payment->ClaimUnShippedOrders());
    ASSERT_TRUE(recovered.IsOk());
    ASSERT_EQ(recovered.Data.size(), 1u);
    EXPECT_EQ(recovered.Data[0].Id, PaidOrder());
    EXPECT_EQ(CachedOrders().size(), 1u);
    store->storeOrderIds[std::to_string(PaidOrder())] = "GPA.lost-answer";
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, AClaimFailingFifteenTimesIsDeliveredOnceLater) {
    server->Faults().Set("/v1/Pay/Claim", emulator::Fault::Answer(500, "down", 15));
    auto seen = Watch(payment->Purchase(kGems, 1));
    UntilEveryClaimFailed(seen);
    ASSERT_TRUE(seen->error);
    EXPECT_EQ(server->Payments().Deliveries(PaidOrder()), 0);

    const auto recovered = RunTask(payment->ClaimUnShippedOrders());
    ASSERT_TRUE(recovered.IsOk());
    EXPECT_EQ(recovered.Data.size(), 1u);
    EXPECT_TRUE(RunTask(payment->ClaimUnShippedOrders()).Data.empty()) << "nothing twice";
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, AClaimServedButUnansweredEndsAsTheClaimedOrder) {
    // Twice: the transport itself sends again once when a kept-alive connection dies unanswered.
    server->Faults().Set("/v1/Pay/Claim", emulator::Fault::ServedThenDropped(2));
    std::vector<V1::Order> resolved;
    payment->OnPurchaseResolved.Add([&](const V1::Order& order) { resolved.push_back(order); });
    auto seen = Watch(payment->Purchase(kGems, 1));
    for (int retries = 1; retries <= 3 && !seen->Ended(); ++retries) {
        PumpUntil([&] { return seen->Ended() || Logged("claimOrder retrying... ") == retries; });
        EXPECT_EQ(server->Payments().Deliveries(PaidOrder()), 1) << "served, the reply lost";
        if (!seen->Ended()) Advance(std::chrono::seconds(2));
    }
    PumpUntil([&] { return seen->Ended(); });
    ASSERT_EQ(seen->values.size(), 1u);
    ASSERT_TRUE(seen->values[0]->IsOk()) << "the player paid and gets the goods";
    EXPECT_EQ(seen->values[0]->Data.Status, V1::OrderStatus::Claimed);
    EXPECT_EQ(resolved.size(), 1u);
    EXPECT_EQ(CachedOrders().size(), 1u);
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, AfterAKillANewPaymentFindsTheClaimedOrderInTheCache) {
    const auto bought = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(bought->IsOk());
    payment.reset();
    platform::PrefsStore::CloseDefault();  // the process ends; the settings are on disk

    payment = std::make_unique<Payment>(front.Client->Client->AsHttpClient(), false);
    const auto listed = Run(payment->ListOrder());
    ASSERT_TRUE(listed->IsOk());
    ASSERT_EQ(listed->Data.size(), 1u);
    EXPECT_FALSE(listed->Data[0].Received) << "the cache still holds it for the game to deliver";
    ASSERT_EQ(CachedOrders().size(), 1u);
    EXPECT_TRUE(RunTask(payment->ClaimUnShippedOrders()).Data.empty());
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, ACorruptOrderCacheIsSetAsideAndTheOrderStillCached) {
    front.Cache->SetString("Orders", "{\"not\": \"a list\"");
    const auto bought = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(bought->IsOk());
    const auto cached = CachedOrders();
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].Id, bought->Data.Id);
    EXPECT_EQ(front.Cache->GetString("Orders.unreadable"), "{\"not\": \"a list\"");
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, APurchaseSubscribedTwiceBuysOnce) {
    auto purchase = payment->Purchase(kGems, 1, 4.99);
    auto first = Watch(purchase);
    auto second = Watch(purchase);
    PumpUntil([&] { return first->Ended() && second->Ended(); });
    auto late = Watch(purchase);
    PumpUntil([&] { return late->Ended(); });
    ASSERT_EQ(first->values.size(), 1u);
    EXPECT_EQ(first->values[0], second->values.at(0));
    EXPECT_EQ(first->values[0], late->values.at(0));
    EXPECT_EQ(store->payCalls.size(), 1u);
    EXPECT_EQ(server->Payments().OrdersOf(playerId).size(), 1u);
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, AGateThatSaysYesTwiceBuysOnce) {
    RealNameStateManager::Instance().SetCanPurchaseFunc([](double) {
        auto yes = std::make_shared<const CheckCanPurchase>(CheckCanPurchase::Ok(CanPurchaseResult{}));
        return rx::Observable<CanPurchaseAnswer>::Create([yes](rx::Observer<CanPurchaseAnswer> o) {
            o.OnNext(yes);
            o.OnNext(yes);
            o.OnCompleted();
        });
    });
    auto seen = Watch(payment->Purchase(kGems, 1, 4.99));
    PumpUntil([&] { return seen->Ended(); });
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(seen->values.size(), 1u);
    EXPECT_EQ(store->payCalls.size(), 1u);
    EXPECT_EQ(server->Payments().OrdersOf(playerId).size(), 1u);
    ExpectEveryPaidOrderDeliveredOnce();
}

}  // namespace
}  // namespace accounts_test
