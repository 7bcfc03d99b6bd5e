/*
 * Holds the registered scene builders and turns load requests into scenes. LoadScene and
 * LoadSceneAsync only queue a request; ProcessPendingLoads later takes the queue, counts async
 * loads down and calls BuildScene, which creates the scene, unloads the earlier ones in Single
 * mode and tells the listeners. Scene looks its data up by handle on each call, while
 * AsyncOperation shares its state with the queued load. Lists that callbacks may change are copied
 * or moved out before they are walked.
 */
#include "engine/SceneManager.h"

#include <algorithm>
#include <map>

#include "engine/Debug.h"
#include "engine/detail/SceneLoading.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Access;
using detail::HookScope;
using detail::SceneData;
using detail::SceneKind;
using detail::W;

namespace {

std::map<std::string, SceneBuilder, std::less<>>& Builders() {
    static auto* builders = new std::map<std::string, SceneBuilder, std::less<>>();
    return *builders;
}

// Null also for a scene whose builder is still running and for one whose unload listeners are
// being called, so Scene::IsValid is false in both cases.
const SceneData* Loaded(int handle) {
    const SceneData* data = detail::FindScene(handle);
    return data && data->loaded ? data : nullptr;
}

// Scenes of other kinds are left out, so they are not counted, found by name or unloaded by a
// Single load.
std::vector<SceneData*> LoadedScenes() {
    std::vector<SceneData*> out;
    for (auto& s : W().scenes)
        if (s->kind == SceneKind::Normal && s->loaded) out.push_back(s.get());
    return out;
}

void Complete(const std::shared_ptr<AsyncOperation::State>& state) {
    state->progress = 1;
    // Set before the callbacks run, so a callback that calls OnCompleted again is answered at once
    // instead of joining a list that has already been taken.
    state->done = true;
    auto callbacks = std::move(state->onCompleted);
    state->onCompleted.clear();
    const AsyncOperation operation(state);
    for (auto& callback : callbacks) detail::Guarded([&] { callback(operation); });
}

}  // namespace

// ---- Scene ---------------------------------------------------------------------------------------

bool Scene::IsValid() const { return Loaded(handle_) != nullptr; }
bool Scene::isLoaded() const { return Loaded(handle_) != nullptr; }

// Unlike the other queries this does not need a loaded scene, so the name can be read inside the
// builder and by unload listeners.
std::string Scene::name() const {
    const SceneData* data = detail::FindScene(handle_);
    return data ? data->name : std::string();
}

int Scene::rootCount() const {
    const SceneData* data = Loaded(handle_);
    return data ? static_cast<int>(data->roots.size()) : 0;
}

std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
    std::vector<Ref<GameObject>> out;
    if (const SceneData* data = Loaded(handle_))
        for (Transform* root : data->roots) out.emplace_back(&root->gameObject());
    return out;
}

// ---- AsyncOperation ------------------------------------------------------------------------------

AsyncOperation::AsyncOperation() : state_(std::make_shared<State>()) {}
bool AsyncOperation::IsValid() const { return state_->valid; }
bool AsyncOperation::isDone() const { return state_->done; }
float AsyncOperation::progress() const { return state_->progress; }
int AsyncOperation::priority() const { return state_->priority; }
void AsyncOperation::SetPriority(int priority) { state_->priority = priority; }
bool AsyncOperation::allowSceneActivation() const { return state_->allowSceneActivation; }
void AsyncOperation::SetAllowSceneActivation(bool allow) { state_->allowSceneActivation = allow; }

void AsyncOperation::OnCompleted(std::function<void(const AsyncOperation&)> callback) {
    if (!callback) return;
    // An operation refused by LoadSceneAsync is done too, so its callback runs here; IsValid tells
    // it from a success.
    if (state_->done) {
        detail::Guarded([&] { callback(*this); });
        return;
    }
    state_->onCompleted.push_back(std::move(callback));
}

