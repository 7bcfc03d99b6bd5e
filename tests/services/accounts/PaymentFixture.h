#pragma once

// The purchase front end over loopback: the account fixture's emulator and agent hub with the store
// stand-in as the distribution's pay agent, a guest player signed in, the UI hooks recorded, and
// helpers that step the main thread and the process clock.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AccountFixture.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "json/Json.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Payments/Payment.h"
#include "services/accounts/StateManager/RealNameStateManager/RealNameStateManager.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "storestandin/StoreStandIn.h"
#include "task/VirtualClock.h"

namespace Tandelle::Services::Accounts::Features::detail {
// SetUp passes false before launching, so a ready state set by an earlier test in the same process
// does not carry over.
void SetStoreReadyForTests(bool ready);
}

namespace accounts_test {

using namespace Tandelle::Services::Accounts::Features;
namespace V1 = Tandelle::Payment::V1;

// Both ids are dereferenced straight from Parse, so the literals must stay well-formed. AddSkus
// registers this one as the consumable with store product gems_100, and kCastle as the one-time
// item.
inline const platform::Guid kGems = *platform::Guid::Parse("6f1c2d3e-0000-4000-8000-000000000001");
inline const platform::Guid kCastle = *platform::Guid::Parse("6f1c2d3e-0000-4000-8000-000000000002");

// What a stream delivered.
template <class T>
struct Seen {
    std::vector<T> values;
    std::exception_ptr error;
    bool completed = false;
    // An error and a completion both end a stream, so a true result does not mean success; Run
    // checks error separately.
    bool Ended() const { return completed || error; }
};

class PaymentFixture : public AccountFixture {
protected:
    // Reads payTypeName and payChannel when called, so a derived fixture has to change them
    // earlier, for example in its constructor as RestoreChannelTest does.
    void Configure(CoreKit::Config::GameConfig& game) override {
        storestandin::StoreStandIn::Register();
        auto pay = std::make_shared<CoreKit::Config::NativePaymentType>();
        pay->Type = payTypeName;
        game.Distro.PayTypes = CoreKit::Config::PayTypeList{pay};
        game.Distro.BuildConfig.payAgentConfigs = {storestandin::StoreStandIn::Config(payChannel)};
    }

    void SetUp() override {
        AccountFixture::SetUp();
        engine::Application::SetCurrentCultureName("en-US");
        detail::SetStoreReadyForTests(false);
        Launch();
        // With child_ set, the session comes from it and no guest is created here. playerId,
        // userId and token then keep their defaults, so helpers that look up orders by playerId do
        // not apply.
        if (child_) {
            front.Context->SetToken(child_->token);
            manager->State->User.Id = child_->userId;
        } else {
            bool created = false;
            const auto account = server->Accounts().GuestLogin("device-1", "", created);
            playerId = account.playerId;
            userId = account.id;
            token = server->Accounts().CreateSession(account.id, "Guest", "").token;
            front.Context->SetToken(token);
            manager->State->User.Id = account.id;
        }

        store = storestandin::StoreStandIn::Find();
        ASSERT_NE(store, nullptr);
        // Without an emulator in this process there is no order to mark paid, so the callback is
        // left unset; AddSkus is skipped below for the same reason.
        if (server)
            store->serverNotify = [this](std::int64_t orderId, const std::string& storeOrderId) {
                server->Payments().MarkPaid(orderId, storeOrderId);
            };
        // Keyed by the productId inside each SKU's itemConfig. The text 4.999 differs from the
        // service's own $4.99 for gems, so a result shows which source its price came from.
        store->prices = {{"gems_100", {"4.999", "USD"}}, {"castle", {"4.5", "USD"}}};

        uiParent = engine::GameObject::Create("AccountsCanvas");
        Accounts::AccountSdkController::ShowLoadingCloudSaveParent = engine::Ref<engine::Transform>(&uiParent->transform());
        Accounts::AccountSdkController::ShowLoadingTransformParent = engine::Ref<engine::Transform>(&uiParent->transform());
        using Accounts::Utils::CommonUiUtil;
        // The hook lists are static and the lambdas capture this fixture, so each handle is kept
        // for removal. Seconds are cut to whole numbers: 2.9 is recorded as "loading 2".
        hooks_.push_back({1, CommonUiUtil::ShowLoadingAction.Add([this](const std::any&, float seconds, const std::string&) {
                              ui.push_back("loading " + std::to_string(static_cast<int>(seconds)));
                          })});
        hooks_.push_back({2, CommonUiUtil::HideLoadingAction.Add([this](const std::any&) { ui.push_back("hide"); })});
        hooks_.push_back({3, CommonUiUtil::ShowMsgAction.Add([this](const std::any&, const std::string& text, float seconds) {
                              ui.push_back("toast " + std::to_string(static_cast<int>(seconds)) + " " + text);
                          })});

        if (server) AddSkus();
        payment = std::make_unique<Payment>(front.Client->Client->AsHttpClient(), false, settings);
    }

    void AddSkus() {
        server->Payments().AddSku({.id = kGems.ToString(), .type = emulator::SkuType::Consumable, .name = "Gems", .desc = "",
                                   .price = 499, .locPrice = "$4.99",
                                   .itemConfig = R"({"productId":"gems_100","propId":"gem100"})", .payType = 6});
        server->Payments().AddSku({.id = kCastle.ToString(), .type = emulator::SkuType::OneTime, .name = "Castle", .desc = "",
                                   .price = 450, .locPrice = "$4.50",
                                   .itemConfig = R"({"productId":"castle","propId":"castle"})", .payType = 6});
    }

