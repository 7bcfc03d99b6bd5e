/*
 * Builds a working account SDK launch for a test and undoes it afterwards. SetUp prepares the data
 * folder and stores, then logging and the game configuration, then the server and its host route,
 * and last the front services that use them. A test calls Launch to get a manager over that front
 * and reads results through Await, an EventRecorder, the log lines or the raw settings files. Much
 * of this state is process-wide, so TearDown has to clear it. With child_ set, the fixture works
 * on a folder and server that another process owns.
 */
#pragma once

// One launch of the account SDK over loopback: the emulator behind the real SDK HTTP client, a
// request context attached to its HTTP client, fresh plain and secure stores, the agent hub with
// a Java account agent that records its calls, and the SDK's log kept in memory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corekit/AgentTestSupport.h"
#include "emulator/Emulator.h"
#include "engine/Application.h"
#include "net/HostRouting.h"
#include "prefs/PrefsStore.h"
#include "prefs/SecureStore.h"
#include "rx/Observable.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/core/Libs/CacheAdaptor/ConcreteDataFileAgent.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/Logger/ConcreteLog.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "task/MainThreadDispatcher.h"

namespace accounts_test {

using namespace Tandelle::Services;
using namespace Tandelle::Services::Accounts;
using CoreKit::Config::UniversalSdkType;

constexpr const char* kHost = "sdk.test";
constexpr const char* kGameId = "1001";
constexpr const char* kDistroId = "d7";
// The emulator's clock returns this fixed value, so its idea of the time does not depend on when
// the test runs.
constexpr std::int64_t kNow = 1'700'000'000;

// Makes a new configuration on each call, so a test can change its own freely. The defaults give
// the grants Password then Guest; with passwordGrant false there is Guest alone and allowLogin has
// no effect.
inline std::shared_ptr<CoreKit::Config::GameConfig> Config(bool passwordGrant = true,
                                                          CoreKit::Config::PasswordAuthAccountType allowLogin =
                                                              CoreKit::Config::PasswordAuthAccountType::PhoneAndEmail) {
    auto config = std::make_shared<CoreKit::Config::GameConfig>();
    config->Id = kGameId;
    config->Distro.Id = kDistroId;
    CoreKit::Config::GrantTypeList grants;
    if (passwordGrant) {
        auto password = std::make_shared<CoreKit::Config::PasswordAuthGrantType>();
        password->Type = "Password";
        password->AllowLogin = allowLogin;
        password->AllowRegister.emplace();
        // Registration stays with phone accounts whatever allowLogin says.
        password->AllowRegister->AccountType = CoreKit::Config::PasswordAuthAccountType::Phone;
        grants.push_back(password);
    }
    auto guest = std::make_shared<CoreKit::Config::NativeAuthGrantType>();
    guest->Type = "Guest";
    grants.push_back(guest);
    config->Distro.GrantTypes = grants;
    config->Distro.BuildConfig.accountAgentConfigs = {corekit_test::AgentConfigFor(
        CoreKit::Config::StageAccountAgent::AndroidAccountAgent, CoreKit::Config::AndroidAgentType::GoogleAccount,
        UniversalSdkType::Google)};
    return config;
}

// What the account events said, in order.
class EventRecorder {
public:
    // The handlers capture this recorder, so it must stay at one address while subscribed.
    EventRecorder() {
        renew_ = SdkEvents::RenewResultAction.Add([this](const AccountGenericResult& r) { seen.push_back({"renew", r}); });
        login_ = SdkEvents::LoginResultAction.Add([this](const AccountGenericResult& r) { seen.push_back({"login", r}); });
        logout_ = SdkEvents::LogoutAction.Add([this](bool flag) { logouts.push_back(flag); });
    }
    // The actions are static and outlive the recorder; a handler left behind would write into a
    // destroyed object.
    ~EventRecorder() {
        SdkEvents::RenewResultAction.Remove(renew_);
        SdkEvents::LoginResultAction.Remove(login_);
        SdkEvents::LogoutAction.Remove(logout_);
    }
    // Covers renew and login results. Logouts go to their own vector, so their place among the
    // results is not kept.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, result] : seen) names.push_back(name);
        return names;
    }

