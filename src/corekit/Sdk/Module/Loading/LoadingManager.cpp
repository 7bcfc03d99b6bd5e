/*
 * Keeps one current spinner in a process-wide reference. Instance returns it while it is alive,
 * hidden or not, and otherwise instantiates the template under the SDK canvas and puts the
 * component on it; Awake and Close keep the reference in step. Show and Hide switch the object's
 * active state and return the component, so that calls can be chained.
 */
#include "corekit/Sdk/Module/Loading/LoadingManager.h"

#include "corekit/Sdk/Module/PopWindow/CommonUIUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace CoreKit::Module {

namespace {

engine::Ref<LoadingManager>& Current() {
    // Never freed, so it can still be used while the process shuts down.
    static auto* instance = new engine::Ref<LoadingManager>();
    return *instance;
}

}  // namespace

engine::Ref<LoadingManager> LoadingManager::Instance() {
    auto& current = Current();
    if (current) return current;
    auto canvas = CommonUIUtils::GetSDKCanvas();
    if (!canvas) return {};
    const auto templ = engine::Resources::Load(kSpinnerPath);
    if (!templ) {
        engine::Debug::LogError(std::string("Resource not found: ") + kSpinnerPath);
        return {};
    }
    // The false keeps the template's own layout relative to the canvas instead of its world
    // position.
    auto spinner = engine::Object::Instantiate(templ, &canvas->transform(), false);
    if (!spinner) return {};
    // Awake makes it the current one (the spinner's object is active when made).
    auto manager = spinner->AddComponent<LoadingManager>();
    current = manager;
    return manager;
}

void LoadingManager::Awake() { Current() = engine::Ref<LoadingManager>(this); }

engine::Ref<LoadingManager> LoadingManager::Show(engine::Transform* parent) {
    if (parent) transform().SetParent(parent, true);
    gameObject().SetActive(true);
    return engine::Ref<LoadingManager>(this);
}

engine::Ref<LoadingManager> LoadingManager::Hide() {
    gameObject().SetActive(false);
    return engine::Ref<LoadingManager>(this);
}

void LoadingManager::Close() {
    // Destruction waits for the frame's end; until then this one is no longer handed out.
    if (Current() == engine::Ref<LoadingManager>(this)) Current().reset();
    engine::Object::Destroy(this);
}

}  // namespace CoreKit::Module