    void TearDown() override {
        // Payment goes first, while the hooks, UI parents and client it may use still exist.
        payment.reset();
        using Accounts::Utils::CommonUiUtil;
        // Removal goes by position, so the indexes must follow the order of the push_back calls in
        // SetUp.
        CommonUiUtil::ShowLoadingAction.Remove(hooks_[0].second);
        CommonUiUtil::HideLoadingAction.Remove(hooks_[1].second);
        CommonUiUtil::ShowMsgAction.Remove(hooks_[2].second);
        // The purchase check sits in a singleton, so one installed by a test would otherwise apply
        // to the next test too.
        RealNameStateManager::Instance().SetCanPurchaseFunc(nullptr);
        Accounts::AccountSdkController::ShowLoadingCloudSaveParent = {};
        Accounts::AccountSdkController::ShowLoadingTransformParent = {};
        AccountFixture::TearDown();
    }

    // One main-thread pass: the dispatcher and the engine messages (the store's answers).
    static void Step() { engine::Engine::Tick(0.0f); }

    // Steps until `done`; fails the test after 20 s of wall time.
    static bool PumpUntil(const std::function<bool()>& done) {
        // Real time, not the virtual clock: a condition that waits on a virtual timer runs into
        // this limit unless the test calls Advance first.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            Step();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "not reached within 20 s";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // One extra pass after the condition holds runs follow-up work that the last pass may have
        // queued.
        Step();
        return true;
    }

    // The callbacks share ownership of the record, so a notification arriving after the caller has
    // dropped its pointer still has a place to be written.
    template <class T>
    static std::shared_ptr<Seen<T>> Watch(const rx::Observable<T>& stream) {
        auto seen = std::make_shared<Seen<T>>();
        stream.Subscribe([seen](const T& v) { seen->values.push_back(v); }, [seen](std::exception_ptr e) { seen->error = e; },
                         [seen] { seen->completed = true; });
        return seen;
    }

    // The stream's one value, stepping the main thread until it ends.
    template <class T>
    static T Run(const rx::Observable<T>& stream) {
        auto seen = Watch(stream);
        PumpUntil([&] { return seen->Ended(); });
        EXPECT_FALSE(seen->error) << "error notification";
        EXPECT_EQ(seen->values.size(), 1u);
        // A stream that ended without a value gives a default T, which is null for pointer-like
        // answers. The expectations above do not stop the test, so callers check before
        // dereferencing.
        return seen->values.empty() ? T{} : seen->values.front();
    }

    template <class T>
    static T RunTask(platform::Task<T> task) {
        PumpUntil([&] { return task.IsCompleted(); });
        return task.Result();
    }

    // Engine log entries holding `text`.
    int Logged(const std::string& text) const {
        int n = 0;
        // Counts entries, not occurrences: a message holding the text twice adds one.
        for (const auto& entry : engineLog.Entries()) n += entry.message.find(text) != std::string::npos;
        return n;
    }
    // Steps until the claim step has failed `n` times and waits for its next attempt.
    void UntilClaimRetries(int n) {
        // Compares with the count over the entire log, so n includes retries of earlier purchases
        // in the same test.
        PumpUntil([&] { return Logged("claimOrder retrying... ") == n; });
    }

    // A purchase whose every claim fails: steps it through its 15 attempts to its error notification.
    template <class T>
    void UntilEveryClaimFailed(const std::shared_ptr<Seen<T>>& purchase) {
        // Fifteen attempts have fourteen waits between them, so the loop runs for claims 1 to 14
        // and moves the clock 28 s in total. The fifteenth failure ends the purchase instead of
        // logging another retry.
        for (int claim = 1; claim < 15; ++claim) {
            UntilClaimRetries(claim);
            Step();
            Advance(std::chrono::seconds(2));
        }
        PumpUntil([&] { return purchase->Ended(); });
    }

    // Moves the process-wide clock but runs no main-thread pass, so results that need the main
    // thread show up after the next Step.
    static void Advance(std::chrono::milliseconds by) { platform::VirtualClock::Instance().Advance(by); }

    // The emulator's order made for the store's n-th pay call.
    std::int64_t PaidOrder(std::size_t n = 0) const { return std::stoll(store->payCalls.at(n).orderId); }

    // Nothing lost, nothing twice: every order the player paid was delivered once and its store order
    // confirmed once; none is left paid and undelivered.
    void ExpectEveryPaidOrderDeliveredOnce() {
        for (const auto& order : server->Payments().OrdersOf(playerId)) {
            if (!order.thirdPartyOrderId) continue;  // never paid
            EXPECT_EQ(static_cast<int>(order.status), static_cast<int>(emulator::OrderStatus::Claimed)) << order.id;
            EXPECT_EQ(order.deliveries, 1) << order.id;
            EXPECT_EQ(store->ConfirmCount(*order.thirdPartyOrderId), 1) << order.id;
        }
    }

    // Reads the client's own cache rather than the service. An absent list comes back as empty
    // text, which is not valid JSON and is therefore handled before parsing.
    std::vector<V1::Order> CachedOrders() {
        const std::string text = front.Cache->GetString("Orders");
        return text.empty() ? std::vector<V1::Order>{} : platform::FromJson<std::vector<V1::Order>>(text);
    }

    // The distribution's pay channel; a derived fixture may change both before SetUp.
    std::string payTypeName = "GooglePlay";
    UniversalSdkType payChannel = UniversalSdkType::GooglePlay;
    PaymentSettings settings;
    std::unique_ptr<Payment> payment;
    storestandin::StoreStandIn* store = nullptr;
    std::int64_t playerId = 0;
    std::int64_t userId = 0;
    std::string token;
    std::vector<std::string> ui;
    engine::Ref<engine::GameObject> uiParent;

private:
    std::vector<std::pair<int, std::uint64_t>> hooks_;
};

}  // namespace accounts_test
