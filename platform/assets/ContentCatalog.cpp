#include "assets/ContentCatalog.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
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

// An asset is the same when its key and bytes are. Views into a catalogue, which outlives them.
using AssetIdentity = std::pair<std::string_view, std::string_view>;
struct AssetIdentityHash {
    std::size_t operator()(const AssetIdentity& id) const {
        const std::size_t a = std::hash<std::string_view>{}(id.first), b = std::hash<std::string_view>{}(id.second);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};
using IdentitySet = std::unordered_set<AssetIdentity, AssetIdentityHash>;
AssetIdentity IdentityOf(const CatalogEntry* e) { return {e->key, e->sha256}; }

// Entry positions by key and label in one flat open-addressed table: a lookup reads a slot and the
// name it points at rather than a chain of separately allocated nodes, so a large catalogue costs
// few scattered reads per key. The names are views into the entries.
class NameIndex {
public:
    explicit NameIndex(const std::vector<CatalogEntry>& entries) {
        std::unordered_map<std::string_view, std::vector<std::uint32_t>> groups;
        std::vector<std::string_view> order;  // first appearance, so positions_ follows the entries
        auto add = [&](std::string_view name, std::uint32_t position) {
            auto [group, fresh] = groups.try_emplace(name);
            if (fresh) order.push_back(name);
            // An entry whose label repeats, or equals its key, is listed once.
            if (group->second.empty() || group->second.back() != position) group->second.push_back(position);
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            add(entries[i].key, static_cast<std::uint32_t>(i));
            for (const auto& label : entries[i].labels) add(label, static_cast<std::uint32_t>(i));
        }
        std::size_t capacity = 8;
        while (capacity * 3 < order.size() * 4) capacity *= 2;  // at most three quarters full
        slots_.resize(capacity);
        for (const auto name : order) {
            const auto& list = groups[name];
            const std::size_t hash = std::hash<std::string_view>{}(name);
            FreeSlot(hash) = Slot{hash, name, static_cast<std::uint32_t>(positions_.size()), static_cast<std::uint32_t>(list.size())};
            positions_.insert(positions_.end(), list.begin(), list.end());
        }
    }

    // The positions of the entries with that key or label, in entry order; empty for none.
    std::span<const std::uint32_t> Find(std::string_view name) const {
        const std::size_t hash = std::hash<std::string_view>{}(name);
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.count == 0) return {};
            if (slot.hash == hash && slot.name == name) return {positions_.data() + slot.start, slot.count};
        }
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::string_view name;
        std::uint32_t start = 0;
        std::uint32_t count = 0;  // 0: free
    };
    Slot& FreeSlot(std::size_t hash) {
        std::size_t i = hash & (slots_.size() - 1);
        while (slots_[i].count != 0) i = (i + 1) & (slots_.size() - 1);
        return slots_[i];
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> positions_;
};

// A catalogue with its entries indexed by key and label, so resolving a key list costs its length
// rather than its length times the catalogue's. Equal entries are numbered once, here, so a query
// tells them apart by position instead of hashing their texts again.
struct IndexedCatalog {
    Catalog catalog;
    NameIndex index{catalog.entries};
    std::vector<std::uint32_t> firstOfIdentity;  // per entry: the first entry with its key and digest
    std::vector<std::uint32_t> firstOfBundle;    // per entry: the first entry with its digest
    std::unordered_map<std::string_view, std::uint32_t> bundles;  // digest -> its first entry

