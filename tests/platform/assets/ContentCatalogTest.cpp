/*
 * Tests a catalogue of downloadable assets with one folder as the remote side and another as the
 * device. A version is published to the remote folder, the catalogue is updated, and bundles are
 * then downloaded or loaded by key or label. Bundles are checked against the SHA-256 in their
 * entry, and a new version replaces the old one on the device once its download is complete. Work
 * is asynchronous: Wait brings an operation to its end, and handlers run when the main thread
 * drains its dispatcher. The last two tests cover the operation type and scene loading by
 * themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ContentTestSupport.h"
#include "assets/ContentCatalog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "task/VirtualClock.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

using content_test::Asset;
using content_test::PumpUntil;
using content_test::Wait;

// Catalogues made in one test share the same two folders. Making another one therefore acts as a
// restart of the app, with nothing kept but what is on disk.
class ContentCatalogTest : public ::testing::Test {
protected:
    // Completions are delivered through the dispatcher, which has to know the test's thread as the
    // main one.
    void SetUp() override { MainThreadDispatcher::Instance().SetMainThread(); }

    void Publish(const std::string& version, const std::vector<Asset>& assets) {
        content_test::Publish(remote_.path(), version, assets);
    }

    std::shared_ptr<ContentCatalog> Make(FolderContentSource::Options options = {}) {
        return std::make_shared<ContentCatalog>(ContentCatalogSettings{
            device_.path(), std::make_shared<FolderContentSource>(remote_.path(), options), {"main"}});
    }

    // The next start of the app without a network.
    std::shared_ptr<ContentCatalog> MakeOffline() {
        // Without a source the catalogue can use only what earlier runs left on the device.
        return std::make_shared<ContentCatalog>(ContentCatalogSettings{device_.path(), nullptr, {"main"}});
    }

    // Updates "main" and returns its keys, labels included. One catalogue is asked for, so the
    // front result is the one wanted.
    std::vector<std::string> All(ContentCatalog& catalog) {
        auto update = Wait(catalog.UpdateCatalogs({"main"}, false));
        EXPECT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.OperationExceptionMessage();
        return update.Result().front().Keys;
    }

    // The error code form makes a missing folder an empty range, so a device without downloads
    // counts 0 instead of throwing.
    std::size_t BundlesOnDevice() const {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(device_.path() / "bundles", ec)) n += e.is_regular_file();
        return n;
    }

    fixtures::TempDir remote_;
    fixtures::TempDir device_;
    // The sizes differ so that a byte total tells which bundles it contains. The two metadata
    // texts have 12 bytes each and share the label "Aot".
    const std::vector<Asset> assets_ = {
        {"Assets/Dlls/A.dll.bytes", {}, std::string(3000, 'a')},
        {"Assets/Dlls/B.dll.bytes", {}, std::string(2000, 'b')},
        {"Aot/M1.dll.bytes", {"Aot"}, "metadata one"},
        {"Aot/M2.dll.bytes", {"Aot"}, "metadata two"},
    };
};

// Walks through a first start in the order an app uses: initialise, check, update, ask for the
// size, download, load. A second catalogue then shows what survives a restart.
TEST_F(ContentCatalogTest, FreshDeviceUpdatesDownloadsAndLoads) {
    Publish("1", assets_);
    auto catalog = Make();
    EXPECT_EQ(Wait(catalog->InitializeAsync()).Status(), AsyncOperationStatus::Succeeded);

    auto check = Wait(catalog->CheckForCatalogUpdates(false));
    ASSERT_EQ(check.Status(), AsyncOperationStatus::Succeeded) << check.OperationExceptionMessage();
    EXPECT_EQ(check.Result(), std::vector<std::string>{"main"});

    auto update = Wait(catalog->UpdateCatalogs({"main"}, false));
    ASSERT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.OperationExceptionMessage();
    ASSERT_EQ(update.Result().size(), 1u);
    EXPECT_EQ(update.Result()[0].LocatorId, "main");
    auto keys = update.Result()[0].Keys;
    // Labels are keys too. "Aot" follows the first asset that carries it and is not repeated after
    // the second.
    EXPECT_EQ(keys, (std::vector<std::string>{"Assets/Dlls/A.dll.bytes", "Assets/Dlls/B.dll.bytes", "Aot/M1.dll.bytes",
                                              "Aot", "Aot/M2.dll.bytes"}));

    auto size = Wait(catalog->GetDownloadSizeAsync(keys));
    // The metadata assets are matched by their own keys and again by "Aot", yet each counts once:
    // 3000 + 2000 + 12 + 12 = 5024.
    EXPECT_EQ(size.Result(), 3000 + 2000 + 12 + 12);

    auto download = Wait(catalog->DownloadDependenciesAsync(keys, MergeMode::Union, false));
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationExceptionMessage();
    EXPECT_EQ(download.PercentComplete(), 1.0f);
    EXPECT_EQ(BundlesOnDevice(), 4u);
    // The size covers just what is still missing on the device, so it falls to 0 after the
    // download.
    EXPECT_EQ(Wait(catalog->GetDownloadSizeAsync(keys)).Result(), 0);

    // Per-asset callbacks come on the main thread, in order, before the completion.
    std::vector<std::string> arrived;
    bool completedAfterAll = false;
    auto aot = catalog->LoadAssetsAsync("Aot", [&](const TextAssetPtr& a) {
        EXPECT_TRUE(MainThreadDispatcher::Instance().IsMainThread());
        arrived.push_back(a->name());
    });
    // The handler looks at arrived when it runs. The flag stays false if completion came before
    // the second asset's callback.
    aot.Completed([&](const auto& op) { completedAfterAll = op.Result().size() == 2 && arrived.size() == 2; });
    Wait(aot);
    // Runs what is still queued for the main thread, so the checks below do not depend on how far
    // Wait has drained.
    MainThreadDispatcher::Instance().Drain();
    // An asset's name drops the folder and the last extension: "Aot/M1.dll.bytes" becomes
    // "M1.dll".
    EXPECT_EQ(arrived, (std::vector<std::string>{"M1.dll", "M2.dll"}));
    EXPECT_TRUE(completedAfterAll);

    auto one = Wait(catalog->LoadAssetAsync("Assets/Dlls/A.dll.bytes"));
    ASSERT_EQ(one.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(one.Result()->name(), "A.dll");
    EXPECT_EQ(one.Result()->bytes(), assets_[0].bytes);
    // This read is direct, without an operation to wait for, and takes the bundle stored on the
    // device.
    EXPECT_EQ(catalog->ReadLocalAsset("Aot/M2.dll.bytes"), "metadata two");

    // The next start of the app finds the catalogue on the device: nothing to update.
    auto restarted = Make();
    EXPECT_TRUE(Wait(restarted->CheckForCatalogUpdates(false)).Result().empty());
    EXPECT_EQ(restarted->ReadLocalAsset("Assets/Dlls/B.dll.bytes"), assets_[1].bytes);
}

TEST_F(ContentCatalogTest, ANewVersionDownloadsOnlyWhatChanged) {
    Publish("1", assets_);
    auto catalog = Make();
    auto keys = All(*catalog);
    Wait(catalog->DownloadDependenciesAsync(keys, MergeMode::Union, false));

    auto changed = assets_;
    // B changes in size and content while the other three keep their bytes and so their digests.
    changed[1].bytes = std::string(2500, 'B');
    Publish("2", changed);
    EXPECT_EQ(Wait(catalog->CheckForCatalogUpdates(false)).Result(), std::vector<std::string>{"main"});
    // The update has to come before the size query, which works from the entries the catalogue
    // currently knows.
    keys = All(*catalog);
    // The whole new bundle counts, 2500 bytes and not the 500 by which it grew. The three
    // unchanged ones are found on the device.
    EXPECT_EQ(Wait(catalog->GetDownloadSizeAsync(keys)).Result(), 2500);
    Wait(catalog->DownloadDependenciesAsync(keys, MergeMode::Union, false));
    EXPECT_EQ(catalog->ReadLocalAsset("Assets/Dlls/B.dll.bytes"), changed[1].bytes);
}

// The entry keeps the digest of the published bytes while the remote file is swapped, so a
// comparison of sizes would notice nothing.
TEST_F(ContentCatalogTest, ABundleThatDoesNotMatchItsDigestIsRefused) {
    Publish("1", assets_);
    // Same size, other bytes: what a corrupted or swapped file looks like.
    for (const auto& e : fs::directory_iterator(remote_.path() / "bundles"))
        if (fs::file_size(e.path()) == 3000) fixtures::WriteFileBytes(e.path(), std::string(3000, 'x'));
    auto catalog = Make();
    auto keys = All(*catalog);

    auto download = Wait(catalog->DownloadDependenciesAsync({"Assets/Dlls/A.dll.bytes"}, MergeMode::Union, false));
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(download.OperationExceptionMessage().find("does not match its catalogue digest"), std::string::npos)
        << download.OperationExceptionMessage();
    // The refused bytes are not left behind as a bundle, where a later start might take them for a
    // finished download.
    EXPECT_EQ(BundlesOnDevice(), 0u);

    auto load = Wait(catalog->LoadAssetAsync("Assets/Dlls/A.dll.bytes"));
    // Loading does not get round the digest check: it fails as well, and the direct read finds
    // nothing.
    EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(catalog->ReadLocalAsset("Assets/Dlls/A.dll.bytes"), std::nullopt);

    // An asset that was never downloaded is fetched when loaded.
    auto b = Wait(catalog->LoadAssetAsync("Assets/Dlls/B.dll.bytes"));
    ASSERT_EQ(b.Status(), AsyncOperationStatus::Succeeded) << b.OperationExceptionMessage();
    EXPECT_EQ(b.Result()->bytes(), assets_[1].bytes);
}

TEST_F(ContentCatalogTest, ADamagedBundleOnTheDeviceIsRemovedAndFetchedAgain) {
    Publish("1", assets_);
    auto catalog = Make();
    auto keys = All(*catalog);
    Wait(catalog->DownloadDependenciesAsync(keys, MergeMode::Union, false));
    // Bundles are stored on the device under the digest of their content. The entry is built here
    // just to compute that name, so its bundle name "b" plays no part.
    auto stored = [&](const Asset& a) { return device_.path() / "bundles" / CatalogEntry::For(a.key, {}, "b", a.bytes).sha256; };

    // Cut short by a power cut: the size query sees it missing, a load fetches it again.
    fs::resize_file(stored(assets_[0]), 100);
    // The stored file has 100 bytes where the entry says 3000. The full 3000 are counted again,
    // not the missing 2900.
    EXPECT_EQ(Wait(Make()->GetDownloadSizeAsync(keys)).Result(), 3000);
    auto reloaded = Wait(Make()->LoadAssetAsync(assets_[0].key));
    ASSERT_EQ(reloaded.Status(), AsyncOperationStatus::Succeeded) << reloaded.OperationExceptionMessage();
    EXPECT_EQ(reloaded.Result()->bytes(), assets_[0].bytes);
    // The load also repaired the copy on the device, so the next start need not fetch it.
    EXPECT_EQ(fixtures::ReadFileBytes(stored(assets_[0])), assets_[0].bytes);

    // Same size, other bytes: only the digest tells. Read at once it is gone; offline it cannot come back.
    fixtures::WriteFileBytes(stored(assets_[1]), std::string(2000, 'x'));
    // The size is right, so the direct read has to compare the digest. It removes the damaged
    // file, which lets a later load see it as missing.
    EXPECT_EQ(Make()->ReadLocalAsset(assets_[1].key), std::nullopt);
    EXPECT_FALSE(fs::exists(stored(assets_[1])));
    auto offline = Wait(MakeOffline()->LoadAssetAsync(assets_[1].key));
    EXPECT_EQ(offline.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(offline.OperationExceptionMessage().find("No remote content source"), std::string::npos)
        << offline.OperationExceptionMessage();
    // Loading another label works but does not bring B back: a load fetches the bundles it needs
    // and no others.
    auto online = Wait(Make()->LoadAssetsAsync("Aot", nullptr));
    EXPECT_EQ(online.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(Make()->ReadLocalAsset(assets_[1].key), std::nullopt);  // not loaded yet
    EXPECT_EQ(Wait(Make()->LoadAssetAsync(assets_[1].key)).Result()->bytes(), assets_[1].bytes);
}

// An app that is stopped halfway through an update must still start with one consistent release.
// The new catalogue takes over only when its bundles are there.
TEST_F(ContentCatalogTest, AnUpdateCutShortKeepsThePreviousVersionUntilItIsFinished) {
    Publish("1", assets_);
    auto first = Make();
    // The first release is fully on the device before the second is published, so there is
    // something to fall back to.
    Wait(first->DownloadDependenciesAsync(All(*first), MergeMode::Union, false));

    auto changed = assets_;
    changed[1].bytes = std::string(2500, 'B');
    changed[2].bytes = "metadata one, second release";
    Publish("2", changed);
    fs::remove(remote_.path() / "bundles" / "b1-2.bundle");  // the download breaks off there
    auto second = Make();
    auto keys = All(*second);
    auto broken = Wait(second->DownloadDependenciesAsync(keys, MergeMode::Union, false));
    // The catalogue was updated but a bundle is missing, so the download fails and the first
    // release remains the current one on disk.
    ASSERT_EQ(broken.Status(), AsyncOperationStatus::Failed);

    // Offline, the device still has the whole first release.
    auto offline = MakeOffline();
    EXPECT_EQ(Wait(offline->LoadAssetAsync(assets_[1].key)).Result()->bytes(), assets_[1].bytes);
    auto aot = Wait(offline->LoadAssetsAsync("Aot", nullptr));
    ASSERT_EQ(aot.Status(), AsyncOperationStatus::Succeeded) << aot.OperationExceptionMessage();
    // The label's first asset has its first release bytes, although the second release changed it.
    // The two versions are not mixed.
    EXPECT_EQ(aot.Result().front()->bytes(), assets_[2].bytes);

    // Online again, the check reports the update once more and the download finishes it.
    Publish("2", changed);
    // Publishing again has put the missing bundle back, and a fresh catalogue starts from what the
    // device holds.
    auto third = Make();
    EXPECT_EQ(Wait(third->CheckForCatalogUpdates(false)).Result(), std::vector<std::string>{"main"});
    keys = All(*third);
    // Both changed assets are still outstanding: 2500 bytes for B and 28 for the new metadata
    // text.
    EXPECT_EQ(Wait(third->GetDownloadSizeAsync(keys)).Result(), 2500 + 28);
    EXPECT_EQ(third->ReadLocalAsset(assets_[1].key), assets_[1].bytes);  // still the first release
    auto finished = Wait(third->DownloadDependenciesAsync(keys, MergeMode::Union, false));
    ASSERT_EQ(finished.Status(), AsyncOperationStatus::Succeeded) << finished.OperationExceptionMessage();
    EXPECT_EQ(third->ReadLocalAsset(assets_[1].key), changed[1].bytes);
    // An offline start can read only from disk, so this shows that the switch to the second
    // release was stored and not just held in memory.
    EXPECT_EQ(MakeOffline()->ReadLocalAsset(assets_[2].key), changed[2].bytes);
    EXPECT_TRUE(Wait(Make()->CheckForCatalogUpdates(false)).Result().empty());
}

// Sizes are summed in 64-bit signed integers, where an overflow is undefined behaviour. The sum
// has to be refused before it wraps, within one catalogue and across several.
TEST_F(ContentCatalogTest, SizesThatAddUpPastAnInt64AreRefused) {
    // The size is inserted as raw text so that numbers too large for an integer can be written.
    // The digest repeats the key's first letter 64 times, which for "a" and "b" is valid
    // hexadecimal.
    auto entry = [&](const std::string& key, const std::string& size) {
        return R"({"key":")" + key + R"(","bundle":"b","size":)" + size + R"(,"sha256":")" + std::string(64, key[0]) + R"("})";
    };
    auto catalog = [&](const std::string& id, const std::string& entries) {
        return R"({"id":")" + id + R"(","version":"1","entries":[)" + entries + "]}";
    };
    // The largest 64-bit signed value. It is accepted for one asset, and a second one of a single
    // byte takes the sum over the limit.
    const std::string max = "9223372036854775807";
    try {
        Catalog::Parse(catalog("main", entry("a", max) + "," + entry("b", "1")));
        ADD_FAILURE() << "parsed";
    } catch (const AssetOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("sizes add up to more than"), std::string::npos) << e.what();
    }
    // These exceed even the range of a double, in both directions, and must end in the same
    // exception type as other bad catalogues.
    for (const char* huge : {"1e999", "-9e400"})
        EXPECT_THROW(Catalog::Parse(catalog("main", entry("a", huge))), AssetOperationException) << huge;

    // Each catalogue alone is fine; a key list over both is not.
    fixtures::WriteFileBytes(remote_.path() / "catalogs" / "main.json", catalog("main", entry("a", max)));
    fixtures::WriteFileBytes(remote_.path() / "catalogs" / "extra.json", catalog("extra", entry("b", max)));
    ContentCatalog two(ContentCatalogSettings{device_.path(), std::make_shared<FolderContentSource>(remote_.path()), {"main", "extra"}});
    // An update reads the catalogues and not the bundles, so it succeeds although no bundle files
    // were written.
    ASSERT_EQ(Wait(two.UpdateCatalogs({"main", "extra"}, false)).Status(), AsyncOperationStatus::Succeeded);
    // The size query and the download add up sizes separately, so both are asked. Each must fail
    // with a message instead of giving a negative total.
    for (auto op : {Wait(two.GetDownloadSizeAsync({"a", "b"})).OperationExceptionMessage(),
                    Wait(two.DownloadDependenciesAsync({"a", "b"}, MergeMode::Union, false)).OperationExceptionMessage()})
        EXPECT_NE(op.find("adds up to more than"), std::string::npos) << op;
}

TEST_F(ContentCatalogTest, EqualAssetsAndSharedBundlesCountOnceAcrossCatalogues) {
    // "extra" repeats main's "a" (same key and bytes) and lists b's bytes under another key.
    auto publish = [&](const std::string& id, const std::vector<Asset>& assets) {
        Catalog catalog{id, "1", {}};
        for (const auto& a : assets) {
            // The catalogue's id is part of the file name, so equal bytes lie in separate remote
            // files. What is shared can be recognised by the digest alone.
            const std::string bundle = id + "-" + a.key + ".bundle";
            fixtures::WriteFileBytes(remote_.path() / "bundles" / bundle, a.bytes);
            catalog.entries.push_back(CatalogEntry::For(a.key, a.labels, bundle, a.bytes));
        }
        fixtures::WriteFileBytes(remote_.path() / "catalogs" / (id + ".json"), catalog.ToText());
    };
    // "b" and "b2" have the same 20 bytes, but only "b" carries the label "L".
    publish("main", {{"a", {"L"}, std::string(10, 'a')}, {"b", {"L"}, std::string(20, 'b')}, {"b2", {}, std::string(20, 'b')}});
    publish("extra", {{"a", {"L"}, std::string(10, 'a')}, {"c", {}, std::string(20, 'b')}, {"d", {"L"}, std::string(5, 'd')}});
    ContentCatalog two(ContentCatalogSettings{device_.path(), std::make_shared<FolderContentSource>(remote_.path()), {"main", "extra"}});
    ASSERT_EQ(Wait(two.UpdateCatalogs({"main", "extra"}, false)).Status(), AsyncOperationStatus::Succeeded);

    // "L" selects a, b and d, 10 + 20 + 5 = 35. The keys b, b2 and c share one content and cost
    // 20. Adding c, a and b2 to "L" brings no new bytes, and naming d twice still costs 5.
    const std::vector<std::pair<std::vector<std::string>, std::int64_t>> sizes = {
        {{"L"}, 35}, {{"a"}, 10}, {{"b", "b2", "c"}, 20}, {{"c", "L", "a", "b2"}, 35}, {{"d", "d"}, 5}};
    for (const auto& [keys, bytes] : sizes) {
        auto size = Wait(two.GetDownloadSizeAsync(keys));
        ASSERT_EQ(size.Status(), AsyncOperationStatus::Succeeded) << size.OperationExceptionMessage();
        EXPECT_EQ(size.Result(), bytes) << keys.front();
    }
    // Only "a" is under both keys, in either catalogue.
    ASSERT_EQ(Wait(two.DownloadDependenciesAsync({"L", "a"}, MergeMode::Intersection, false)).Status(),
              AsyncOperationStatus::Succeeded);
    // The label alone would have brought three bundles. With Intersection an asset must match both
    // keys, which leaves "a", stored once although both catalogues list it.
    EXPECT_EQ(BundlesOnDevice(), 1u);
    // Of the 35 bytes under "L" the 10 of "a" are now present, so 25 remain.
    EXPECT_EQ(Wait(two.GetDownloadSizeAsync({"L"})).Result(), 25);

    // Loading fetches the two bundles still missing under the label, b and d.
    auto loaded = Wait(two.LoadAssetsAsync("L", nullptr));
    ASSERT_EQ(loaded.Status(), AsyncOperationStatus::Succeeded) << loaded.OperationExceptionMessage();
    std::vector<std::string> texts;
    for (const auto& asset : loaded.Result()) texts.push_back(std::string(asset->text()));
    // The assets come in catalogue order, main before extra, and extra's equal "a" is not loaded a
    // second time.
    EXPECT_EQ(texts, (std::vector<std::string>{std::string(10, 'a'), std::string(20, 'b'), std::string(5, 'd')}));
    EXPECT_EQ(BundlesOnDevice(), 3u);
}

TEST_F(ContentCatalogTest, FailuresCarryTheirReason) {
    auto catalog = Make();
    // Nothing is published yet, so the check fails and its message names the file it looked for.
    auto check = Wait(catalog->CheckForCatalogUpdates(false));
    EXPECT_EQ(check.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(check.OperationExceptionMessage().find("catalogs/main.json"), std::string::npos);

    Publish("1", assets_);
    // Puts a good catalogue on the device first, so the bad ones below have something they must
    // not overwrite.
    All(*catalog);
    auto unknown = Wait(catalog->GetDownloadSizeAsync({"No/Such/Key"}));
    EXPECT_EQ(unknown.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(unknown.OperationExceptionMessage().find("No asset matches the key 'No/Such/Key'"), std::string::npos);
    EXPECT_EQ(Wait(catalog->LoadAssetsAsync("NoLabel", nullptr)).Status(), AsyncOperationStatus::Failed);

    // The rows are a bundle name that climbs out of its folder, a digest of the wrong length, an
    // id other than the one asked for, a catalogue without an id, and text that is not JSON.
    for (const char* bad : {R"({"id":"main","version":"2","entries":[{"key":"k","bundle":"../../etc/passwd","size":1,"sha256":"0000000000000000000000000000000000000000000000000000000000000000"}]})",
                            R"({"id":"main","version":"2","entries":[{"key":"k","bundle":"b","size":1,"sha256":"short"}]})",
                            R"({"id":"other","version":"2","entries":[]})", R"({"version":"2"})", "not json"}) {
        fixtures::WriteFileBytes(remote_.path() / "catalogs" / "main.json", bad);
        auto update = Wait(catalog->UpdateCatalogs({"main"}, false));
        EXPECT_EQ(update.Status(), AsyncOperationStatus::Failed) << bad;
    }
    // The catalogue on the device is the last good one.
    EXPECT_TRUE(Make()->ReadLocalAsset("Aot/M1.dll.bytes") == std::nullopt);
    // A restart still knows the label from the good catalogue: two assets of 12 bytes, neither
    // downloaded.
    EXPECT_EQ(Wait(Make()->GetDownloadSizeAsync({"Aot"})).Result(), 24);
}

// The throttle waits on the virtual clock, so the test decides when time passes and can check the
// progress after each chunk.
TEST_F(ContentCatalogTest, AThrottledDownloadProgressesWithTheProcessClock) {
    Publish("1", {{"Big.bytes", {}, std::string(50000, 'z')}});
    // 10000 bytes at 100000 per second take 0.1 s. The 50000 byte asset thus needs five chunks,
    // each a fifth of the progress.
    auto catalog = Make(FolderContentSource::Options{.bytesPerSecond = 100000, .chunkSize = 10000});
    auto keys = All(*catalog);
    auto& clock = VirtualClock::Instance();
    // Other timers may already be pending, so a waiting copy is recognised by a count above this
    // one.
    const auto timersBefore = clock.PendingTimers();
    auto download = catalog->DownloadDependenciesAsync(keys, MergeMode::Union, false);

    // One 10 000-byte chunk per 0.1 s of process time. Time moves on only once the copy waits for
    // it, as the wait is measured from the clock's reading when it starts.
    for (int step = 1; step <= 5; ++step) {
        // Step 3 expects 0.6. The small tolerance below absorbs rounding in the float arithmetic.
        float expected = static_cast<float>(step) * 0.2f;
        ASSERT_TRUE(PumpUntil([&] {
            return download.PercentComplete() >= expected - 1e-4f && clock.PendingTimers() > timersBefore;
        })) << "step " << step;
        // Even at step 5, with progress at 1, the copy still waits out its last chunk, so the
        // operation is not done until the clock moves on.
        EXPECT_FALSE(download.IsDone());
        clock.Advance(std::chrono::milliseconds(100));
    }
    Wait(download);
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationExceptionMessage();
    EXPECT_EQ(catalog->ReadLocalAsset("Big.bytes")->size(), 50000u);
}

// An outcome set on any thread is only handed over at the next drain, so handlers need no locking
// against main thread code.
TEST(AssetOperationTest, OutcomesAndHandlersArriveOnTheMainThread) {
    MainThreadDispatcher::Instance().SetMainThread();
    // Clears what earlier tests may have left queued, so the drains below run just this test's
    // work.
    MainThreadDispatcher::Instance().Drain();
    AssetOperationSource<int> source(/*autoRelease=*/true);
    auto op = source.Operation();
    std::vector<int> seen;
    op.Completed([&](const AssetOperation<int>& o) { seen.push_back(o.Result()); });
    // The thread works on a copy of the source, which refers to the same operation. After the join
    // Succeed has returned, so what is still missing is the drain and not the thread.
    std::thread([source] { source.Succeed(7); }).join();
    EXPECT_FALSE(op.IsDone());  // not before the main thread drains
    EXPECT_TRUE(seen.empty());
    MainThreadDispatcher::Instance().Drain();
    EXPECT_EQ(seen, std::vector<int>{7});
    EXPECT_TRUE(op.IsDone());
    // With autoRelease the handle turns invalid after the handlers have run, so a result has to be
    // read inside them. IsDone still answers true.
    EXPECT_FALSE(op.IsValid());  // released after its handlers

    AssetOperationSource<void> failing;
    failing.Fail("broken");
    MainThreadDispatcher::Instance().Drain();
    // The operation is fetched after the failure was delivered and still carries the status and
    // the message.
    auto failed = failing.Operation();
    EXPECT_EQ(failed.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(failed.OperationExceptionMessage(), "broken");
    bool late = false;
    failed.Completed([&](const auto&) { late = true; });
    EXPECT_FALSE(late);  // a handler added afterwards waits for the next drain
    MainThreadDispatcher::Instance().Drain();
    EXPECT_TRUE(late);
}