    std::vector<std::pair<std::string, AccountGenericResult>> seen;
    std::vector<bool> logouts;

private:
    std::uint64_t renew_, login_, logout_;
};

// A second process of a test: it runs on the first one's data folder against its emulator.
struct ChildRun {
    std::filesystem::path root;
    int serverPort = 0;
    std::string token;
    std::int64_t userId = 0;
    std::int64_t orderId = 0;

    static constexpr const char* Variable = "APPMAIN_TEST_CHILD";
    // "port token user order root", as the first process wrote it; none outside a child.
    static std::optional<ChildRun> FromEnvironment() {
        const char* text = std::getenv(Variable);
        if (text == nullptr) return std::nullopt;
        std::istringstream in(text);
        ChildRun run;
        std::string root;
        in >> run.serverPort >> run.token >> run.userId >> run.orderId;
        // The root comes last and takes the rest of the line, so a folder name with spaces
        // survives. The token is read as one word and must not be empty: from "8080  7 9 /tmp/x"
        // the token would be 7 and the user 9, and reading the order would fail at /tmp/x.
        std::getline(in >> std::ws, root);
        // A failed read sticks to the stream, so this one check also covers a bad port or id.
        if (in.fail() || root.empty()) return std::nullopt;
        run.root = root;
        return run;
    }
    std::string ToEnvironment() const {
        // The order of the fields must match the reads in FromEnvironment.
        return std::string(Variable) + "=" + std::to_string(serverPort) + " " + token + " " + std::to_string(userId) + " " +
               std::to_string(orderId) + " " + root.string();
    }
};

