/*
 * Follows modules from a signed list to their entry points. Trust() signs a list for the given
 * module bytes and puts it in the scripted catalog; Check and LoadAssembly then hold a module's
 * name and bytes against that list, and a record file keeps the newest release loaded. The runtime
 * is a singleton shared by the tests, so they compare its counts with a value taken beforehand,
 * and the fixture puts back the settings it changes.
 */
#include <gtest/gtest.h>

#include "assets/AssetCatalog.h"
#include "engine/Application.h"
#include "crypto/Base64.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "fixtures/assets/ScriptedCatalog.h"
#include "fixtures/modules/TrustedModules.h"
#include "json/Json.h"
#include "modules/ModuleRuntime.h"
#include "modules/SignedModuleList.h"

using platform::ModuleLoadError;
using platform::ModuleRuntime;
using platform::SignedModuleList;

namespace {

class ModuleRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog_ = std::make_shared<fixtures::ScriptedCatalog>();
        platform::AssetCatalog::SetCurrent(catalog_);
        // The settings belong to the singleton and outlive the test, so the originals are kept for
        // TearDown. Only the record path changes: it points into this test's own directory, so a
        // release number written by one test cannot make another refuse its list.
        saved_ = ModuleRuntime::Instance().TrustSettings();
        auto settings = saved_;
        settings.releaseRecord = (release_.path() / "record").string();
        ModuleRuntime::Instance().SetTrustSettings(settings);
    }
    void TearDown() override {
        ModuleRuntime::Instance().SetTrustSettings(saved_);
        platform::AssetCatalog::SetCurrent(nullptr);
    }

    // Replaces the whole list stored under the fixture's key, so modules named in an earlier call
    // are no longer listed. It needs the catalog that SetUp creates.
    void Trust(const std::map<std::string, std::string>& modules) { catalog_->local[trust_.ListKey()] = trust_.SignedList(modules); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    engine::EngineResetScope engine_;
    fixtures::TrustedModules trust_;
    std::shared_ptr<fixtures::ScriptedCatalog> catalog_;
    fixtures::TempDir release_;
    platform::ModuleTrustSettings saved_;
};

TEST(SignedModuleListTest, VerifiesOnlyTheSignedTextWithItsKey) {
    auto keys = SignedModuleList::GenerateKeyPair();
    auto other = SignedModuleList::GenerateKeyPair();
    platform::ModuleList list;
    // A SHA-256 digest in hex has 64 characters, so this value has the right shape without any
    // module behind it.
    list.modules.push_back({"A.dll", std::string(64, 'a')});
    std::string signedText = SignedModuleList::Sign(list, keys.privateKeyPem);

    auto verified = SignedModuleList::Verify(signedText, keys.publicKeyPem);
    ASSERT_EQ(verified.modules.size(), 1u);
    EXPECT_EQ(verified.modules[0].name, "A.dll");

    // The text is intact here and only the key differs, so the failure comes from the key alone.
    EXPECT_THROW(SignedModuleList::Verify(signedText, other.publicKeyPem), platform::ModuleTrustError);

    // A payload changed after signing (a digest swapped in) no longer verifies.
    auto doc = platform::ParseJsonDocument(signedText);
    // The forged list is well formed and keeps the signature of the original, so only the mismatch
    // between payload and signature is left to refuse it.
    platform::ModuleList forged = list;
    forged.modules[0].sha256 = std::string(64, 'b');
    doc["payload"] = platform::Base64::Encode(platform::ToJson(forged));
    EXPECT_THROW(SignedModuleList::Verify(platform::DumpJson(doc), keys.publicKeyPem), platform::ModuleTrustError);

    // Empty text, missing fields, text that is not JSON and a payload that does not decode must
    // all surface as ModuleTrustError, so callers need to catch only one type for a bad list.
    for (std::string bad : {"", "{}", "not json", R"({"payload":"!!","signature":"AA=="})"})
        EXPECT_THROW(SignedModuleList::Verify(bad, keys.publicKeyPem), platform::ModuleTrustError) << bad;
    EXPECT_THROW(SignedModuleList::Verify(signedText, "not a key"), platform::ModuleTrustError);
}

TEST_F(ModuleRuntimeTest, LoadsSignedModulesOneAfterAnotherAndRunsTheirEntryPoints) {
    std::string plain = fixtures::ReadFileBytes(FIXTURE_PLAIN);
    std::string bytes = fixtures::ReadFileBytes(FIXTURE_LOGIN);
    Trust({{"Game.Plain.dll", plain}, {"Game.Login.dll", bytes}});
    // Removing the scene first makes the later registration check prove that the module itself
    // registered it.
    engine::SceneManager::UnregisterScene("Login");
    engine::LogCapture log;

    auto& runtime = ModuleRuntime::Instance();
    // Check answers with the reason for a refusal, so an empty optional means the module is
    // accepted.
    EXPECT_EQ(runtime.Check("Game.Login.dll", bytes), std::nullopt);
    // Each load is its own module, even when the previous one came from the same kind of in-memory file.
    runtime.LoadAssembly("Game.Plain.dll", plain);
    runtime.LoadAssembly("Game.Login.dll", bytes);

    EXPECT_TRUE(log.Contains(engine::LogType::Log, "Game.Plain.dll started"));
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "Game.Login.dll started"));
    // The list may hold modules from earlier loads, so only its last two entries are compared, in
    // load order.
    auto loaded = runtime.LoadedModules();
    ASSERT_GE(loaded.size(), 2u);
    EXPECT_EQ(loaded[loaded.size() - 2], "Game.Plain.dll");
    EXPECT_EQ(loaded.back(), "Game.Login.dll");
    ASSERT_TRUE(engine::SceneManager::IsSceneRegistered("Login"));

    // What the module registered calls back into its code.
    engine::SceneManager::LoadScene("Login");
    engine::Engine::Tick(0.02f);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Login");
    EXPECT_TRUE(engine::GameObject::Find("LoginRoot"));
}

