// Order restore and goods delivery over loopback, with the store stand-in's history.
#include "PaymentFixture.h"

#include "services/accounts/Features/Payments/Prop.h"

namespace accounts_test {
namespace {

using CoreKit::Agent::ParamPay;
using storestandin::HistoryScript;
using storestandin::PayScript;

// The defaults describe an old store order: no service id and no purchase token. Adding orderId
// links it to a service order, and adding a token makes a restore settle it instead of merely
// filtering it. Product and date are fixed because the key store test compares them.
ParamPay StoreOrder(std::string storeOrderId, std::string orderId = "", std::string token = "", std::string extra = "") {
    ParamPay p;
    p.productId = "gems_100";
    p.channelOrderId = std::move(storeOrderId);
    p.orderId = std::move(orderId);
    p.purchaseToken = std::move(token);
    p.extra = std::move(extra);
    p.dateTimeOffset = "2023-01-01T00:00:00+00:00";
    return p;
}

// Keeps the list's order, so comparing the result checks sorting as well as membership.
std::vector<std::string> StoreIds(const std::vector<LegacyOrder>& orders) {
    std::vector<std::string> ids;
    for (const auto& o : orders) ids.push_back(o.ThirdPartyOrderId);
    return ids;
}

// Makes orders directly at the emulator, bypassing Payment, so they exist at the service while
// this device's cache knows nothing of them. The restore tests build on that difference.
class RestoreFixture : public PaymentFixture {
protected:
    // A Paid order of the player at the service; `storeOrderId` is its store order.
    std::int64_t PaidAtService(const std::string& storeOrderId) {
        const auto made = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);
        server->Payments().MarkPaid(made.order->id, storeOrderId);
        return made.order->id;
    }
    // Claimed on another device: delivered there, unknown here.
    std::int64_t ClaimedElsewhere(const std::string& storeOrderId) {
        const auto id = PaidAtService(storeOrderId);
        // The claim names the player and not the order, so other orders the player has left paid
        // may be taken with it. An order that should stay paid is best made afterwards.
        server->Payments().ClaimUnshipped(playerId);
        return id;
    }

    // For restores expected to succeed; tests of a failing restore call RestoreOrders directly.
    // The null check matters because Run gives a default answer when the stream delivered nothing.
    RestoreOrdersAnswer Restore() {
        auto result = Run(payment->RestoreOrders());
        EXPECT_TRUE(result && result->IsOk());
        return result;
    }

    // Store ids the device has recorded as belonging to some account. The list lives in the cache,
    // which SwitchAccount leaves alone, so it outlasts a change of player.
    std::vector<std::string> Bound() {
        const std::string text = front.Cache->GetString("LegacyOrders");
        return text.empty() ? std::vector<std::string>{} : platform::FromJson<std::vector<std::string>>(text);
    }

    // Signs in another guest on the same device.
    void SwitchAccount(const std::string& device) {
        bool created = false;
        const auto account = server->Accounts().GuestLogin(device, "", created);
        // playerId has to follow the new account, or PaidAtService and ClaimedElsewhere would go
        // on making orders for the old one. The userId and token members are not updated and still
        // describe the first guest.
        playerId = account.playerId;
        front.Context->SetToken(server->Accounts().CreateSession(account.id, "Guest", "").token);
        manager->State->User.Id = account.id;
    }
};

class RestoreTest : public RestoreFixture {};

// Received follows from the cache: the order bought here is cached and awaits delivery, so it is
// false; the one claimed elsewhere is claimed at the service but absent here, so it is true.
TEST_F(RestoreTest, ServiceOrdersComeNewestFirstAndTellWhatThisDeviceNeverSaw) {
    store->payScripts.push_back(PayScript::Paid());
    const auto bought = Run(payment->Purchase(kGems, 1));  // claimed and cached here
    ASSERT_TRUE(bought->IsOk());
    const auto elsewhere = ClaimedElsewhere("GPA.elsewhere");
    // Explicit times 100 apart fix the expected order, however quickly the two orders were made.
    server->Payments().SetCreatedAt(bought->Data.Id, kNow - 100);
    server->Payments().SetCreatedAt(elsewhere, kNow);

    const auto result = Restore();
    ASSERT_EQ(result->Data.Orders.size(), 2u);
    EXPECT_EQ(result->Data.Orders[0].Order.Id, elsewhere);
    EXPECT_TRUE(result->Data.Orders[0].Received);
    EXPECT_EQ(result->Data.Orders[1].Order.Id, bought->Data.Id);
    EXPECT_FALSE(result->Data.Orders[1].Received) << "in the cache, for the game to deliver";
    EXPECT_TRUE(result->Data.LegacyOrders.empty());
    // The store is asked under the account's user id, not the player id.
    EXPECT_EQ(store->historyCalls, std::vector<std::string>{std::to_string(manager->State->User.Id)});
    EXPECT_TRUE(store->consumed.empty());
    EXPECT_TRUE(store->keyChainSaves.empty());
}

TEST_F(RestoreTest, WithoutALoggedInPlayerTheRestoreIsAnError) {
    // A default User stands for being signed out, although the client context still holds its
    // token. The restore must stop before it reaches the store.
    manager->State->User = Accounts::User();
    const auto result = Run(payment->RestoreOrders());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->IsOk());
    EXPECT_EQ(result->Error.Error, ListOrderErrorKind::UnknownError);
    EXPECT_TRUE(store->historyCalls.empty());
}