// ---- SceneManager --------------------------------------------------------------------------------

void SceneManager::RegisterScene(std::string name, SceneBuilder builder) { Builders()[std::move(name)] = std::move(builder); }

bool SceneManager::UnregisterScene(std::string_view name) {
    auto& builders = Builders();
    auto it = builders.find(name);
    if (it == builders.end()) return false;
    builders.erase(it);
    return true;
}

bool SceneManager::IsSceneRegistered(std::string_view name) { return Builders().find(name) != Builders().end(); }

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!IsSceneRegistered(name)) {
        Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
        return;
    }
    // The null operation marks a plain load, which the next ProcessPendingLoads builds without a
    // countdown.
    W().pendingLoads.push_back({std::string(name), mode, nullptr, 0, 0});
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    AsyncOperation operation;
    if (!IsSceneRegistered(name)) {
        Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
        operation.state()->valid = false;
        // Done although it failed, so a routine awaiting the operation does not wait forever.
        operation.state()->done = true;
        return operation;
    }
    // The count is fixed per request; a later SetAsyncLoadFrames does not alter loads already
    // queued.
    const int frames = W().asyncLoadFrames;
    W().pendingLoads.push_back({std::string(name), mode, operation.state(), frames, frames});
    return operation;
}

// At least 1, because ProcessPendingLoads divides by this count to get the progress.
void SceneManager::SetAsyncLoadFrames(int frames) { W().asyncLoadFrames = std::max(1, frames); }

Scene SceneManager::GetActiveScene() { return Scene(W().activeScene); }

bool SceneManager::SetActiveScene(Scene scene) {
    const SceneData* data = Loaded(scene.handle());
    if (!data || data->kind != SceneKind::Normal) return false;
    W().activeScene = data->handle;
    return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) {
    for (SceneData* s : LoadedScenes())
        if (s->name == name) return Scene(s->handle);
    return {};
}

int SceneManager::sceneCount() { return static_cast<int>(LoadedScenes().size()); }

Scene SceneManager::GetSceneAt(int index) {
    const auto scenes = LoadedScenes();
    return index >= 0 && index < static_cast<int>(scenes.size()) ? Scene(scenes[static_cast<std::size_t>(index)]->handle)
                                                                   : Scene();
}

// The scene is empty and loaded at once: no builder runs, no sceneLoaded listener is called and
// the active scene stays as it is.
Scene SceneManager::CreateScene(std::string name) {
    SceneData& data = detail::NewScene(std::move(name), SceneKind::Normal);
    data.loaded = true;
    return Scene(data.handle);
}

SceneManager::ListenerId SceneManager::AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> listener) {
    const ListenerId id = W().nextListener++;
    W().sceneLoaded.emplace_back(id, std::move(listener));
    return id;
}

SceneManager::ListenerId SceneManager::AddSceneUnloaded(std::function<void(Scene)> listener) {
    const ListenerId id = W().nextListener++;
    W().sceneUnloaded.emplace_back(id, std::move(listener));
    return id;
}

// Both lists draw their ids from one counter, so an id alone identifies a listener of either kind.
bool SceneManager::RemoveListener(ListenerId id) {
    auto& w = W();
    const auto before = w.sceneLoaded.size() + w.sceneUnloaded.size();
    std::erase_if(w.sceneLoaded, [id](const auto& e) { return e.first == id; });
    std::erase_if(w.sceneUnloaded, [id](const auto& e) { return e.first == id; });
    return w.sceneLoaded.size() + w.sceneUnloaded.size() != before;
}

// ---- loading (driven by the frame loop) ----------------------------------------------------------

