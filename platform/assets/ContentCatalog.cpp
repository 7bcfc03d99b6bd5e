#include "assets/ContentCatalog.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "assets/Catalog.h"
#include "files/DurableFile.h"
#include "files/StoredFile.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Application.h"
#include "engine/Debug.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool BundleMatches(const CatalogEntry& entry, std::string_view bytes) {
    return static_cast<std::int64_t>(bytes.size()) == entry.size &&
           ToHex(Digest::Sha256(AsByteSpan(bytes)), false) == entry.sha256;
}

// A catalogue with its entries indexed by key and label, so resolving a key list costs its length
// rather than its length times the catalogue's.
struct IndexedCatalog {
    Catalog catalog;
    std::unordered_map<std::string, std::vector<std::size_t>> index;  // entry positions, in entry order

    explicit IndexedCatalog(Catalog c) : catalog(std::move(c)) {
        for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
            const auto& entry = catalog.entries[i];
            Add(entry.key, i);
            for (const auto& label : entry.labels) Add(label, i);
        }
    }
    const std::vector<std::size_t>* Find(const std::string& keyOrLabel) const {
        auto it = index.find(keyOrLabel);
        return it == index.end() ? nullptr : &it->second;
    }

private:
    void Add(const std::string& name, std::size_t position) {
        auto& list = index[name];
        // An entry whose label repeats, or equals its key, is listed once.
        if (list.empty() || list.back() != position) list.push_back(position);
    }
};

using CatalogPtr = std::shared_ptr<const IndexedCatalog>;

// Completes `source` with the outcome of `task`.
template <class T>
void CompleteFrom(const AssetOperationSource<T>& source, const Task<T>& task) {
    task.Then([source](Task<T> done) {
        if (!done.IsCompletedSuccessfully()) {
            std::exception_ptr error = done.Exception();
            if (!error) error = std::make_exception_ptr(AssetOperationException("The operation was canceled"));
            source.Fail(error);
        } else if constexpr (std::is_void_v<T>) {
            source.Succeed();
        } else {
            source.Succeed(done.Result());
        }
    });
}

}  // namespace

// A fetched catalogue is staged (kept under "staged/") until every bundle it names is on the
// device; only then does it replace the one in use. An update cut short thus leaves the device
// with a whole version, and the next check reports the update again.
struct ContentCatalog::Core {
    ContentCatalogSettings settings;
    std::mutex mutex;
    std::map<std::string, CatalogPtr> inUse;
    std::map<std::string, CatalogPtr> staged;
    std::optional<Task<void>> init;
    std::string initError;
    std::mutex filesMutex;  // serialises staging and promoting, which rename catalogue files

    fs::path CatalogPath(const std::string& id) const { return settings.localRoot / "catalogs" / (id + ".json"); }
    fs::path StagedPath(const std::string& id) const { return settings.localRoot / "staged" / (id + ".json"); }
    fs::path BundlePath(const CatalogEntry& entry) const { return settings.localRoot / "bundles" / entry.sha256; }
    // On the device at its catalogue size; its digest is checked whenever it is read.
    bool HasBundle(const CatalogEntry& entry) const {
        std::error_code ec;
        auto size = fs::file_size(BundlePath(entry), ec);
        return !ec && size == static_cast<std::uintmax_t>(entry.size);
    }

    // The bytes of a bundle on the device when they match the catalogue; a damaged one (a write
    // cut short, a changed file) is removed, so the next load fetches it again.
    std::optional<std::string> ReadStoredBundle(const CatalogEntry& entry) const {
        const fs::path path = BundlePath(entry);
        std::error_code ec;
        if (!fs::exists(path, ec)) return std::nullopt;
        auto bytes = ReadWholeFile(path);
        if (bytes && BundleMatches(entry, *bytes)) return bytes;
        engine::Debug::LogWarning("The bundle of '" + entry.key + "' on the device is damaged and was removed");
        fs::remove(path, ec);
        return std::nullopt;
    }

    // Runs once; never faults: an unreadable catalogue counts as absent and is reported by
    // the initialise operation only.
    Task<void> Ready(const std::shared_ptr<Core>& self) {
        std::lock_guard lock(mutex);
        if (!init) init = Run([self] { self->LoadLocal(); });
        return *init;
    }