TEST_F(RestoreTest, ListOrderFailingIsTheRestoresResultAndSettlesNothing) {
    const auto claimed = ClaimedElsewhere("GPA.c");
    // One entry would normally be confirmed and consumed, the other confirmed and saved to the key
    // store. With both present, the empty records below show that a failed listing stops either
    // path.
    store->history = {StoreOrder("GPA.c", std::to_string(claimed), "tok-c"), StoreOrder("GPA.foreign", "42", "tok-f")};
    server->Faults().Set("/v1/Pay/ListOrder", emulator::Fault::Answer(500, "down", 1));
    const auto result = Run(payment->RestoreOrders());
    ASSERT_FALSE(result->IsOk());
    EXPECT_TRUE(result->Error.Exception);
    EXPECT_TRUE(store->confirmed.empty());
    EXPECT_TRUE(store->consumed.empty());
    EXPECT_TRUE(store->keyChainSaves.empty());
}

TEST_F(RestoreTest, OldStoreOrdersBoundToThisAccountAreHiddenForEveryAccountOnTheDevice) {
    const auto mine = ClaimedElsewhere("GPA.old-bound");
    // Three cases in one history: the first matches a service order by store id, the second
    // matches nothing, and the third carries a service id that this player does not have. Only the
    // second is offered.
    store->history = {StoreOrder("GPA.old-bound"), StoreOrder("GPA.old-free"), StoreOrder("GPA.new-foreign", "12345")};

    const auto first = Restore();
    ASSERT_EQ(first->Data.Orders.size(), 1u);
    EXPECT_EQ(first->Data.Orders[0].Order.Id, mine);
    EXPECT_EQ(StoreIds(first->Data.LegacyOrders), std::vector<std::string>{"GPA.old-free"})
        << "the bound one and another account's new one are not offered";
    EXPECT_EQ(Bound(), std::vector<std::string>{"GPA.old-bound"});

    // The new guest has no service order for GPA.old-bound, so only the cached list can still hide
    // it.
    SwitchAccount("device-2");
    const auto second = Restore();
    EXPECT_TRUE(second->Data.Orders.empty());
    EXPECT_EQ(StoreIds(second->Data.LegacyOrders), std::vector<std::string>{"GPA.old-free"});
    EXPECT_EQ(Bound(), std::vector<std::string>{"GPA.old-bound"}) << "nothing added twice";
    EXPECT_TRUE(store->confirmed.empty()) << "orders without a purchase token are only filtered";
}

TEST_F(RestoreTest, ATokenOrderNamingAPlacedOrderIsClaimedWithItsExtraOnce) {
    const auto made = server->Payments().Purchase(playerId, kGems.ToString(), 1, std::nullopt);
    const std::int64_t id = made.order->id;
    // Placed means the service has the store id and receipt but has not marked the order paid. The
    // restore has to claim it with the extra from the history, which equals this receipt.
    ASSERT_TRUE(server->Payments().Place(id, "GPA.placed", "receipt-1"));
    store->history = {StoreOrder("GPA.placed", std::to_string(id), "tok-secret-placed", "receipt-1")};

    auto restore = payment->RestoreOrders();
    const auto result = Run(restore);
    ASSERT_TRUE(result->IsOk());
    ASSERT_EQ(result->Data.Orders.size(), 1u);
    EXPECT_EQ(result->Data.Orders[0].Order.Id, id);
    EXPECT_EQ(result->Data.Orders[0].Order.Status, V1::OrderStatus::Claimed) << "the restored order replaces the placed one";
    // Claimed by this restore and written to the cache, so the goods are still owed to the player
    // here.
    EXPECT_FALSE(result->Data.Orders[0].Received);
    EXPECT_EQ(server->Payments().Deliveries(id), 1);
    ASSERT_EQ(CachedOrders().size(), 1u);
    EXPECT_EQ(store->ConfirmCount("GPA.placed"), 1);

    // Subscribing again to the same observable must replay the first answer; a fresh run would
    // send another claim and raise the request count to 2.
    EXPECT_EQ(Run(restore), result) << "a second subscriber shares the run";
    EXPECT_EQ(server->Payments().ClaimRequests(id), 1);
    // A purchase token is a credential, so no log line may contain it.
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find("tok-secret-placed"), std::string::npos) << line;
}