TEST(AssetSceneLoadTest, LoadsRegisteredScenesOnly) {
    // Resets the engine around the test, so scenes and objects from other tests do not interfere.
    engine::EngineResetScope engine;
    engine::SceneManager::RegisterScene("AssetTestScene", [](engine::Scene) { engine::GameObject::Create("Marker"); });
    auto op = LoadEngineSceneAsync("AssetTestScene", engine::LoadSceneMode::Single, true, 100);
    // Loading moves forward with engine ticks. The limit of 10 turns a load that never finishes
    // into a failed check instead of an endless loop.
    for (int i = 0; i < 10 && !op.IsDone(); ++i) engine::Engine::Tick(0.02f);
    ASSERT_EQ(op.Status(), AsyncOperationStatus::Succeeded) << op.OperationExceptionMessage();
    EXPECT_EQ(op.Result().Scene.name(), "AssetTestScene");
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "AssetTestScene");

    // An unregistered name does not throw at the call. The operation reports the failure, here
    // after one tick.
    auto missing = LoadEngineSceneAsync("NoSuchScene", engine::LoadSceneMode::Single, true, 100);
    engine::Engine::Tick(0.02f);
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
    // Takes the scene out again, so its registration does not carry over into later tests.
    engine::SceneManager::UnregisterScene("AssetTestScene");
}

}  // namespace
