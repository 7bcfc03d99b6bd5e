// The purchase road end to end over loopback (the in-process emulator, the store stand-in answering
// at once, the main thread stepped by the benchmark), and ListOrder with 1,000 orders in the order
// cache, which it reads at every call.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "android/CurrentActivity.h"
#include "android/EngineMessage.h"
#include "android/JavaRegistry.h"
#include "android/ScriptedFake.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "emulator/Emulator.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "json/Json.h"
#include "net/HostRouting.h"
#include "prefs/PrefsStore.h"
#include "services/accounts/Features/Payments/Payment.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/core/Libs/CacheAdaptor/ConcreteDataFileAgent.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "storestandin/StoreStandIn.h"
#include "task/MainThreadDispatcher.h"

namespace {

using namespace Tandelle::Services;
using namespace Tandelle::Services::Accounts;
using namespace Tandelle::Services::Accounts::Features;
using CoreKit::Config::UniversalSdkType;

// Measures purchases and order listings through the real service classes, with an emulator on
// loopback as the backend. A Launch sets up everything in its constructor, down to a signed-in
// session and a first SKU listing, so the timed loops only call the Payment and wait. Waiting
// means ticking the engine on the calling thread, since nobody else runs its main loop. Much of
// what Launch touches is process-wide (engine, routing, current activity, account manager
// instance), so only one may exist at a time, and its destructor takes the pieces down again.
const platform::Guid kGems = *platform::Guid::Parse("6f1c2d3e-0000-4000-8000-000000000001");

// One launch: emulator, agent hub with the store stand-in, a signed-in guest, a Payment.
struct Launch {
    Launch() {
        engine::Debug::SetConsoleOutput(false);
        engine::Engine::Reset();
        // The constructing thread becomes the main thread for both the dispatcher and the agent
        // hub, so Await has to be called from that same thread.
        platform::MainThreadDispatcher::Instance().SetMainThread();
        CoreKit::Agent::AgentHub::SetMainThreadId(std::this_thread::get_id());
        // Messages from the Android side go straight into the engine's objects by path and method
        // name.
        android::SetEngineMessageSink([](const std::string& path, const std::string& method, const std::string& text) {
            engine::Engine::SendMessage(path, method, text);
        });
        activity = android::ScriptedFake::Register("com.tandelle.app.GameActivity");
        android::SetCurrentActivity(activity->NewInstance());
        // The process id keeps parallel runs apart; a folder left by an earlier process with the
        // same id is deleted first.
        root = std::filesystem::temp_directory_path() / ("bench-payment-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        engine::Application::SetPersistentDataPath(root.string());
        platform::PrefsStore::CloseDefault();
        auto files = std::make_shared<Core::Libs::ConcreteDataFileAgent>();
        Core::Libs::DataHelper::Instance().Init(files, files, true);

        // Registered before the config below refers to it and before Find looks it up.
        storestandin::StoreStandIn::Register();
        auto config = std::make_shared<CoreKit::Config::GameConfig>();
        config->Id = "1001";
        config->Distro.Id = "d7";
        config->Distro.GrantTypes = CoreKit::Config::GrantTypeList{};
        auto pay = std::make_shared<CoreKit::Config::NativePaymentType>();
        pay->Type = "GooglePlay";
        config->Distro.PayTypes = CoreKit::Config::PayTypeList{pay};
        config->Distro.BuildConfig.payAgentConfigs = {storestandin::StoreStandIn::Config(UniversalSdkType::GooglePlay)};
        CoreKit::Config::SdkConfigManager::setGameConfig(config);

        emulator::EmulatorOptions options;
        options.recordRequests = false;
        options.passwordIterations = 1000;
        server = std::make_unique<emulator::Emulator>(options);
        server->Start();
        // The port is known only after Start, so the client is given a made-up host name and this
        // route leads it to the emulator.
        platform::HostRouting::Add("sdk.bench", "127.0.0.1:" + std::to_string(server->Port()));
        // The price is in hundredths: 499 goes with the text $4.99. Its id is the one the purchase
        // benchmark buys.
        server->Payments().AddSku({.id = kGems.ToString(), .type = emulator::SkuType::Consumable, .name = "Gems",
                                   .desc = "", .price = 499, .locPrice = "$4.99",
                                   .itemConfig = R"({"productId":"gems_100"})", .payType = 6});

        front.Context = std::make_shared<Core::SdkContext>(Core::SdkContext::From("d7", "zh", "1.0", "1001"));
        front.Client = std::make_shared<Core::TandelleSdkHttpClient>(
            "http://sdk.bench", false, Tandelle::RPC::RPCClient::CertificateValidationPolicy::Loose);
        front.Context->PrepareHttpClient(front.Client->Client->AsHttpClient());
        front.Cache = std::make_shared<Core::Libs::SdkCache>("1001");
        front.AgentAdaptor = std::make_shared<Core::AgentAdaptor>();
        // Called by hand, as no real Android agent is there to report its creation.
        front.AgentAdaptor->AgentHub->recvAndroidAgentCreated();
        manager = std::make_shared<AccountStateManager>(front, config);
        // Published before the Payment is built and cleared again in the destructor before the
        // manager is released.
        AccountStateManager::Instance.store(manager);

        bool created = false;
        const auto account = server->Accounts().GuestLogin("bench-device", "", created);
        playerId = account.playerId;
        // The token comes from the emulator's own session for the guest, so requests made through
        // this context belong to an account the server knows.
        front.Context->SetToken(server->Accounts().CreateSession(account.id, "Guest", "").token);
        manager->State->User.Id = account.id;
        store = storestandin::StoreStandIn::Find();
        if (!store) throw std::runtime_error("no store stand-in");
        // Closes the purchase loop without a real store: the store's notice marks the order paid
        // directly in the emulator. The callback holds this Launch, so the object must not move
        // and must outlive any purchase.
        store->serverNotify = [this](std::int64_t id, const std::string& storeOrder) { server->Payments().MarkPaid(id, storeOrder); };
        payment = std::make_unique<Payment>(front.Client->Client->AsHttpClient(), true);
        // Lists the SKUs once before any timing; a failure here ends the setup with an exception.
        if (!Await(payment->ListSku())) throw std::runtime_error("listing failed");
    }

    ~Launch() {
        // Users go before what they use: the Payment first, then the account manager, and only
        // then the server and the HTTP client held in front.
        payment.reset();
        AccountStateManager::Instance.store(nullptr);
        manager.reset();
        server->Stop();
        front = {};
        platform::HostRouting::Clear();
        // The preference store is closed before its folder is deleted further down.
        platform::PrefsStore::CloseDefault();
        engine::Engine::Reset();
        android::SetEngineMessageSink(nullptr);
        android::SetCurrentActivity(nullptr);
        std::filesystem::remove_all(root);
    }

    // Steps the main thread until the stream's one result; true when it is Ok.
    template <class T>
    static bool Await(const rx::Observable<T>& stream) {
        // 0 means still waiting, 1 an Ok result, 2 a failed or null result or a stream error. The
        // callbacks share ownership, so one that fires late doesn't write to a dead local. A
        // stream that ends with neither a value nor an error would keep this loop waiting.
        auto ok = std::make_shared<std::atomic<int>>(0);
        stream.Subscribe([ok](const T& r) { *ok = r && r->IsOk() ? 1 : 2; }, [ok](std::exception_ptr) { *ok = 2; });
        while (*ok == 0) {
            // A zero time step runs pending main-thread work without moving game time forward; the
            // yield lets the network threads get on.
            engine::Engine::Tick(0.0f);
            std::this_thread::yield();
        }
        return *ok == 1;
    }

    std::shared_ptr<android::ScriptedFake> activity;
    std::filesystem::path root;
    std::unique_ptr<emulator::Emulator> server;
    AccountFrontServices front;
    std::shared_ptr<AccountStateManager> manager;
    std::unique_ptr<Payment> payment;
    // Not owned; the pointer comes from StoreStandIn::Find.
    storestandin::StoreStandIn* store = nullptr;
    std::int64_t playerId = 0;
};

void BM_PurchaseEndToEnd(benchmark::State& state) {
    // Built once, outside the loop, so start-up and sign-in aren't part of the purchase time.
    Launch launch;
    for (auto _ : state) {
        if (!Launch::Await(launch.payment->Purchase(kGems, 1))) state.SkipWithError("purchase failed");
        // The game delivers: the cache stays small.
        launch.front.Cache->Delete(Payment::CacheTag);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PurchaseEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListOrderWith1000CachedOrders(benchmark::State& state) {
    Launch launch;
    std::vector<Tandelle::Payment::V1::Order> cached(1000);
    for (std::size_t i = 0; i < cached.size(); ++i) {
        // Ids run from 1,000,000 to 1,000,999, and the store order ids end in 0 to 999, so no two
        // cached orders coincide.
        cached[i].Id = static_cast<std::int64_t>(1'000'000 + i);
        cached[i].Status = Tandelle::Payment::V1::OrderStatus::Claimed;
        cached[i].Payload = R"({"productId":"gems_100","propId":"gem100"})";
        cached[i].Third_party_order_id = "GPA.0000-" + std::to_string(i);
    }
    // Stored under the same tag the purchase benchmark deletes after each purchase. Here the loop
    // leaves it in place, so the orders are written once and not per iteration.
    launch.front.Cache->SetString(Payment::CacheTag, platform::ToJson(cached));
    for (auto _ : state)
        if (!Launch::Await(launch.payment->ListOrder())) state.SkipWithError("ListOrder failed");
}
// Wall time, because the call waits for the emulator's answer and most of that wait isn't work of
// this thread.
BENCHMARK(BM_ListOrderWith1000CachedOrders)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
