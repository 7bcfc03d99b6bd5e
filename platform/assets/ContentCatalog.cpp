#include "assets/ContentCatalog.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "assets/Catalog.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Application.h"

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

// Written beside the target and renamed over it, so a kill never leaves half a file in place.
void WriteFileAtomically(const fs::path& path, std::string_view bytes, std::uint64_t tag) {
    fs::create_directories(path.parent_path());
    fs::path temp = path;
    temp += ".part" + std::to_string(tag);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw AssetOperationException("Cannot write " + path.string());
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw AssetOperationException("Cannot write " + path.string());
    }
}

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

struct ContentCatalog::Core {
    ContentCatalogSettings settings;
    std::mutex mutex;
    std::vector<Catalog> catalogs;  // on the device, in settings.catalogIds order
    std::optional<Task<void>> init;
    std::string initError;
    std::atomic<std::uint64_t> tempTag{0};

    fs::path CatalogPath(const std::string& id) const { return settings.localRoot / "catalogs" / (id + ".json"); }
    fs::path BundlePath(const CatalogEntry& entry) const { return settings.localRoot / "bundles" / entry.sha256; }
    bool HasBundle(const CatalogEntry& entry) const {
        std::error_code ec;
        return fs::is_regular_file(BundlePath(entry), ec);
    }

    // Runs once; never faults: an unreadable catalogue counts as absent and is reported by
    // the initialise operation only.
    Task<void> Ready(const std::shared_ptr<Core>& self) {
        std::lock_guard lock(mutex);
        if (!init) init = Run([self] { self->LoadLocal(); });
        return *init;
    }

    void LoadLocal() {
        std::vector<Catalog> loaded;
        std::string errors;
        for (const auto& id : settings.catalogIds) {
            auto text = ReadWholeFile(CatalogPath(id));
            if (!text) continue;
            try {
                Catalog catalog = Catalog::Parse(*text);
                if (catalog.id != id) throw AssetOperationException("it names itself '" + catalog.id + "'");
                loaded.push_back(std::move(catalog));
            } catch (const std::exception& e) {
                if (!errors.empty()) errors += "; ";
                errors += "Local catalogue '" + id + "' is unreadable: " + e.what();
            }
        }
        std::lock_guard lock(mutex);
        catalogs = std::move(loaded);
        initError = std::move(errors);
    }

    std::vector<Catalog> Snapshot() {
        std::lock_guard lock(mutex);
        return catalogs;
    }

    std::string LocalVersion(const std::string& id) {
        std::lock_guard lock(mutex);
        for (const auto& c : catalogs)
            if (c.id == id) return c.version;
        return {};
    }

    void Replace(Catalog catalog) {
        std::lock_guard lock(mutex);
        for (auto& c : catalogs)
            if (c.id == catalog.id) {
                c = std::move(catalog);
                return;
            }
        catalogs.push_back(std::move(catalog));
        // Keep the configured lookup order.
        auto rank = [this](const Catalog& c) {
            return std::find(settings.catalogIds.begin(), settings.catalogIds.end(), c.id) - settings.catalogIds.begin();
        };
        std::stable_sort(catalogs.begin(), catalogs.end(), [&](const Catalog& a, const Catalog& b) { return rank(a) < rank(b); });
    }

    ContentSource& Remote() const {
        if (!settings.remote) throw AssetOperationException("No remote content source is configured");
        return *settings.remote;
    }
};