    void LoadLocal() {
        std::map<std::string, CatalogPtr> loaded, pending;
        std::string errors;
        auto read = [&](const fs::path& path, const std::string& id, const char* what) -> CatalogPtr {
            auto text = ReadWholeFile(path);
            if (!text) return nullptr;
            try {
                Catalog catalog = Catalog::Parse(*text);
                if (catalog.id != id) throw AssetOperationException("it names itself '" + catalog.id + "'");
                return std::make_shared<const IndexedCatalog>(std::move(catalog));
            } catch (const std::exception& e) {
                if (!errors.empty()) errors += "; ";
                errors += std::string(what) + " '" + id + "' is unreadable: " + e.what();
                return nullptr;
            }
        };
        for (const auto& id : settings.catalogIds) {
            if (auto c = read(CatalogPath(id), id, "Local catalogue")) loaded[id] = c;
            if (auto c = read(StagedPath(id), id, "Staged catalogue")) pending[id] = c;
        }
        {
            std::lock_guard lock(mutex);
            inUse = std::move(loaded);
            staged = std::move(pending);
            initError = std::move(errors);
        }
        // The bundles may all have arrived just before the app stopped.
        PromoteComplete();
    }

    // In lookup order: the catalogues in use, or with `target` those downloads aim at (a staged
    // catalogue over the one in use). Without one in use, a staged catalogue serves loads too:
    // there is no older version to keep, and its bundles are fetched as they are loaded.
    std::vector<CatalogPtr> Snapshot(bool target = false) {
        std::lock_guard lock(mutex);
        std::vector<CatalogPtr> out;
        const auto& first = target ? staged : inUse;
        const auto& second = target ? inUse : staged;
        for (const auto& id : settings.catalogIds) {
            if (auto it = first.find(id); it != first.end()) out.push_back(it->second);
            else if (auto other = second.find(id); other != second.end()) out.push_back(other->second);
        }
        return out;
    }

    std::string VersionInUse(const std::string& id) {
        std::lock_guard lock(mutex);
        auto it = inUse.find(id);
        return it == inUse.end() ? std::string() : it->second->catalog.version;
    }

    void Stage(const std::string& id, const CatalogPtr& catalog, std::string_view text) {
        std::lock_guard files(filesMutex);
        ReplaceFile(StagedPath(id), text);
        std::lock_guard lock(mutex);
        staged[id] = catalog;
    }

    // The source went back to the version in use: what was staged is no longer wanted.
    void Unstage(const std::string& id) {
        std::lock_guard files(filesMutex);
        {
            std::lock_guard lock(mutex);
            if (staged.erase(id) == 0) return;
        }
        std::error_code ec;
        fs::remove(StagedPath(id), ec);
    }

    // Puts every staged catalogue whose bundles are all on the device in use.
    void PromoteComplete() {
        std::lock_guard files(filesMutex);
        std::vector<std::pair<std::string, CatalogPtr>> candidates;
        {
            std::lock_guard lock(mutex);
            candidates.assign(staged.begin(), staged.end());
        }
        for (const auto& [id, catalog] : candidates) {
            const auto& entries = catalog->catalog.entries;
            if (!std::all_of(entries.begin(), entries.end(), [this](const CatalogEntry& e) { return HasBundle(e); })) continue;
            try {
                fs::create_directories(CatalogPath(id).parent_path());
                RenameDurably(StagedPath(id), CatalogPath(id));
            } catch (const std::exception& e) {
                engine::Debug::LogWarning("Catalogue '" + id + "' stays staged: " + e.what());
                continue;
            }
            std::lock_guard lock(mutex);
            inUse[id] = catalog;
            staged.erase(id);
        }
    }

    ContentSource& Remote() const {
        if (!settings.remote) throw AssetOperationException("No remote content source is configured");
        return *settings.remote;
    }
};