TEST_F(RestoreTest, ATokenOrderOfAClaimedOrderIsConfirmedThenConsumed) {
    const auto id = ClaimedElsewhere("GPA.claimed");
    // The service already has this order as claimed, so the restore sends no claim and just closes
    // the store's side of it.
    store->history = {StoreOrder("GPA.claimed", std::to_string(id), "tok-claimed")};
    const auto result = Restore();
    EXPECT_EQ(store->confirmed, std::vector<std::string>{"GPA.claimed"});
    EXPECT_EQ(store->consumed, std::vector<std::string>{"GPA.claimed"});
    EXPECT_EQ(server->Payments().ClaimRequests(id), 1) << "only the claim that delivered it elsewhere";
    EXPECT_TRUE(store->keyChainSaves.empty());
}

TEST_F(RestoreTest, ForeignTokenOrdersGoToTheKeyStoreInOneCallOnlyWhenTheListIsWhole) {
    store->history = {StoreOrder("GPA.f1", "111", "tok-f1"), StoreOrder("GPA.f2", "222", "tok-f2")};
    const auto paid = PaidAtService("GPA.paid");
    // The fault is used up by one request: the first restore's claim fails and leaves the order
    // paid, while the second restore's claim gets through.
    server->Faults().Set("/v1/Pay/Claim", emulator::Fault::Answer(500, "down", 1));

    // The paid order's claim fails: the list may not be this account's whole story.
    const auto partial = Restore();
    // With the claim unsettled, the foreign orders must stay open at the store. Confirming them
    // now could close an order that turns out to belong to this account.
    EXPECT_TRUE(store->confirmed.empty());
    EXPECT_TRUE(store->keyChainSaves.empty());
    EXPECT_EQ(partial->Data.Orders.at(0).Order.Status, V1::OrderStatus::Paid);

    const auto whole = Restore();
    EXPECT_EQ(whole->Data.Orders.at(0).Order.Status, V1::OrderStatus::Claimed);
    EXPECT_EQ(server->Payments().Deliveries(paid), 1);
    EXPECT_EQ(store->ConfirmCount("GPA.f1"), 1);
    EXPECT_EQ(store->ConfirmCount("GPA.f2"), 1);
    // One call with two entries, not two calls with one. Service ids 111 and 222 come back
    // descending, so GPA.f2 is first.
    ASSERT_EQ(store->keyChainSaves.size(), 1u);
    ASSERT_EQ(store->keyChainSaves[0].size(), 2u);
    const auto& saved = store->keyChainSaves[0][0];  // the store orders by service id, descending
    EXPECT_EQ(saved.ThirdPartyOrderId, std::optional<std::string>("GPA.f2"));
    EXPECT_EQ(saved.OrderId, std::optional<std::string>("222"));
    EXPECT_EQ(saved.PurchaseToken, std::optional<std::string>("tok-f2"));
    EXPECT_EQ(saved.ProductId, std::optional<std::string>("gems_100"));
    EXPECT_EQ(saved.Created_at, "2023-01-01T00:00:00+00:00");
    EXPECT_TRUE(whole->Data.LegacyOrders.empty()) << "another account's store orders are not offered";
}