namespace {

using Core = ContentCatalog::Core;

// Entries matching each key, combined by `mode`; a key that matches nothing is an error.
std::vector<CatalogEntry> Resolve(const std::vector<Catalog>& catalogs, const std::vector<std::string>& keys,
                                  MergeMode mode) {
    std::vector<std::vector<CatalogEntry>> perKey;
    for (const auto& key : keys) {
        std::vector<CatalogEntry> matches;
        for (const auto& catalog : catalogs)
            for (const auto& entry : catalog.entries)
                if (entry.Matches(key)) matches.push_back(entry);
        if (matches.empty()) throw AssetOperationException("No asset matches the key '" + key + "'");
        perKey.push_back(std::move(matches));
    }
    if (perKey.empty()) return {};
    auto same = [](const CatalogEntry& a, const CatalogEntry& b) { return a.key == b.key && a.sha256 == b.sha256; };
    auto contains = [&](const std::vector<CatalogEntry>& list, const CatalogEntry& e) {
        return std::any_of(list.begin(), list.end(), [&](const CatalogEntry& x) { return same(x, e); });
    };
    std::vector<CatalogEntry> out;
    switch (mode) {
        case MergeMode::UseFirst:
            for (const auto& e : perKey.front())
                if (!contains(out, e)) out.push_back(e);
            break;
        case MergeMode::Union:
            for (const auto& list : perKey)
                for (const auto& e : list)
                    if (!contains(out, e)) out.push_back(e);
            break;
        case MergeMode::Intersection:
            for (const auto& e : perKey.front())
                if (!contains(out, e) && std::all_of(perKey.begin() + 1, perKey.end(),
                                                     [&](const auto& list) { return contains(list, e); }))
                    out.push_back(e);
            break;
    }
    return out;
}

// One entry per bundle (several keys may share one).
std::vector<CatalogEntry> DistinctBundles(const std::vector<CatalogEntry>& entries) {
    std::vector<CatalogEntry> out;
    std::set<std::string> seen;
    for (const auto& e : entries)
        if (seen.insert(e.sha256).second) out.push_back(e);
    return out;
}

std::vector<CatalogEntry> Missing(Core& core, const std::vector<CatalogEntry>& entries) {
    std::vector<CatalogEntry> out;
    for (const auto& e : DistinctBundles(entries))
        if (!core.HasBundle(e)) out.push_back(e);
    return out;
}

// Copies one bundle from the remote source onto the device, checking size and digest on the way.
Task<void> FetchBundle(std::shared_ptr<Core> core, CatalogEntry entry, std::function<void(std::int64_t)> progress) {
    co_await OnThreadPool();
    fs::path target = core->BundlePath(entry);
    fs::create_directories(target.parent_path());
    fs::path temp = target;
    temp += ".part" + std::to_string(core->tempTag.fetch_add(1));
    struct Copy {
        std::ofstream out;
        Hasher hasher{DigestAlgorithm::Sha256};
        std::int64_t bytes = 0;
        bool tooLong = false;
    };
    auto copy = std::make_shared<Copy>();
    copy->out.open(temp, std::ios::binary | std::ios::trunc);
    if (!copy->out) throw AssetOperationException("Cannot write " + temp.string());
    std::exception_ptr failure;
    try {
        const std::int64_t expected = entry.size;
        Task<void> stream = core->Remote().StreamAsync("bundles/" + entry.bundle, [copy, expected, progress](std::string_view chunk) {
            if (copy->tooLong) return;
            copy->bytes += static_cast<std::int64_t>(chunk.size());
            if (copy->bytes > expected) {
                copy->tooLong = true;  // a wrong file; stop writing it
                return;
            }
            copy->out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            copy->hasher.Update(AsByteSpan(chunk));
            if (progress) progress(static_cast<std::int64_t>(chunk.size()));
        });
        co_await stream;
        copy->out.close();
        if (!copy->out) throw AssetOperationException("Cannot write " + temp.string());
        if (copy->tooLong || copy->bytes != entry.size)
            throw AssetOperationException("Bundle '" + entry.bundle + "' has the wrong size");
        if (ToHex(copy->hasher.Finish(), false) != entry.sha256)
            throw AssetOperationException("Bundle '" + entry.bundle + "' does not match its catalogue digest");
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec) throw AssetOperationException("Cannot write " + target.string());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::error_code ec;
        fs::remove(temp, ec);
        std::rethrow_exception(failure);
    }
}

// The bytes of one asset: from the device, else fetched first.
Task<std::string> ReadBundle(std::shared_ptr<Core> core, CatalogEntry entry) {
    co_await OnThreadPool();
    if (!core->HasBundle(entry)) {
        Task<void> fetch = FetchBundle(core, entry, nullptr);
        co_await fetch;
    }
    auto bytes = ReadWholeFile(core->BundlePath(entry));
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
        if (remote.version != core->LocalVersion(id)) changed.push_back(id);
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
        WriteFileAtomically(core->CatalogPath(id), text, core->tempTag.fetch_add(1));
        locators.push_back(ResourceLocator{id, catalog.AllKeys()});
        core->Replace(std::move(catalog));
    }
    co_return locators;
}

Task<std::int64_t> SizeWork(std::shared_ptr<Core> core, std::vector<std::string> keys) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    co_await OnThreadPool();
    std::int64_t total = 0;
    for (const auto& e : Missing(*core, Resolve(core->Snapshot(), keys, MergeMode::Union))) total += e.size;
    co_return total;
}

Task<void> DownloadWork(std::shared_ptr<Core> core, std::vector<std::string> keys, MergeMode mode,
                        AssetOperationSource<void> source) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    co_await OnThreadPool();
    auto missing = Missing(*core, Resolve(core->Snapshot(), keys, mode));
    std::int64_t total = 0;
    for (const auto& e : missing) total += e.size;
    auto copied = std::make_shared<std::atomic<std::int64_t>>(0);
    for (const auto& entry : missing) {
        Task<void> fetch = FetchBundle(core, entry, [copied, total, source](std::int64_t bytes) {
            auto now = copied->fetch_add(bytes) + bytes;
            source.SetProgress(total > 0 ? static_cast<float>(static_cast<double>(now) / static_cast<double>(total)) : 1.0f);
        });
        co_await fetch;
    }
}

Task<std::vector<TextAssetPtr>> LoadByLabelWork(std::shared_ptr<Core> core, std::string label,
                                                std::function<void(const TextAssetPtr&)> perAsset) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    auto entries = Resolve(core->Snapshot(), {label}, MergeMode::Union);
    std::vector<TextAssetPtr> assets;
    for (const auto& entry : entries) {
        Task<std::string> read = ReadBundle(core, entry);
        std::string bytes = co_await read;
        auto asset = std::make_shared<const engine::TextAsset>(AssetNameOfKey(entry.key), std::move(bytes));
        assets.push_back(asset);
        if (perAsset) MainThreadDispatcher::Instance().Post([perAsset, asset] { perAsset(asset); });
    }
    co_return assets;
}

Task<TextAssetPtr> LoadOneWork(std::shared_ptr<Core> core, std::string key) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    auto entries = Resolve(core->Snapshot(), {key}, MergeMode::UseFirst);
    const CatalogEntry& entry = entries.front();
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
    for (const auto& catalog : core_->Snapshot())
        for (const auto& entry : catalog.entries)
            if (entry.key == key) return core_->HasBundle(entry) ? ReadWholeFile(core_->BundlePath(entry)) : std::nullopt;
    return std::nullopt;
}

}  // namespace platform