namespace {

using Core = ContentCatalog::Core;

// An asset is the same when its key and bytes are. Views into a snapshot, which outlives them.
using AssetIdentity = std::pair<std::string_view, std::string_view>;
struct AssetIdentityHash {
    std::size_t operator()(const AssetIdentity& id) const {
        const std::size_t a = std::hash<std::string_view>{}(id.first), b = std::hash<std::string_view>{}(id.second);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};
using IdentitySet = std::unordered_set<AssetIdentity, AssetIdentityHash>;
AssetIdentity IdentityOf(const CatalogEntry* e) { return {e->key, e->sha256}; }

// Entries matching each key, combined by `mode`; a key that matches nothing is an error. The
// entries point into `catalogs`.
std::vector<const CatalogEntry*> Resolve(const std::vector<CatalogPtr>& catalogs, const std::vector<std::string>& keys,
                                         MergeMode mode) {
    std::vector<std::vector<const CatalogEntry*>> perKey;
    for (const auto& key : keys) {
        std::vector<const CatalogEntry*> matches;
        for (const auto& catalog : catalogs)
            if (const auto* positions = catalog->Find(key))
                for (auto i : *positions) matches.push_back(&catalog->catalog.entries[i]);
        if (matches.empty()) throw AssetOperationException("No asset matches the key '" + key + "'");
        perKey.push_back(std::move(matches));
    }
    if (perKey.empty()) return {};
    IdentitySet seen;
    std::vector<const CatalogEntry*> out;
    auto take = [&](const CatalogEntry* e) {
        if (seen.insert(IdentityOf(e)).second) out.push_back(e);
    };
    switch (mode) {
        case MergeMode::UseFirst:
            for (const auto* e : perKey.front()) take(e);
            break;
        case MergeMode::Union:
            for (const auto& list : perKey)
                for (const auto* e : list) take(e);
            break;
        case MergeMode::Intersection: {
            std::vector<IdentitySet> others;
            for (auto list = perKey.begin() + 1; list != perKey.end(); ++list) {
                others.emplace_back();
                for (const auto* e : *list) others.back().insert(IdentityOf(e));
            }
            for (const auto* e : perKey.front())
                if (std::all_of(others.begin(), others.end(), [&](const auto& set) { return set.count(IdentityOf(e)) > 0; }))
                    take(e);
            break;
        }
    }
    return out;
}

// The bundles of `entries` not on the device, each once (several keys may share one).
std::vector<const CatalogEntry*> Missing(Core& core, const std::vector<const CatalogEntry*>& entries) {
    std::vector<const CatalogEntry*> out;
    std::unordered_set<std::string_view> seen;
    for (const auto* e : entries)
        if (seen.insert(e->sha256).second && !core.HasBundle(*e)) out.push_back(e);
    return out;
}

// Several catalogues together may still add up past what a count of bytes holds.
std::int64_t TotalSize(const std::vector<const CatalogEntry*>& entries) {
    std::int64_t total = 0;
    for (const auto* e : entries)
        if (__builtin_add_overflow(total, e->size, &total))
            throw AssetOperationException("The download size adds up to more than 2^63 - 1 bytes");
    return total;
}

// Copies one bundle from the remote source onto the device, checking size and digest on the way;
// the source is stopped as soon as it sends more than the catalogue's size.
Task<void> FetchBundle(std::shared_ptr<Core> core, CatalogEntry entry, std::function<void(std::int64_t)> progress) {
    co_await OnThreadPool();
    struct Copy {
        explicit Copy(fs::path target) : file(std::move(target)) {}
        DurableFile file;
        Hasher hasher{DigestAlgorithm::Sha256};
        std::int64_t bytes = 0;
        bool tooLong = false;
        std::optional<std::string> writeError;
    };
    std::shared_ptr<Copy> copy;
    try {
        copy = std::make_shared<Copy>(core->BundlePath(entry));
    } catch (const std::exception& e) {
        throw AssetOperationException(e.what());
    }
    const std::int64_t expected = entry.size;
    Task<void> stream = core->Remote().StreamAsync("bundles/" + entry.bundle, [copy, expected, progress](std::string_view chunk) {
        const auto size = static_cast<std::int64_t>(chunk.size());
        if (size > expected - copy->bytes) {
            copy->tooLong = true;
            return false;
        }
        try {
            copy->file.Write(chunk);
        } catch (const std::exception& e) {
            copy->writeError = e.what();
            return false;
        }
        copy->bytes += size;
        copy->hasher.Update(AsByteSpan(chunk));
        if (progress) progress(size);
        return true;
    });
    co_await stream;
    if (copy->writeError) throw AssetOperationException(*copy->writeError);
    if (copy->tooLong)
        throw AssetOperationException("Bundle '" + entry.bundle + "' is larger than its catalogue size of " +
                                      std::to_string(entry.size) + " bytes");
    if (copy->bytes != entry.size)
        throw AssetOperationException("Bundle '" + entry.bundle + "' has " + std::to_string(copy->bytes) +
                                      " bytes where its catalogue says " + std::to_string(entry.size));
    if (ToHex(copy->hasher.Finish(), false) != entry.sha256)
        throw AssetOperationException("Bundle '" + entry.bundle + "' does not match its catalogue digest");
    try {
        copy->file.Commit();
    } catch (const std::exception& e) {
        throw AssetOperationException(e.what());
    }
}

// The bytes of one asset: from the device when its bundle there is whole, else fetched (again).
Task<std::string> ReadBundle(std::shared_ptr<Core> core, CatalogEntry entry) {
    co_await OnThreadPool();
    if (auto stored = core->ReadStoredBundle(entry)) co_return std::move(*stored);
    Task<void> fetch = FetchBundle(core, entry, nullptr);
    co_await fetch;
    auto bytes = core->ReadStoredBundle(entry);
    if (!bytes) throw AssetOperationException("Cannot read the bundle of '" + entry.key + "'");
    co_return std::move(*bytes);
}

Task<void> InitializeWork(std::shared_ptr<Core> core) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    std::string error;
    {
        std::lock_guard lock(core->mutex);
        error = core->initError;
    }
    if (!error.empty()) throw AssetOperationException(error);
}

Task<std::vector<std::string>> CheckWork(std::shared_ptr<Core> core) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    std::vector<std::string> changed;
    for (const auto& id : core->settings.catalogIds) {
        Task<std::string> read = core->Remote().ReadAsync("catalogs/" + id + ".json");
        std::string text = co_await read;
        Catalog remote = Catalog::Parse(text);
        // A staged version is not installed yet: its update is reported until its bundles are in.
        if (remote.version != core->VersionInUse(id)) changed.push_back(id);
        else core->Unstage(id);
    }
    co_return changed;
}