void detail::UnloadScene(int handle) {
    HookScope scope;
    SceneData* data = FindScene(handle);
    if (!data || data->kind != SceneKind::Normal) return;
    // Walks a copy, since destroying roots can change the scene's own list.
    for (Transform* root : std::vector<Transform*>(data->roots)) {
        Ref<Transform> alive(root);
        if (alive) Access::DestroyObjectNow(root->gameObject());
    }
    // Cleared after the roots are gone but before the listeners run: they get a handle that is no
    // longer valid, though its name can still be read until the entry is erased below.
    data->loaded = false;
    // With a copy, listeners can add or remove listeners; one removed during this round is still
    // called.
    auto listeners = W().sceneUnloaded;
    const Scene scene(handle);
    for (auto& entry : listeners) Guarded([&] { entry.second(scene); });
    std::erase_if(W().scenes, [handle](const auto& s) { return s->handle == handle; });
}

Scene detail::BuildScene(std::string_view name, LoadSceneMode mode, const std::function<void()>& beforeBuild) {
    HookScope scope;
    auto& w = W();
    auto found = Builders().find(name);
    // Checked again here because the scene may have been unregistered between the request and this
    // frame.
    if (found == Builders().end()) {
        Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
        return {};
    }
    const SceneBuilder builder = found->second;  // a copy: the builder may re-register scenes
    // The new scene exists (and is active) before the old ones go, so objects made by their
    // OnDisable/OnDestroy have a scene to land in.
    const std::vector<SceneData*> previous = LoadedScenes();
    // Only the handle is kept, since hooks and the builder may change the scene table; the data is
    // looked up again once the builder has returned.
    const int handle = NewScene(std::string(name), SceneKind::Normal).handle;
    if (mode == LoadSceneMode::Single) {
        w.activeScene = handle;
        for (SceneData* s : previous) UnloadScene(s->handle);
    }
    w.creationTargets.push_back(handle);
    // Start-up hooks run here, inside the new scene but before its objects exist, with their
    // own AddComponent calls waking components at once.
    if (beforeBuild) beforeBuild();
    Access::BeginBatch();
    Guarded([&] { builder(Scene(handle)); });
    // Removed by value rather than popped, so the right entry goes even if another target was
    // pushed after it.
    std::erase(w.creationTargets, handle);
    // Set before the batch ends, so whatever runs at its end already finds the scene loaded.
    if (SceneData* built = FindScene(handle)) built->loaded = true;
    Access::EndBatch();
    auto listeners = w.sceneLoaded;
    for (auto& entry : listeners) Guarded([&] { entry.second(Scene(handle), mode); });
    return Scene(handle);
}

void detail::ProcessPendingLoads() {
    HookScope scope;
    auto& w = W();
    // Taken out of the world first, so a builder that requests another load adds to the emptied
    // queue and not to the list being walked.
    auto loads = std::move(w.pendingLoads);
    w.pendingLoads.clear();
    std::vector<PendingLoad> waiting;
    for (auto& load : loads) {
        // A plain load does not wait for async loads queued before it; those still counting down
        // are passed over.
        if (!load.operation) {
            BuildScene(load.name, load.mode);
            continue;
        }
        auto& state = *load.operation;
        if (load.framesLeft > 0) --load.framesLeft;
        // With 3 frames the passes give 0.3, 0.6 and 0.9, and the third one builds the scene. If
        // activation is not allowed, the progress stays at 0.9 and the load is kept until it is.
        state.progress = 0.9f * static_cast<float>(load.framesTotal - load.framesLeft) / static_cast<float>(load.framesTotal);
        if (load.framesLeft > 0 || !state.allowSceneActivation) {
            waiting.push_back(std::move(load));
            continue;
        }
        BuildScene(load.name, load.mode);
        // Comes after BuildScene, so the progress reaches 1 and completion callbacks run only once
        // the scene's builder and sceneLoaded listeners have been called.
        Complete(load.operation);
    }
    // Loads requested while these ran wait for the next frame, after the ones still in progress.
    waiting.insert(waiting.end(), std::make_move_iterator(w.pendingLoads.begin()),
                   std::make_move_iterator(w.pendingLoads.end()));
    w.pendingLoads = std::move(waiting);
}

}  // namespace engine