    explicit IndexedCatalog(Catalog c) : catalog(std::move(c)) {
        const auto& entries = catalog.entries;
        std::unordered_map<AssetIdentity, std::uint32_t, AssetIdentityHash> identities;
        identities.reserve(entries.size());
        bundles.reserve(entries.size());
        firstOfIdentity.reserve(entries.size());
        firstOfBundle.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& entry = entries[i];
            const auto position = static_cast<std::uint32_t>(i);
            firstOfIdentity.push_back(identities.try_emplace(IdentityOf(&entry), position).first->second);
            firstOfBundle.push_back(bundles.try_emplace(entry.sha256, position).first->second);
        }
    }
    // The views above point into the entries.
    IndexedCatalog(const IndexedCatalog&) = delete;
    IndexedCatalog& operator=(const IndexedCatalog&) = delete;

    std::span<const std::uint32_t> Find(std::string_view keyOrLabel) const { return index.Find(keyOrLabel); }
    // The first entry equal to `e` (same key and digest), if this catalogue has one.
    std::optional<std::uint32_t> FirstOfIdentity(const CatalogEntry& e) const {
        for (auto i : Find(e.key))
            if (catalog.entries[i].key == e.key && catalog.entries[i].sha256 == e.sha256) return firstOfIdentity[i];
        return std::nullopt;
    }
    std::optional<std::uint32_t> FirstOfBundle(std::string_view sha256) const {
        auto it = bundles.find(sha256);
        return it == bundles.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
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

// Entries of a snapshot seen so far, one flag per catalogue entry: by identity (key and digest)
// or by bundle (digest). An entry and the equal ones of the other catalogues share one flag, so
// a large query costs a few flat arrays rather than a hash set of texts.
class SeenEntries {
public:
    enum class By { Identity, Bundle };

    SeenEntries(const std::vector<CatalogPtr>& catalogs, By by) : catalogs_(catalogs), by_(by) {
        flags_.reserve(catalogs.size());
        for (const auto& c : catalogs) flags_.emplace_back(c->catalog.entries.size(), false);
    }

    // True the first time `e` (an entry of the snapshot) or one equal to it comes.
    bool Insert(const CatalogEntry* e) {
        const auto [owner, position] = Locate(e);
        const IndexedCatalog& catalog = *catalogs_[owner];
        auto&& flag = flags_[owner][by_ == By::Identity ? catalog.firstOfIdentity[position] : catalog.firstOfBundle[position]];
        if (flag) return false;
        flag = true;
        for (std::size_t other = 0; other < catalogs_.size(); ++other) {
            if (other == owner) continue;
            const IndexedCatalog& c = *catalogs_[other];
            const auto equal = by_ == By::Identity ? c.FirstOfIdentity(*e) : c.FirstOfBundle(e->sha256);
            if (equal) flags_[other][*equal] = true;
        }
        return true;
    }

private:
    std::pair<std::size_t, std::size_t> Locate(const CatalogEntry* e) const {
        const std::less<const CatalogEntry*> before;
        for (std::size_t c = 0; c < catalogs_.size(); ++c) {
            const auto& entries = catalogs_[c]->catalog.entries;
            if (!before(e, entries.data()) && before(e, entries.data() + entries.size()))
                return {c, static_cast<std::size_t>(e - entries.data())};
        }
        throw std::logic_error("an entry outside the snapshot");
    }

    const std::vector<CatalogPtr>& catalogs_;
    By by_;
    std::vector<std::vector<bool>> flags_;
};

// Entries matching each key, combined by `mode`; a key that matches nothing is an error. The
// entries point into `catalogs`.
std::vector<const CatalogEntry*> Resolve(const std::vector<CatalogPtr>& catalogs, const std::vector<std::string>& keys,
                                         MergeMode mode) {
    // The matches of every key in one list; key k's are matches[ends[k - 1], ends[k]).
    std::vector<const CatalogEntry*> matches;
    std::vector<std::size_t> ends;
    ends.reserve(keys.size());
    for (const auto& key : keys) {
        const std::size_t before = matches.size();
        for (const auto& catalog : catalogs)
            for (auto i : catalog->Find(key)) matches.push_back(&catalog->catalog.entries[i]);
        if (matches.size() == before) throw AssetOperationException("No asset matches the key '" + key + "'");
        ends.push_back(matches.size());
    }
    if (ends.empty()) return {};
    auto matchesOf = [&](std::size_t k) {
        const std::size_t begin = k == 0 ? 0 : ends[k - 1];
        return std::span<const CatalogEntry* const>(matches.data() + begin, ends[k] - begin);
    };
    SeenEntries seen(catalogs, SeenEntries::By::Identity);
    std::vector<const CatalogEntry*> out;
    auto take = [&](const CatalogEntry* e) {
        if (seen.Insert(e)) out.push_back(e);
    };
    switch (mode) {
        case MergeMode::UseFirst:
            for (const auto* e : matchesOf(0)) take(e);
            break;
        case MergeMode::Union:
            for (const auto* e : matches) take(e);
            break;
        case MergeMode::Intersection: {
            std::vector<IdentitySet> others;
            for (std::size_t k = 1; k < ends.size(); ++k) {
                others.emplace_back();
                for (const auto* e : matchesOf(k)) others.back().insert(IdentityOf(e));
            }
            for (const auto* e : matchesOf(0))
                if (std::all_of(others.begin(), others.end(), [&](const auto& set) { return set.count(IdentityOf(e)) > 0; }))
                    take(e);
            break;
        }
    }
    return out;
}

// The bundles of `entries` (of `catalogs`) not on the device, each once (several keys may share one).
std::vector<const CatalogEntry*> Missing(Core& core, const std::vector<CatalogPtr>& catalogs,
                                         const std::vector<const CatalogEntry*>& entries) {
    std::vector<const CatalogEntry*> out;
    SeenEntries seen(catalogs, SeenEntries::By::Bundle);
    for (const auto* e : entries)
        if (seen.Insert(e) && !core.HasBundle(*e)) out.push_back(e);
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
    co_return TotalSize(Missing(*core, catalogs, Resolve(catalogs, keys, MergeMode::Union)));
}

Task<void> DownloadWork(std::shared_ptr<Core> core, std::vector<std::string> keys, MergeMode mode,
                        AssetOperationSource<void> source) {
    Task<void> ready = core->Ready(core);
    co_await ready;
    co_await OnThreadPool();
    const auto catalogs = core->Snapshot(true);
    const auto missing = Missing(*core, catalogs, Resolve(catalogs, keys, mode));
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
        for (auto i : catalog->Find(name))
            if (const auto& entry = catalog->catalog.entries[i]; entry.key == name) return core_->ReadStoredBundle(entry);
    return std::nullopt;
}

}  // namespace platform