TEST_F(ModuleRuntimeTest, RefusesModulesTheSignedListDoesNotVouchFor) {
    std::string bytes = fixtures::ReadFileBytes(FIXTURE_PLAIN);
    std::string tampered = bytes;
    // Changes one byte in the middle and keeps the length, so the digest has to notice the
    // difference.
    tampered[tampered.size() / 2] ^= 0x5a;
    auto& runtime = ModuleRuntime::Instance();
    const auto before = runtime.LoadedModules().size();
    // Stays empty, and is declared out here because the last case makes it the streaming assets
    // path, which must exist until the loop ends.
    fixtures::TempDir noKey;

    // A case first arranges the catalog or the device, then offers a name with its bytes. The
    // reason is a fragment to be found in the message from Check.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string name;
        std::string bytes;
        const char* reason;
    };
    // The cases run in order on one fixture and nothing is reset between them. Each one sets or
    // clears the list, but the record of release 7 written by the replay case stays for the case
    // after it.
    std::vector<Case> cases = {
        {"wrong digest", [&] { Trust({{"A.dll", bytes}}); }, "A.dll", tampered, "does not match its signed digest"},
        {"not listed", [&] { Trust({{"A.dll", bytes}}); }, "B.dll", bytes, "is not in the signed module list"},
        {"no list", [&] { catalog_->local.clear(); }, "A.dll", bytes, "is not on the device"},
        {"list signed by another key",
         [&] {
             catalog_->local[trust_.ListKey()] =
                 fixtures::TrustedModules::SignedList({{"A.dll", bytes}}, SignedModuleList::GenerateKeyPair());
         },
         "A.dll", bytes, "signature does not verify"},
        {"an older release replayed",
         [&] {
             // The record says that release 7 was loaded here, while the list for release 6
             // carries a valid signature. The refusal therefore rests on the numbers alone, 6
             // being less than 7.
             fixtures::WriteFileBytes(release_.path() / "record", "7");
             catalog_->local[trust_.ListKey()] = trust_.SignedList({{"A.dll", bytes}}, 6);
         },
         "A.dll", bytes, "the signed module list is release 6, older than release 7 already loaded on this device"},
        // Last: the app's packaged key is gone, so nothing can vouch for any list.
        {"no signing key",
         [&] {
             Trust({{"A.dll", bytes}});
             engine::Application::SetStreamingAssetsPath(noKey.path().string());
         },
         "A.dll", bytes, "signing key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        engine::LogCapture log;
        // Check only reports. LoadAssembly has to refuse the same input by itself, so that a
        // caller who leaves out Check does not get the module loaded.
        auto refused = runtime.Check(c.name, c.bytes);
        ASSERT_TRUE(refused.has_value());
        EXPECT_NE(refused->find(c.reason), std::string::npos) << *refused;
        try {
            runtime.LoadAssembly(c.name, c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const ModuleLoadError& e) {
            EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
        }
        // The entry point of this fixture logs "started", so its absence shows that the refused
        // module did not get to run it.
        EXPECT_FALSE(log.Contains("started"));
    }
    EXPECT_EQ(runtime.LoadedModules().size(), before);
}

TEST_F(ModuleRuntimeTest, TheDeviceKeepsTheNewestReleaseItLoadedFrom) {
    std::string bytes = fixtures::ReadFileBytes(FIXTURE_PLAIN);
    auto& runtime = ModuleRuntime::Instance();
    const auto record = release_.path() / "record";
    // Signs a fresh list with the given release number and loads through it, so the same module
    // bytes can come from any release. A refusal leaves this helper as an exception.
    auto load = [&](std::int64_t sequence) {
        catalog_->local[trust_.ListKey()] = trust_.SignedList({{"A.dll", bytes}}, sequence);
        runtime.LoadAssembly("A.dll", bytes);
    };

    // Release 3 creates the record, a second 3 equals it and passes, 5 raises it, and 4 is below 5
    // and throws. The record still says 5 after that refusal.
    load(3);
    EXPECT_EQ(fixtures::ReadFileBytes(record), "3");
    load(3);  // the same release, next start
    load(5);
    EXPECT_EQ(fixtures::ReadFileBytes(record), "5");
    EXPECT_THROW(load(4), ModuleLoadError);
    EXPECT_EQ(fixtures::ReadFileBytes(record), "5");

    // A damaged record is moved aside and logged, not left to refuse every release.
    fixtures::WriteFileBytes(record, "5x");
    engine::LogCapture log;
    // Release 1 would be refused if "5x" were read as 5. It loads because the damaged record no
    // longer counts, and the record starts again at 1.
    load(1);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is damaged and was moved aside"));
    EXPECT_EQ(fixtures::ReadFileBytes(record), "1");
    EXPECT_EQ(fixtures::ReadFileBytes(record.string() + ".damaged"), "5x");
}

TEST_F(ModuleRuntimeTest, ReportsModulesThatDoNotStart) {
    std::string failing = fixtures::ReadFileBytes(FIXTURE_FAILING);
    std::string noEntry = fixtures::ReadFileBytes(FIXTURE_NO_ENTRY);
    std::string garbage = "definitely not a shared object";
    // All three modules are on the signed list, so the trust check passes and each failure comes
    // from a later stage: loading the library, finding the entry point, or the entry point's
    // answer.
    Trust({{"Failing.dll", failing}, {"NoEntry.dll", noEntry}, {"Garbage.dll", garbage}});
    auto& runtime = ModuleRuntime::Instance();
    const auto before = runtime.LoadedModules().size();

    // Each tuple deduces to the same type, two C strings around a copy of the bytes, which the
    // braced list needs in order to be iterated.
    for (auto [name, bytes, reason] : {std::tuple{"Failing.dll", failing, "entry point answered 3"},
                                       std::tuple{"NoEntry.dll", noEntry, "has no entry point"},
                                       std::tuple{"Garbage.dll", garbage, "does not load"}}) {
        try {
            runtime.LoadAssembly(name, bytes);
            ADD_FAILURE() << name << " loaded";
        } catch (const ModuleLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
    // A module whose entry point ran but answered with an error is not counted as loaded either.
    EXPECT_EQ(runtime.LoadedModules().size(), before);
}

TEST_F(ModuleRuntimeTest, TypesAModuleRegistersGoToTheInstalledHook) {
    std::string bytes = fixtures::ReadFileBytes(FIXTURE_TYPES);
    // The same bytes are listed under three names. The code is identical in each load, so the
    // different outcomes come from the hook: it accepts the first name, throws for the second and
    // is absent for the third.
    Trust({{"Game.Types.dll", bytes}, {"Game.Refused.dll", bytes}, {"Game.NoRegistry.dll", bytes}});
    auto& runtime = ModuleRuntime::Instance();
    std::vector<platform::ModuleTypeRegistration> seen;
    // The hook refers to the local vector, so it must be taken out of the singleton before this
    // test returns; the nullptr call further down does that.
    runtime.SetTypeRegistrationHook([&](const platform::ModuleTypeRegistration& r) {
        if (r.moduleName == "Game.Refused.dll") throw std::logic_error("type registered twice: " + r.fullName);
        seen.push_back(r);
    });
    engine::LogCapture log;

    runtime.LoadAssembly("Game.Types.dll", bytes);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].moduleName, "Game.Types.dll");
    EXPECT_EQ(seen[0].fullName, "Fixture.Types.Greeter");
    // The factory runs the module's own code.
    ASSERT_TRUE(seen[0].create);
    // The factory's result is an untyped pointer. The cast to a C string fits this fixture's
    // factory only.
    EXPECT_STREQ(static_cast<const char*>(seen[0].create()), "Fixture.Types.Greeter instance");

    // A refusal reaches the module as false (this one then fails to start), logged, never thrown into it.
    EXPECT_THROW(runtime.LoadAssembly("Game.Refused.dll", bytes), ModuleLoadError);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "type registered twice: Fixture.Types.Greeter"));
    runtime.SetTypeRegistrationHook(nullptr);
    // With no hook installed the registration is turned down and logged, and the module passes
    // that on as answer 4 from its entry point.
    try {
        runtime.LoadAssembly("Game.NoRegistry.dll", bytes);
        ADD_FAILURE() << "started without a type registry";
    } catch (const ModuleLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("entry point answered 4"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Game.NoRegistry.dll: no type registry takes Fixture.Types.Greeter"));
    // Only Game.Types.dll got as far as push_back: the hook throws before it for Game.Refused.dll
    // and was gone for Game.NoRegistry.dll.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ModuleRuntimeTest, RecordsMetadataImages) {
    auto& runtime = ModuleRuntime::Instance();
    // Images registered earlier stay counted in the singleton, so the test compares against this
    // starting value.
    auto before = runtime.MetadataCount();
    EXPECT_EQ(runtime.RegisterSupplementaryMetadata("image bytes", platform::MetadataMode::SuperSet), platform::MetadataResult::Ok);
    EXPECT_EQ(runtime.RegisterSupplementaryMetadata("", platform::MetadataMode::SuperSet), platform::MetadataResult::BadImage);
    // Two calls add one, because the empty image is answered with BadImage and not recorded.
    EXPECT_EQ(runtime.MetadataCount(), before + 1);
}

}  // namespace
