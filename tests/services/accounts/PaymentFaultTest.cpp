// Faults on the purchase road: each case ends with every paid order delivered once and its store
// order confirmed once.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "PaymentFixture.h"
#include "services/core/Libs/CacheAdaptor/ConcreteDataFileAgent.h"

// POSIX leaves it to the program to declare this. The kill test copies these entries for its
// second process.
extern char** environ;

namespace accounts_test {
namespace {

using storestandin::PayScript;

// The settings store filling up: every write fails from the one after a write to `trigger` on,
// until a test empties it.
class FillingStore : public Core::Libs::ConcreteDataFileAgent {
public:
    // The key whose write starts the countdown. Empty means the store never fills up by itself.
    std::string trigger;
    // Set by Save and cleared by the test. Clearing it makes the store writable for good, because
    // the trigger is cleared at the same moment this is set.
    bool full = false;

    // Refuses before it touches anything, so a full store keeps its old value. Arming comes after
    // the base call, so the write to the trigger key still succeeds, and it lasts across writes to
    // other keys until the next Save.
    void SetString(std::string_view key, std::string_view value) override {
        Refuse();
        ConcreteDataFileAgent::SetString(key, value);
        armed_ = armed_ || (!trigger.empty() && key == trigger);
    }
    void DeleteKey(std::string_view key) override {
        Refuse();
        ConcreteDataFileAgent::DeleteKey(key);
    }
    // The Save that follows the trigger write still goes through, and only then is the store full.
    // For example: SetString(trigger) passes and arms, Save passes and sets full, and the next
    // SetString, DeleteKey or Save throws. Setting full already in SetString would lose the very
    // value the test wants kept.
    void Save() override {
        Refuse();
        ConcreteDataFileAgent::Save();
        if (std::exchange(armed_, false)) {
            full = true;
            trigger.clear();
        }
    }

private:
    // Reading is not overridden, so a full store can still be read.
    void Refuse() const {
        if (full) throw std::runtime_error("database or disk is full");
    }
    bool armed_ = false;
};

// Plays the game's part around Payment: it counts each order handed over and each store
// confirmation that came too early. The counters belong to the fixture, not to the Payment object,
// so they keep adding up across Restart and reveal an order handed over again in a later run.
class PaymentFaultTest : public PaymentFixture {
protected:
    void SetUp() override {
        PaymentFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // setup would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Run(payment->ListSku())->IsOk());
        // Runs at the moment a store purchase is confirmed and looks up the order's state at the
        // service right then. A check at the end of the test could not tell a confirmation that
        // came too early from a timely one.
        store->onConfirm = [this](const std::string& storeOrderId) {
            for (const auto& order : server->Payments().OrdersOf(playerId))
                if (order.thirdPartyOrderId == storeOrderId && order.status != emulator::OrderStatus::Claimed) ++earlyConfirms;
        };
    }

    // The game: it delivers what a purchase resolves and what a restore says it has not received,
    // and confirms each order it delivered.
    void Play() {
        // The subscription belongs to the current Payment object, so it has to be made again
        // whenever that object is replaced.
        payment->OnPurchaseResolved.Add([this](const V1::Order& order) { Deliver(order); });
    }
    void Deliver(const V1::Order& order) {
        // Counted before confirming, so a handover still counts when ConfirmOrder throws, as it
        // may when the cache cannot be written.
        ++handed[order.Id];
        try {
            payment->ConfirmOrder(order);
        } catch (const std::exception&) {
            // The order stays cached; the service holds it claimed either way.
        }
    }
    // Hands over only entries that are claimed at the service and not yet marked received. Running
    // it again right away must therefore hand over nothing, which is how the tests look for
    // duplicates. The FAIL and ASSERT macros leave only this helper; the calling test continues.
    void RestoreAndDeliver() {
        auto seen = Watch(payment->RestoreOrders());
        PumpUntil([&] { return seen->Ended(); });
        if (seen->error) {
            try {
                std::rethrow_exception(seen->error);
            } catch (const std::exception& e) {
                FAIL() << "the restore failed: " << e.what();
            }
        }
        ASSERT_EQ(seen->values.size(), 1u);
        const auto& restored = seen->values[0];
        ASSERT_TRUE(restored && restored->IsOk());
        for (const auto& entry : restored->Data.Orders)
            if (!entry.Received && entry.Order.Status == V1::OrderStatus::Claimed) Deliver(entry.Order);
    }
    // The process ends and starts again on the same data.
    void Restart() {
        // The old Payment goes first, then both default stores are closed, so the new object
        // starts from what was stored and not from state held in memory. The new object has no
        // subscribers, hence the call to Play.
        payment.reset();
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        payment = std::make_unique<Payment>(front.Client->Client->AsHttpClient(), false, settings);
        Play();
    }