class AccountFixture : public corekit_test::AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        // The process id and test name keep parallel runs apart; a child takes the first process's
        // folder to find its data.
        root_ = child_ ? child_->root
                       : std::filesystem::temp_directory_path() /
                             ("accounts-" + std::to_string(::getpid()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!child_) std::filesystem::remove_all(root_);
        // The path is set before the default stores are closed, so that their next use opens files
        // under this root.
        engine::Application::SetPersistentDataPath((root_ / "persistent").string());
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        auto agent = std::make_shared<Core::Libs::ConcreteDataFileAgent>();
        Core::Libs::DataHelper::Instance().Init(agent, agent, true);
        sdkLog = std::make_shared<Core::Libs::ConcreteLog>();
        Core::Libs::LogHelper::Instance().Init(sdkLog, true);
        Core::Libs::LogHelper::IsShowLog = true;

        config = Config();
        // An override sees a filled config, while front, server and manager are still empty.
        Configure(*config);
        CoreKit::Config::SdkConfigManager::setGameConfig(config);
        javaAccount = JavaAgent("GoogleAccount");

        if (child_) {
            platform::HostRouting::Add(kHost, "127.0.0.1:" + std::to_string(child_->serverPort));
        } else {
            emulator::EmulatorOptions options;
            options.testMode = true;
            options.passwordIterations = 1000;
            options.clock = [] { return kNow; };
            server = std::make_unique<emulator::Emulator>(options);
            // The port is read after the start. The client's address below names just the host;
            // the route supplies the port.
            server->Start();
            platform::HostRouting::Add(kHost, "127.0.0.1:" + std::to_string(server->Port()));
        }

        front.Context = std::make_shared<Core::SdkContext>(Core::SdkContext::From(kDistroId, "zh", "1.0", kGameId));
        front.Context->SetUniqueId("device-1");
        front.Client = std::make_shared<Core::TandelleSdkHttpClient>(
            std::string("http://") + kHost, false, Tandelle::RPC::RPCClient::CertificateValidationPolicy::Loose);
        front.Context->PrepareHttpClient(front.Client->Client->AsHttpClient());
        front.Cache = std::make_shared<Core::Libs::SdkCache>(kGameId);
        front.AgentAdaptor = std::make_shared<Core::AgentAdaptor>();
        front.AgentAdaptor->AgentHub->recvAndroidAgentCreated();
    }

    void TearDown() override {
        // Launch leaves two owners of the manager, this slot and the member. Both let go before
        // the server stops and the front's client and cache are released.
        AccountStateManager::Instance.store(nullptr);
        manager.reset();
        if (server) server->Stop();
        front = {};
        server.reset();
        platform::HostRouting::Clear();
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        Core::Libs::LogHelper::IsShowLog = false;
        Core::Libs::LogHelper::Instance().Init(nullptr, true);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        AgentFixture::TearDown();
        // A child leaves the folder to the process that owns it.
        if (!child_) std::filesystem::remove_all(root_);
    }

    // Changes to the distribution before the agent hub is made.
    virtual void Configure(CoreKit::Config::GameConfig&) {}

    // A new launch: a manager made over the fixture's front and published.
    std::shared_ptr<AccountStateManager> Launch(std::shared_ptr<CoreKit::Config::GameConfig> withConfig = nullptr) {
        // A second call builds the new manager while the previous one is still held, then replaces
        // it in the member and the slot. Both are made over the same front.
        manager = std::make_shared<AccountStateManager>(front, withConfig ? withConfig : config);
        AccountStateManager::Instance.store(manager);
        return manager;
    }

    // The stream's last value, draining the main thread while waiting; fails the test after 20 s.
    template <class T>
    static std::optional<T> Await(const rx::Observable<T>& stream) {
        // The callbacks share ownership of these two, so one that arrives after a time-out does
        // not write into this function's ended frame.
        auto value = std::make_shared<std::optional<T>>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto subscription = stream.Subscribe([value](const T& v) { *value = v; },
                                             [done](std::exception_ptr) { *done = true; }, [done] { *done = true; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // An error ends the wait just as completion does, and its details are dropped; the result
        // is then the last value before it, or nothing.
        while (!*done) {
            // Work queued for the main thread needs this call to run; with sleeping alone, a
            // stream that depends on it would not finish.
            platform::MainThreadDispatcher::Instance().Drain();
            if (std::chrono::steady_clock::now() > deadline) {
                // This failure does not stop the test: the function still returns, perhaps with
                // nothing, so callers must check before dereferencing.
                ADD_FAILURE() << "no answer within 20 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        subscription.Dispose();
        return *value;
    }

    // A stored pair holding only a session.
    void StorePair(const std::string& token, UniversalSdkType loginBy) {
        SdkStateCache pair;
        pair.Session.emplace();
        pair.Session->Token = token;
        pair.Session->LoginBy = loginBy;
        Cache::SaveSdkStateCache(*front.Cache, pair);
    }

    // Every byte of the plain settings, write-ahead log included.
    std::string PlainSettingsBytes() const { return FileBytes("prefs.db"); }
    std::string SecureSettingsBytes() const { return FileBytes("secure_prefs.db"); }

    // Every line the SDK log and the engine log hold.
    std::vector<std::string> AllLogLines() const {
        // An engine entry adds two strings, message and stack trace, so the size is not the number
        // of entries.
        std::vector<std::string> lines;
        for (const auto& entry : engineLog.Entries()) {
            lines.push_back(entry.message);
            lines.push_back(entry.stackTrace);
        }
        for (const auto& entry : sdkLog->Entries()) lines.push_back(entry.data);
        return lines;
    }

    std::shared_ptr<CoreKit::Config::GameConfig> config;
    std::shared_ptr<android::ScriptedFake> javaAccount;
    std::unique_ptr<emulator::Emulator> server;
    AccountFrontServices front;
    std::shared_ptr<AccountStateManager> manager;
    std::shared_ptr<Core::Libs::ConcreteLog> sdkLog;
    engine::LogCapture engineLog;
    // Set by a fixture that runs as a second process (before SetUp): no emulator of its own.
    std::optional<ChildRun> child_;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::string FileBytes(const std::string& name) const {
        std::string all;
        // Recent writes may still be in the -wal file alone, so both files are joined. A file that
        // does not exist adds nothing, so an empty result can also mean that no store was written.
        for (const char* suffix : {"", "-wal"}) {
            std::ifstream in((root_ / "persistent" / name).string() + suffix, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }

    std::filesystem::path root_;
};

}  // namespace accounts_test
