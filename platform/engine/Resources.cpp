/*
 * Keeps a table of assets by path, where an entry holds an object template, a text asset or a
 * typed asset. Registering a path again destroys the tree built for it and resets the entry, so
 * nothing of the earlier kind remains. A builder runs on the first Load and its tree is reused
 * until DropBuilt removes it; where the entry keeps its builder, the next Load builds a new tree.
 */
#include "engine/Resources.h"

#include <map>

#include "engine/Debug.h"
#include "engine/Transform.h"
#include "engine/detail/Resources.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Access;
using detail::HookScope;
using detail::W;

namespace {

// A builder with a null object means the template is not built yet. An object without a builder
// was registered from outside, and DropBuilt leaves it alone.
struct Entry {
    Resources::TemplateBuilder builder;  // set for built templates
    Ref<GameObject> object;              // the built template, or a registered object
    std::shared_ptr<const TextAsset> text;
    std::shared_ptr<void> asset;
    std::type_index type = typeid(void);
};

// Allocated on first use and not freed, so static constructors and destructors in other files can
// still reach it.
std::map<std::string, Entry, std::less<>>& Entries() {
    static auto* entries = new std::map<std::string, Entry, std::less<>>();
    return *entries;
}

std::string LastPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void DropBuilt(Entry& entry) {
    if (!entry.builder || !entry.object) return;
    // Templates never ran hooks, so they go without OnDisable/OnDestroy.
    GameObject& root = *entry.object;
    entry.object.reset();
    detail::HookScope scope;
    Access::DestroyObjectNow(root);
}

}  // namespace

void Resources::RegisterTemplate(std::string path, TemplateBuilder builder) {
    auto& entry = Entries()[std::move(path)];
    DropBuilt(entry);
    entry = Entry{};
    entry.builder = std::move(builder);
}

void Resources::RegisterTemplate(std::string path, const Ref<GameObject>& object) {
    auto& entry = Entries()[std::move(path)];
    DropBuilt(entry);
    entry = Entry{};
    entry.object = object;
}

void Resources::RegisterTextAsset(std::string path, std::string bytes) {
    // The name is read from the path here because the path is moved into the table on the next
    // line.
    auto text = std::make_shared<const TextAsset>(LastPart(path), std::move(bytes));
    auto& entry = Entries()[std::move(path)];
    DropBuilt(entry);
    entry = Entry{};
    entry.text = std::move(text);
}

void Resources::RegisterAssetImpl(std::string path, std::type_index type, std::shared_ptr<void> asset) {
    auto& entry = Entries()[std::move(path)];
    DropBuilt(entry);
    entry = Entry{};
    entry.asset = std::move(asset);
    entry.type = type;
}

std::shared_ptr<void> Resources::LoadAssetImpl(std::string_view path, std::type_index type) {
    auto& entries = Entries();
    auto it = entries.find(path);
    // The type must match exactly, with no base or derived lookup, which keeps the static cast in
    // LoadAsset valid.
    return it != entries.end() && it->second.type == type ? it->second.asset : nullptr;
}

bool Resources::Unregister(std::string_view path) {
    auto& entries = Entries();
    auto it = entries.find(path);
    if (it == entries.end()) return false;
    DropBuilt(it->second);
    entries.erase(it);
    return true;
}

void Resources::Clear() {
    for (auto& [path, entry] : Entries()) DropBuilt(entry);
    Entries().clear();
}

Ref<GameObject> Resources::Load(std::string_view path) {
    auto& entries = Entries();
    auto it = entries.find(path);
    if (it == entries.end()) return {};
    Entry& entry = it->second;
    if (entry.object || !entry.builder) return entry.object;
    HookScope scope;
    GameObject* root = Access::NewObject(LastPart(path), nullptr, W().templateScene);
    // Stored before the builder runs, so a Load of the same path inside the builder gets this root
    // instead of recursing.
    entry.object = Ref<GameObject>(root);
    // A copy, since the builder may register its own path again and so replace the function while
    // it runs.
    const TemplateBuilder builder = entry.builder;
    detail::Guarded([&] { builder(*root); });
    return Ref<GameObject>(root);
}

std::shared_ptr<const TextAsset> Resources::LoadTextAsset(std::string_view path) {
    auto& entries = Entries();
    auto it = entries.find(path);
    return it == entries.end() ? nullptr : it->second.text;
}

void detail::DropBuiltTemplates() {
    for (auto& [path, entry] : Entries()) DropBuilt(entry);
}

}  // namespace engine