    // Steps the road to its end, letting each claim retry's pause pass.
    template <class T>
    void DriveToEnd(const std::shared_ptr<Seen<T>>& seen) {
        // In round n it waits until the purchase has ended or n retries have been logged, then
        // moves the clock on by two seconds to get past the pause. Counting log lines keeps the
        // clock from moving before the retry is waiting. A road without retries ends in the first
        // round.
        for (int retries = 1; !seen->Ended(); ++retries) {
            PumpUntil([&] { return seen->Ended() || Logged("claimOrder retrying... ") >= retries; });
            if (!seen->Ended()) Advance(std::chrono::seconds(2));
        }
        // One more step after the end, so that work still queued at that point can run before the
        // caller checks.
        Step();
    }

    // The counts of every row: each paid order claimed once at the service, handed to the game once,
    // its store purchase confirmed once and never before the service granted it.
    void ExpectEachPaidOrderOnce() {
        ExpectEveryPaidOrderDeliveredOnce();
        // Orders without a store order id were never paid and are skipped. Indexing the map gives
        // 0 for an order never handed over, so both a lost and a doubled handover fail the
        // comparison with 1.
        for (const auto& order : server->Payments().OrdersOf(playerId))
            if (order.thirdPartyOrderId) EXPECT_EQ(handed[order.id], 1) << "handed to the game, order " << order.id;
        EXPECT_EQ(earlyConfirms, 0) << "a store purchase confirmed before the service granted it";
    }