Task<std::vector<ResourceLocator>> UpdateWork(std::shared_ptr<Core> core, std::vector<std::string> ids) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    std::vector<ResourceLocator> locators;
    for (const auto& id : ids) {
        const auto& followed = core->settings.catalogIds;
        if (std::find(followed.begin(), followed.end(), id) == followed.end())
            throw AssetOperationException("Unknown catalogue '" + id + "'");
        Task<std::string> read = core->Remote().ReadAsync("catalogs/" + id + ".json");
        std::string text = co_await read;
        Catalog catalog = Catalog::Parse(text);
        if (catalog.id != id) throw AssetOperationException("Remote catalogue '" + id + "' names itself '" + catalog.id + "'");
        auto indexed = std::make_shared<const IndexedCatalog>(std::move(catalog));
        try {
            core->Stage(id, indexed, text);
        } catch (const std::exception& e) {
            throw AssetOperationException(e.what());
        }
        locators.push_back(ResourceLocator{id, indexed->catalog.AllKeys()});
    }
    // A version whose bundles are all here already needs no download.
    core->PromoteComplete();
    co_return locators;
}

Task<std::int64_t> SizeWork(std::shared_ptr<Core> core, std::vector<std::string> keys) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    co_await OnThreadPool();
    const auto catalogs = core->Snapshot(true);
    co_return TotalSize(Missing(*core, Resolve(catalogs, keys, MergeMode::Union)));
}

Task<void> DownloadWork(std::shared_ptr<Core> core, std::vector<std::string> keys, MergeMode mode,
                        AssetOperationSource<void> source) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    co_await OnThreadPool();
    const auto catalogs = core->Snapshot(true);
    const auto missing = Missing(*core, Resolve(catalogs, keys, mode));
    const std::int64_t total = TotalSize(missing);
    auto copied = std::make_shared<std::atomic<std::int64_t>>(0);
    for (const auto* entry : missing) {
        Task<void> fetch = FetchBundle(core, *entry, [copied, total, source](std::int64_t bytes) {
            auto now = copied->fetch_add(bytes) + bytes;
            source.SetProgress(total > 0 ? static_cast<float>(static_cast<double>(now) / static_cast<double>(total)) : 1.0f);
        });
        co_await fetch;
    }
    core->PromoteComplete();
}