TEST_F(RestoreTest, EveryRestoreAsksTheStoreAndATimeOutOrFailureGoesOnWithout) {
    // Scripts are used up one per request: the first history call is held, the second fails, and
    // later ones answer with the history list.
    store->historyScripts = {HistoryScript::Hold, HistoryScript::Fail};
    store->history = {StoreOrder("GPA.old")};
    auto held = Watch(payment->RestoreOrders());
    Advance(std::chrono::seconds(39));
    // Passes spread over at least 50 ms of real time give background work a chance to end the
    // restore too early. At 39 virtual seconds it must still be waiting; the next second reaches
    // the 40 s limit.
    for (int i = 0; i < 50; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(held->Ended());
    Advance(std::chrono::seconds(1));
    PumpUntil([&] { return held->Ended(); });
    ASSERT_EQ(held->values.size(), 1u);
    ASSERT_TRUE(held->values[0]->IsOk());
    EXPECT_TRUE(held->values[0]->Data.LegacyOrders.empty());
    EXPECT_EQ(Logged("[中台] 获取原生订单信息超时！"), 1);

    EXPECT_TRUE(Restore()->Data.LegacyOrders.empty()) << "a failed history";
    EXPECT_EQ(StoreIds(Restore()->Data.LegacyOrders), std::vector<std::string>{"GPA.old"});
    store->history.push_back(StoreOrder("GPA.later"));
    EXPECT_EQ(StoreIds(Restore()->Data.LegacyOrders), (std::vector<std::string>{"GPA.old", "GPA.later"}))
        << "a store order made after the last restore";
    // The held call, the failed one and two answered ones: no restore reuses an earlier history.
    EXPECT_EQ(store->historyCalls.size(), 4u);

    // A late answer to the timed-out request changes nothing.
    const auto cachedBefore = CachedOrders().size();
    // A true result confirms that the timed-out request was still being held, so the steps below
    // really do process a late answer.
    EXPECT_TRUE(store->ReleaseHistory());
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(held->values.size(), 1u);
    EXPECT_EQ(CachedOrders().size(), cachedBefore);
}

struct ChannelCase {
    const char* name;
    const char* payType;
    UniversalSdkType channel;
    std::vector<std::string> offered;  // store ids, in the result's order
    std::vector<std::string> bound;    // "LegacyOrders" afterwards
};

class RestoreChannelTest : public RestoreFixture, public testing::WithParamInterface<ChannelCase> {
public:
    // Set in the constructor because the base SetUp launches the client with these values;
    // changing them in the test body would come too late.
    RestoreChannelTest() {
        payTypeName = GetParam().payType;
        payChannel = GetParam().channel;
    }
};

TEST_P(RestoreChannelTest, TheChannelDecidesWhichStoreOrdersAreFiltered) {
    // Seeds the list of bound ids before the restore, so a channel that consults it can be told
    // from one that does not.
    front.Cache->SetString("LegacyOrders", R"(["GPA.pre-bound"])");
    ClaimedElsewhere("GPA.known");
    // Ids 20 and 9 separate text order from numeric order: descending as text, "9" comes before
    // "20", while as numbers 20 would come first.
    store->history = {StoreOrder("GPA.pre-bound"), StoreOrder("GPA.known"), StoreOrder("GPA.n2", "20"),
                      StoreOrder("GPA.n9", "9")};
    const auto result = Restore();
    EXPECT_EQ(StoreIds(result->Data.LegacyOrders), GetParam().offered);
    EXPECT_EQ(Bound(), GetParam().bound);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, RestoreChannelTest,
    testing::Values(
        ChannelCase{"GooglePlay", "GooglePlay", UniversalSdkType::GooglePlay, {}, {"GPA.pre-bound", "GPA.known"}},
        // Filtered by the service orders and the service id, but the bound list is left alone.
        ChannelCase{"ZedazEva", "ZedazEva", UniversalSdkType::ZedazEva, {"GPA.pre-bound"}, {"GPA.pre-bound"}},
        // Unfiltered, by service id as text, descending, the ones without last.
        ChannelCase{"XiaoMi", "XiaoMi", UniversalSdkType::XiaoMi, {"GPA.n9", "GPA.n2", "GPA.pre-bound", "GPA.known"},
                    {"GPA.pre-bound"}}),
    [](const testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

// --- Goods delivery ----------------------------------------------------------------------

class PropTest : public RestoreFixture {
protected:
    // Orders accepted by Receive whose done action has not run yet, one entry per Receive call, so
    // the same order can appear twice.
    std::vector<V1::Order> Pending() {
        const std::string text = front.Cache->GetString("");
        return text.empty() ? std::vector<V1::Order>{} : platform::FromJson<std::vector<V1::Order>>(text);
    }
    // Fills just the fields these tests depend on. The payload is the item as JSON text, or absent
    // to stand for an order without one.
    static V1::Order OrderOf(std::int64_t id, V1::OrderStatus status, std::optional<std::string> payload) {
        V1::Order order;
        order.Id = id;
        order.Status = status;
        order.Payload = std::move(payload);
        return order;
    }
};

TEST_F(PropTest, OnlyAClaimedOrderIsHandedOverAndStaysPendingUntilDone) {
    Prop prop;
    std::vector<std::string> items;
    std::function<void()> done;
    // Stores the done action instead of running it, which keeps the order pending until the test
    // calls it. A second hand-over replaces the stored action.
    auto transaction = [&](const GenericItemConfig& item, std::function<void()> finish) {
        items.push_back(item.PropId.value_or(""));
        done = std::move(finish);
    };
    // A paid but unclaimed order is logged and dropped: the transaction does not run and no
    // pending entry is written.
    prop.Receive<GenericItemConfig>(OrderOf(7, V1::OrderStatus::Paid, R"({"propId":"gem100"})"), transaction);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(Logged("Receive: 7 Paid"), 1);
    EXPECT_TRUE(Pending().empty());

    const auto claimed = OrderOf(8, V1::OrderStatus::Claimed, R"({"productId":"gems_100","propId":"gem100"})");
    prop.Receive<GenericItemConfig>(claimed, transaction);
    prop.Receive<GenericItemConfig>(claimed, transaction);
    EXPECT_EQ(items, (std::vector<std::string>{"gem100", "gem100"}));
    EXPECT_EQ(Pending().size(), 2u);
    ASSERT_TRUE(done);
    // Only the second call's action is still held, yet both entries of order 8 go, so removal
    // works by order and not by call.
    done();
    EXPECT_TRUE(Pending().empty()) << "one done action takes both entries";
}

TEST_F(PropTest, APayloadThatIsNoItemThrowsAndTheOrderStaysPending) {
    Prop prop;
    bool called = false;
    auto transaction = [&](const GenericItemConfig&, std::function<void()>) { called = true; };
    // A missing payload and text that is not JSON both throw before the transaction runs. Each
    // attempt still leaves an entry, so the order is recorded as pending before its payload is
    // parsed.
    for (const std::optional<std::string>& payload : {std::optional<std::string>(), std::optional<std::string>("not json")}) {
        EXPECT_ANY_THROW(prop.Receive<GenericItemConfig>(OrderOf(9, V1::OrderStatus::Claimed, payload), transaction));
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(Pending().size(), 2u);
}

// --- End to end: the purchase faults' orders recovered by a restore ----------------------

class RestoreRecoveryTest : public RestoreFixture {
protected:
    void SetUp() override {
        RestoreFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the next line could use a Payment that was never built.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Run(payment->ListSku())->IsOk());
    }

    // The game's delivery: every claimed order the restore does not mark received.
    std::map<std::int64_t, int> DeliverRestored(Prop& prop, std::map<std::int64_t, int> given = {}) {
        const auto result = Restore();
        for (const auto& entry : result->Data.Orders) {
            // Skips orders the device never saw, which count as delivered elsewhere, and orders
            // whose claim has not succeeded.
            if (entry.Received || entry.Order.Status != V1::OrderStatus::Claimed) continue;
            const V1::Order order = entry.Order;
            prop.Receive<GenericItemConfig>(order, [&](const GenericItemConfig&, std::function<void()> done) {
                ++given[order.Id];
                // The done action clears the pending entry first, then ConfirmOrder settles the
                // order with Payment. Until both have run, the order is still recorded somewhere
                // as owed.
                done();
                payment->ConfirmOrder(order);
            });
        }
        return given;
    }
};

TEST_F(RestoreRecoveryTest, EveryPaidOrderOfTheFaultsIsDeliveredExactlyOnce) {
    // The store's answer lost: the purchase ends unsure, the order paid.
    store->payScripts.push_back(PayScript::Lost());
    auto lost = Watch(payment->Purchase(kGems, 1));
    PumpUntil([&] { return !store->payCalls.empty(); });
    // The store will never answer, so the purchase can end only through its own time limit; ten
    // virtual minutes go past it.
    Advance(std::chrono::minutes(10));
    PumpUntil([&] { return lost->Ended(); });
    ASSERT_FALSE(lost->values.at(0)->IsOk());
    const auto lostId = PaidOrder(0);

    // Every claim of the purchase fails.
    server->Faults().Set("/v1/Pay/Claim", emulator::Fault::Answer(500, "down", 15));
    auto failing = Watch(payment->Purchase(kGems, 1));
    UntilEveryClaimFailed(failing);
    ASSERT_TRUE(failing->error);
    const auto failedId = PaidOrder(1);

    // A purchase that worked but whose goods the game has not handed out yet.
    const auto bought = Run(payment->Purchase(kGems, 1));
    ASSERT_TRUE(bought->IsOk());

    Prop prop;
    auto given = DeliverRestored(prop);
    // Two orders reach this result because the restore claims them; the third was already claimed
    // and is still in the cache.
    EXPECT_EQ(given, (std::map<std::int64_t, int>{{lostId, 1}, {failedId, 1}, {bought->Data.Id, 1}}));
    given = DeliverRestored(prop, given);
    EXPECT_EQ(given.size(), 3u) << "a second restore hands out nothing again";
    for (const auto& [id, count] : given) EXPECT_EQ(count, 1) << id;

    for (const auto& order : server->Payments().OrdersOf(playerId)) {
        EXPECT_EQ(static_cast<int>(order.status), static_cast<int>(emulator::OrderStatus::Claimed)) << order.id;
        EXPECT_EQ(order.deliveries, 1) << order.id;
        // Stricter than the fixture's general check, which skips unpaid orders: here each order
        // must have been paid.
        ASSERT_TRUE(order.thirdPartyOrderId);
        EXPECT_EQ(store->ConfirmCount(*order.thirdPartyOrderId), 1) << "confirmed once in the run, order " << order.id;
    }
    EXPECT_TRUE(store->OpenPurchases().empty()) << "every store order closed";
    EXPECT_TRUE(CachedOrders().empty());
    EXPECT_TRUE(front.Cache->GetString("").empty() || front.Cache->GetString("") == "[]");
}

TEST_F(RestoreRecoveryTest, ARestoresClaimServedButUnansweredIsStillHandedOutOnce) {
    Prop prop;
    std::map<std::int64_t, int> given;
    // 1: the transport's own resend hears "already claimed"; 2: the resend is lost too.
    for (const int drops : {1, 2}) {
        const std::string storeOrder = "GPA.dropped-" + std::to_string(drops);
        const auto paid = PaidAtService(storeOrder);
        // The service carries out the claim but its answer is lost, so the client cannot tell
        // whether the order was delivered. Each round uses its own store id to keep the counts
        // apart.
        server->Faults().Set("/v1/Pay/Claim", emulator::Fault::ServedThenDropped(drops));
        given = DeliverRestored(prop, given);
        EXPECT_EQ(given[paid], 1) << drops;
        EXPECT_EQ(server->Payments().Deliveries(paid), 1) << drops;
        // At least once rather than exactly once: after an unsure claim the store order may be
        // confirmed again, while the goods must still be counted once.
        EXPECT_GE(store->ConfirmCount(storeOrder), 1) << drops;
    }
    // One more restore with no fault set shows that neither order is handed out again.
    given = DeliverRestored(prop, given);
    for (const auto& [id, count] : given) EXPECT_EQ(count, 1) << id;
}

TEST_F(RestoreRecoveryTest, ARestoreRacingAPurchaseHandsTheOrderOutOnce) {
    // The purchase's first claim fails unsure; the restore claims the order meanwhile.
    server->Faults().Set("/v1/Pay/Claim", emulator::Fault::Answer(500, "down", 1));
    std::vector<V1::Order> resolved;
    payment->OnPurchaseResolved.Add([&](const V1::Order& order) { resolved.push_back(order); });
    auto purchase = Watch(payment->Purchase(kGems, 1));
    // Stops while the purchase waits between its first and second claim, leaving the order paid
    // and free for the restore to claim.
    UntilClaimRetries(1);
    Prop prop;
    auto given = DeliverRestored(prop);
    ASSERT_EQ(given.size(), 1u);
    // Two seconds end the retry wait. The purchase then finds the order already handed out, so it
    // must finish with a failed answer and not raise OnPurchaseResolved, which could make the game
    // deliver again.
    Advance(std::chrono::seconds(2));
    PumpUntil([&] { return purchase->Ended(); });
    ASSERT_EQ(purchase->values.size(), 1u);
    EXPECT_FALSE(purchase->values[0]->IsOk()) << "the restore handed it out already";
    EXPECT_TRUE(resolved.empty());
    EXPECT_TRUE(CachedOrders().empty());
    EXPECT_EQ(server->Payments().Deliveries(PaidOrder()), 1);
}

}  // namespace
}  // namespace accounts_test
