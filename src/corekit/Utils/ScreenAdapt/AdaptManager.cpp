/*
 * Watches the screen shape and tells registered adapters when it turns. A load hook creates the
 * manager object, Awake publishes it, and Update compares the orientation with the stored one;
 * Register brings a newcomer up to date at once. CallFunction delivers both cases.
 */
#include "corekit/Utils/ScreenAdapt/AdaptManager.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/RuntimeInitialize.h"
#include "engine/Screen.h"

namespace CoreKit::Util {

namespace {

engine::Ref<AdaptManager>& CurrentInstance() {
    // Built on first use and empty until Awake, which is why callers test Instance().
    static engine::Ref<AdaptManager> instance;
    return instance;
}

[[maybe_unused]] const engine::RuntimeInitializeOnLoad kCreateManagerOnStart{
    engine::RuntimeInitializeLoadType::AfterSceneLoad, "AdaptManager.CreateOnStart", &AdaptManager::CreateOnStart};

}  // namespace

engine::Ref<AdaptManager> AdaptManager::Instance() { return CurrentInstance(); }

// A square screen counts as portrait: 1000 by 1000 fails the strict test.
bool AdaptManager::IsLandscape() { return engine::Screen::width() > engine::Screen::height(); }

void AdaptManager::CreateOnStart() {
    engine::GameObject::Create("ScreenAdaptManager")->AddComponent<AdaptManager>();
}

void AdaptManager::Awake() {
    CurrentInstance() = engine::Ref<AdaptManager>(this);
    currentIsLandscape_ = IsLandscape();
}

void AdaptManager::Update() {
    const bool landscape = IsLandscape();
    if (landscape == currentIsLandscape_) return;
    currentIsLandscape_ = landscape;
    CallFunction(adaptBases_);
}

void AdaptManager::Register(IAdaptBase* adaptBase) {
    if (!adaptBase || IsRegistered(adaptBase)) return;
    auto* component = dynamic_cast<engine::Component*>(adaptBase);
    Entry entry{adaptBase, engine::Ref<engine::Component>(component), component != nullptr};
    // Has to come before the call, since CallFunction skips entries that are not registered.
    adaptBases_.push_back(entry);
    CallFunction({entry});
}

void AdaptManager::Remove(IAdaptBase* adaptBase) {
    std::erase_if(adaptBases_, [adaptBase](const Entry& e) { return e.base == adaptBase; });
}

bool AdaptManager::IsRegistered(const IAdaptBase* adaptBase) const {
    return std::any_of(adaptBases_.begin(), adaptBases_.end(), [adaptBase](const Entry& e) { return e.base == adaptBase; });
}

bool AdaptManager::StillRegistered(const Entry& entry) const {
    // owner turns empty when the component is destroyed, so the raw base pointer is not followed.
    // Other implementers have to call Remove before they go.
    if (entry.isComponent && !entry.owner) return false;
    return IsRegistered(entry.base);
}

void AdaptManager::CallFunction(const std::vector<Entry>& targets) {
    // A snapshot: handlers may register, remove or destroy components meanwhile.
    const std::vector<Entry> snapshot = targets;
    // The OnChange calls for the whole snapshot come before the first orientation call.
    for (const Entry& e : snapshot)
        if (StillRegistered(e)) e.base->OnChange();
    for (const Entry& e : snapshot) {
        if (!StillRegistered(e)) continue;
        if (currentIsLandscape_)
            e.base->OnLandscape();
        else
            e.base->OnPortrait();
    }
}

}  // namespace CoreKit::Util