Task<std::vector<TextAssetPtr>> LoadByLabelWork(std::shared_ptr<Core> core, std::string label,
                                                std::function<void(const TextAssetPtr&)> perAsset) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    const auto catalogs = core->Snapshot();
    const auto entries = Resolve(catalogs, {label}, MergeMode::Union);
    std::vector<TextAssetPtr> assets;
    for (const auto* entry : entries) {
        Task<std::string> read = ReadBundle(core, *entry);
        std::string bytes = co_await read;
        auto asset = std::make_shared<const engine::TextAsset>(AssetNameOfKey(entry->key), std::move(bytes));
        assets.push_back(asset);
        if (perAsset) MainThreadDispatcher::Instance().Post([perAsset, asset] { perAsset(asset); });
    }
    co_return assets;
}

Task<TextAssetPtr> LoadOneWork(std::shared_ptr<Core> core, std::string key) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    const auto catalogs = core->Snapshot();
    const CatalogEntry entry = *Resolve(catalogs, {key}, MergeMode::UseFirst).front();
    Task<std::string> read = ReadBundle(core, entry);
    std::string bytes = co_await read;
    co_return std::make_shared<const engine::TextAsset>(AssetNameOfKey(entry.key), std::move(bytes));
}

}  // namespace

ContentCatalog::ContentCatalog(ContentCatalogSettings settings) : core_(std::make_shared<Core>()) {
    if (settings.localRoot.empty()) settings.localRoot = fs::path(engine::Application::persistentDataPath()) / "content";
    for (const auto& id : settings.catalogIds)
        if (!IsSafeFileName(id)) throw std::invalid_argument("Bad catalogue id '" + id + "'");
    core_->settings = std::move(settings);
}

ContentCatalog::~ContentCatalog() = default;

const fs::path& ContentCatalog::LocalRoot() const { return core_->settings.localRoot; }

AssetOperation<void> ContentCatalog::InitializeAsync() {
    AssetOperationSource<void> source;
    CompleteFrom(source, InitializeWork(core_));
    return source.Operation();
}

AssetOperation<std::vector<std::string>> ContentCatalog::CheckForCatalogUpdates(bool autoReleaseHandle) {
    AssetOperationSource<std::vector<std::string>> source(autoReleaseHandle);
    CompleteFrom(source, CheckWork(core_));
    return source.Operation();
}

AssetOperation<std::vector<ResourceLocator>> ContentCatalog::UpdateCatalogs(std::vector<std::string> catalogIds,
                                                                            bool autoReleaseHandle) {
    AssetOperationSource<std::vector<ResourceLocator>> source(autoReleaseHandle);
    CompleteFrom(source, UpdateWork(core_, std::move(catalogIds)));
    return source.Operation();
}

AssetOperation<std::int64_t> ContentCatalog::GetDownloadSizeAsync(std::vector<std::string> keys) {
    AssetOperationSource<std::int64_t> source;
    CompleteFrom(source, SizeWork(core_, std::move(keys)));
    return source.Operation();
}

AssetOperation<void> ContentCatalog::DownloadDependenciesAsync(std::vector<std::string> keys, MergeMode mode,
                                                               bool autoReleaseHandle) {
    AssetOperationSource<void> source(autoReleaseHandle);
    CompleteFrom(source, DownloadWork(core_, std::move(keys), mode, source));
    return source.Operation();
}

AssetOperation<std::vector<TextAssetPtr>> ContentCatalog::LoadAssetsAsync(
    std::string label, std::function<void(const TextAssetPtr&)> perAsset) {
    AssetOperationSource<std::vector<TextAssetPtr>> source;
    CompleteFrom(source, LoadByLabelWork(core_, std::move(label), std::move(perAsset)));
    return source.Operation();
}

AssetOperation<TextAssetPtr> ContentCatalog::LoadAssetAsync(std::string key) {
    AssetOperationSource<TextAssetPtr> source;
    CompleteFrom(source, LoadOneWork(core_, std::move(key)));
    return source.Operation();
}

AssetOperation<SceneInstance> ContentCatalog::LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode,
                                                             bool activateOnLoad, int priority) {
    return LoadEngineSceneAsync(sceneName, mode, activateOnLoad, priority);
}

std::optional<std::string> ContentCatalog::ReadLocalAsset(std::string_view key) {
    // Reading the device's catalogues needs no main-thread work, so waiting here cannot deadlock.
    core_->Ready(core_).Wait();
    const std::string name(key);
    for (const auto& catalog : core_->Snapshot())
        if (const auto* positions = catalog->Find(name))
            for (auto i : *positions)
                if (const auto& entry = catalog->catalog.entries[i]; entry.key == name) return core_->ReadStoredBundle(entry);
    return std::nullopt;
}

}  // namespace platform