    std::map<std::int64_t, int> handed;
    int earlyConfirms = 0;
};

// One fault on the way of a paid order, and how the order travels.
struct FaultRow {
    // Purchase buys through Payment, StoreFillingUp does the same over a FillingStore, and
    // ClaimUnshipped collects orders that were paid without Payment taking part.
    enum class Road { Purchase, ClaimUnshipped, StoreFillingUp };
    // Becomes part of the test's name, so it must be unique in the suite and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    Road road;
    // May be empty, as in the row whose fault lies in the settings store and not in the service.
    std::function<void(emulator::FaultTable&)> faults;
};

// GoogleTest finds this by argument lookup and uses it in its messages; without it the row would
// be shown as raw bytes.
void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

class PaymentFaultRows : public PaymentFaultTest, public ::testing::WithParamInterface<FaultRow> {
protected:
    void SetUp() override {
        PaymentFaultTest::SetUp();
        Play();
    }
};

// Each row: the road ends with the order handed over, a restore then and a restore in a new run
// hand nothing more, and the counts hold.
TEST_P(PaymentFaultRows, EachPaidOrderIsClaimedHandedAndConfirmedOnce) {
    const FaultRow& row = GetParam();
    // Created for each row but installed only for StoreFillingUp. The test keeps its own pointer
    // so it can check and empty the store later.
    auto filling = std::make_shared<FillingStore>();
    switch (row.road) {
        case FaultRow::Road::Purchase:
        case FaultRow::Road::StoreFillingUp: {
            if (row.road == FaultRow::Road::StoreFillingUp) {
                // The claim is written down; from then on the store takes nothing more.
                filling->trigger = "OrderClaims#" + std::string(kGameId);
                // The same object is passed for both stores, so writes through either one count
                // and fail together. It must be in place before the purchase starts.
                Core::Libs::DataHelper::Instance().Init(filling, filling, true);
            }
            if (row.faults) row.faults(server->Faults());
            auto seen = Watch(payment->Purchase(kGems, 1));
            DriveToEnd(seen);
            ASSERT_EQ(seen->values.size(), 1u) << (seen->error ? "an error notification" : "no result");
            EXPECT_TRUE(seen->values[0]->IsOk()) << "the player paid and gets the goods now";
            if (row.road == FaultRow::Road::StoreFillingUp) {
                // Proves that the fault really struck; otherwise the row could pass without having
                // tested a failing write.
                EXPECT_TRUE(filling->full);
                EXPECT_GE(Logged("the order cache cannot be written"), 1);
                // Emptied before the restores below, which need a store that accepts writes again.
                filling->full = false;
            }
            break;
        }
        case FaultRow::Road::ClaimUnshipped: {
            // Two orders the store's server reported paid while the app was away.
            for (const char* storeOrder : {"GPA.away-1", "GPA.away-2"}) {
                // Made and paid directly at the emulator, so this Payment object took no part in
                // them and has to learn of both from the service.
                const auto made = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);
                ASSERT_TRUE(made.order);
                server->Payments().MarkPaid(made.order->id, storeOrder);
            }
            if (row.faults) row.faults(server->Faults());
            const auto claimed = RunTask(payment->ClaimUnShippedOrders());
            ASSERT_TRUE(claimed.IsOk());
            EXPECT_EQ(claimed.Data.size(), 2u) << "the claimed orders, though their reply was lost";
            // Handed over explicitly, since Play covers only resolved purchases and restores. Had
            // the orders been delivered by another route as well, the count would be 2 and the
            // final check would fail.
            for (const auto& order : claimed.Data) Deliver(order);
            break;
        }
    }
    // Two restores, one in the same run and one after a restart, look for a second handover. The
    // unshipped list must then be empty, so nothing is left at the service either.
    RestoreAndDeliver();
    Restart();
    RestoreAndDeliver();
    EXPECT_TRUE(RunTask(payment->ClaimUnShippedOrders()).Data.empty());
    ExpectEachPaidOrderOnce();
}

const char* const kClaim = "/v1/Pay/Claim";

INSTANTIATE_TEST_SUITE_P(
    LostReplies, PaymentFaultRows,
    ::testing::Values(
        // The single drop: the transport resends on a fresh connection and hears "already claimed".
        FaultRow{"ServedThenDropped", FaultRow::Road::Purchase,
                 [](emulator::FaultTable& f) { f.Set(kClaim, emulator::Fault::ServedThenDropped(1)); }},
        FaultRow{"ServedThenReset", FaultRow::Road::Purchase,
                 [](emulator::FaultTable& f) { f.Set(kClaim, emulator::Fault::ServedThenReset(1)); }},
        // Every later attempt fails: the order is read back once the attempts run out.
        FaultRow{"ServedThenDroppedThen15ServerErrors", FaultRow::Road::Purchase,
                 [](emulator::FaultTable& f) {
                     // Set gives the path its first fault and Add queues the next. The transport's
                     // resend after the drop uses up the first of the 15 errors, which leaves 14
                     // for the later attempts.
                     f.Set(kClaim, emulator::Fault::ServedThenDropped(1));
                     f.Add(kClaim, emulator::Fault::Answer(500, "", 15));
                 }},
        // The last attempt's reply is the one lost.
        FaultRow{"FourteenServerErrorsThenServedThenDropped", FaultRow::Road::Purchase,
                 [](emulator::FaultTable& f) {
                     // Fourteen failures and then the lost reply make 15 attempts, the same number
                     // after which AClaimFailingFifteenTimesIsDeliveredOnceLater sees the claim
                     // give up.
                     f.Set(kClaim, emulator::Fault::Answer(500, "", 14));
                     f.Add(kClaim, emulator::Fault::ServedThenDropped(1));
                 }},
        FaultRow{"ClaimUnshippedOrdersServedThenDropped", FaultRow::Road::ClaimUnshipped,
                 [](emulator::FaultTable& f) { f.Set("/v1/Pay/ClaimUnshippedOrders", emulator::Fault::ServedThenDropped(1)); }},
        FaultRow{"CacheWriteFailsAfterAWonClaim", FaultRow::Road::StoreFillingUp, nullptr}),
    [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

// A second process runs the purchase road on the first one's data folder and is killed while the
// service has claimed the order and holds the reply.
class PaymentKillChild : public PaymentFixture {
protected:
    // Read in the constructor, because SetUp already needs to know whether this process was
    // started by the kill test.
    PaymentKillChild() { child_ = ChildRun::FromEnvironment(); }
    void SetUp() override {
        if (!child_) GTEST_SKIP() << "runs only as the kill test's second process";
        PaymentFixture::SetUp();
    }
    // GoogleTest calls TearDown after a skipped SetUp too. The base SetUp has not run in that
    // case, so the base TearDown must not run either.
    void TearDown() override {
        if (child_) PaymentFixture::TearDown();
    }
};

TEST_F(PaymentKillChild, BuysUntilKilled) {
    // The pre-pay answer names the paid order: the road claims it at once.
    CoreKit::Agent::BasePayAgent::PrePayResult prePay;
    // For an order id of 42 the text is {"ParamPay":{"orderId":"42"}}, with the id as a string
    // inside the JSON.
    prePay.Extra = R"({"ParamPay":{"orderId":")" + std::to_string(child_->orderId) + R"("}})";
    store->prePayScripts.push_back(prePay);
    auto seen = Watch(payment->Purchase(kGems, 1));
    // Not expected to return: the service holds the claim's reply until this process is killed.
    // Reaching the next line is a failure.
    PumpUntil([&] { return seen->Ended(); });
    ADD_FAILURE() << "the purchase ended before the process was killed";
}

TEST_F(PaymentFaultTest, TwoPurchasesWithCrossedAnswersEachTakeTheirOwn) {
    // Neither store call answers by itself, which lets the test choose the order of the answers.
    store->payScripts = {PayScript::Never(), PayScript::Never()};
    auto first = Watch(payment->Purchase(kGems, 1));
    auto second = Watch(payment->Purchase(kGems, 2));
    PumpUntil([&] { return store->payCalls.size() == 2; });
    // The purchases run side by side, so either may reach the store first: the order's charge
    // (one item or two) tells whose call is whose.
    auto calls = store->payCalls;
    // The calls were copied first, so the recorded list can be emptied while the copies serve for
    // the answers.
    store->payCalls.clear();
    const auto charged = [&](const storestandin::PayCall& call) { return server->Payments().Get(std::stoll(call.orderId))->charged; };
    // After the swap calls[0] belongs to the purchase of one item and calls[1] to the purchase of
    // two, the same order as `first` and `second`.
    if (charged(calls[0]) > charged(calls[1])) std::swap(calls[0], calls[1]);
    const auto answer = [&](const storestandin::PayCall& call) {
        store->callPay(call.orderId, call.productId, call.productName, call.price, call.extra);
    };
    // The second order's answer comes first and reaches both waiting purchases.
    answer(calls[1]);
    PumpUntil([&] { return second->Ended(); });
    // Extra steps give the first purchase time to end on the wrong answer, so that the check below
    // means something.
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
    // The store delivers the same paid answer twice for one purchase.
    twice.copies = 2;
    store->payScripts.push_back(twice);
    const auto result = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(result->IsOk());
    // The purchase may end on the first answer, so these steps let the second be processed before
    // claims are counted.
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(server->Payments().ClaimRequests(result->Data.Id), 1);
    ExpectEveryPaidOrderDeliveredOnce();
}

TEST_F(PaymentFaultTest, NoPayAnswerEndsInTimeAndTheOrderIsRecoveredLater) {
    store->payScripts.push_back(PayScript::Never());
    auto seen = Watch(payment->Purchase(kGems, 1));
    // Waits for the store call, because the order has to exist before it can be marked paid.
    PumpUntil([&] { return !store->payCalls.empty(); });
    // The player paid; only the answer to the app is lost.
    server->Payments().MarkPaid(PaidOrder(), "GPA.lost-answer");
    // Moves the clock instead of waiting, so that the purchase gives up on the answer. It must end
    // with a result that reports the failure, and with nothing claimed.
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
    // The store never gave an answer for this order, so its store order id is entered by hand
    // before the final check.
    store->storeOrderIds[std::to_string(PaidOrder())] = "GPA.lost-answer";
    ExpectEveryPaidOrderDeliveredOnce();
}

// All 15 attempts fail before the service grants anything, so the purchase ends with an error and
// no delivery. The recovery uses a different route, which the fault does not touch, and asking
// again must return nothing.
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
    // Allows up to three retries and stops as soon as the purchase ends. The delivery count is
    // checked in each round: a retry may ask again but must not deliver again.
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

// Nobody confirms the order before the first Payment is gone. The new one must list it as not
// received, while the service, which already holds it as claimed, has nothing unshipped to offer.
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
    // Neither a list nor complete JSON, as the closing brace is missing. The purchase must still
    // cache its order, and this exact text must be kept under the second key.
    front.Cache->SetString("Orders", "{\"not\": \"a list\"");
    const auto bought = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(bought->IsOk());
    const auto cached = CachedOrders();
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].Id, bought->Data.Id);
    EXPECT_EQ(front.Cache->GetString("Orders.unreadable"), "{\"not\": \"a list\"");
    ExpectEveryPaidOrderDeliveredOnce();
}

// Two subscribers at once and one after the end share a single purchase. The late one must receive
// the finished result instead of starting a new order, so one store call and one order remain.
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

// The gate's observable emits its permission twice before completing. Acting on each emission
// would open two orders, so the extra steps run before the calls and orders are counted.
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

TEST_F(PaymentFaultTest, AKillAfterTheServiceClaimedIsHandedOverOnceAfterARestart) {
    const auto made = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);
    ASSERT_TRUE(made.order);
    const std::int64_t id = made.order->id;
    server->Payments().MarkPaid(id, "GPA.killed");
    // The service claims the order but keeps back the reply, so the second process is stuck
    // exactly between the claim and its answer when it is killed.
    server->Faults().Set("/v1/Pay/Claim", emulator::Fault::ServedThenHeld(1));
    // The data folder goes to the second process.
    payment.reset();
    platform::PrefsStore::CloseDefault();
    platform::SecureStore::CloseDefault();

    ChildRun run{Root(), server->Port(), token, userId, id};
    const std::string variable = run.ToEnvironment();
    // The vector holds plain pointers, so `variable` has to live until execve. The list ends with
    // a null pointer, as execve requires. It is all built before the fork, because a child forked
    // from a process with threads should make only async-signal-safe calls until it has replaced
    // itself.
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    std::string filter = "--gtest_filter=PaymentKillChild.BuysUntilKilled";
    // Starts the same test binary again, with the filter choosing only the child's test.
    char self[] = "/proc/self/exe";
    char* arguments[] = {self, filter.data(), nullptr};
    const std::string output = (Root() / "child.log").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execve(self, arguments, environment.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the parent, which a normal exit would run a second time.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool exited = false;
    // The emulator runs in this process, so it can be asked directly whether the claim has been
    // granted. The non-blocking waitpid notices a child that ended early, and the deadline of 120
    // seconds stops the wait if nothing happens.
    while (server->Payments().Deliveries(id) == 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child already collected by waitpid must not be signalled, as its process id may have been
    // reused. Otherwise SIGKILL leaves it no chance to tidy up, and the waitpid makes sure it is
    // gone before its data folder is opened here.
    if (!exited) {
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_EQ(server->Payments().Deliveries(id), 1) << "the second process never claimed; see " << output;
    ASSERT_FALSE(exited) << "the second process ended by itself; see " << output;
    server->Faults().ClearAll();

    // Opens the folder as the killed process left it. The first restore must hand the order over;
    // the second, and the one after a restart, must not.
    payment = std::make_unique<Payment>(front.Client->Client->AsHttpClient(), false, settings);
    Play();
    RestoreAndDeliver();
    EXPECT_EQ(handed[id], 1) << "the order the killed run claimed";
    RestoreAndDeliver();
    Restart();
    RestoreAndDeliver();
    // The killed run's claim is the only one: recovery found the order without sending another
    // claim request.
    EXPECT_EQ(server->Payments().ClaimRequests(id), 1);
    ExpectEachPaidOrderOnce();
}

TEST_F(PaymentFaultTest, AClaimNobodySubscribesToLeavesItsOrderToTheNextRestore) {
    Play();
    const auto made = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);
    ASSERT_TRUE(made.order);
    const std::int64_t id = made.order->id;
    server->Payments().MarkPaid(id, "GPA.unwatched");
    // The result is kept but never watched. The claim has to run anyway, and waiting for the order
    // to appear in the cache shows that it did.
    const auto unwatched = payment->ClaimOrder(id, "");
    PumpUntil([&] {
        const auto cached = CachedOrders();
        return std::any_of(cached.begin(), cached.end(), [&](const V1::Order& o) { return o.Id == id; });
    });
    // The first restore hands the order over, and the second must find it already received.
    RestoreAndDeliver();
    RestoreAndDeliver();
    ExpectEachPaidOrderOnce();
}

}  // namespace
}  // namespace accounts_test
