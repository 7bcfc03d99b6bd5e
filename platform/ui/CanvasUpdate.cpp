/*
 * Collects layout and graphic marks in two queues and drains them once per pass. Root canvases are
 * placed first, so layouts work from current sizes, and graphics come last, so they build from
 * settled rectangles. Both queues and the phase flags live in one shared state, which the register
 * calls fill and PerformUpdate empties.
 */
#include "ui/CanvasUpdate.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "ui/Canvas.h"
#include "ui/Graphic.h"
#include "ui/LayoutRebuilder.h"
#include "ui/detail/MainThread.h"

namespace platform {

namespace {

struct State {
    std::vector<engine::Ref<engine::RectTransform>> layouts;
    std::vector<engine::Ref<Graphic>> graphics;
    bool inLayout = false;
    bool inGraphics = false;
};

State& S() {
    // Allocated once and not deleted, so it stays usable while other static objects are being
    // destroyed at exit.
    static auto* state = new State();
    return *state;
}

template <class T>
bool Contains(const std::vector<engine::Ref<T>>& list, const T& item) {
    for (const auto& r : list)
        if (r.get() == &item) return true;
    return false;
}

int Depth(const engine::Transform& t) {
    int depth = 0;
    for (const engine::Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

void CanvasUpdate::EnsureRegistered() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Engine::AddFramePass("ui", PerformUpdate);
    // Queued marks are dropped on reset, but the pass stays registered, so the static flag above
    // needs no reset.
    engine::Engine::AddResetHook("ui", [] {
        S().layouts.clear();
        S().graphics.clear();
    });
}

void CanvasUpdate::RegisterLayoutRebuild(engine::RectTransform& layoutRoot) {
    detail::CheckMainThread("LayoutRebuilder::MarkLayoutForRebuild");
    EnsureRegistered();
    auto& s = S();
    // The linear search keeps the queue free of duplicates, so a root marked twice is rebuilt
    // once.
    if (s.inLayout || Contains(s.layouts, layoutRoot)) return;
    s.layouts.emplace_back(&layoutRoot);
}

void CanvasUpdate::RegisterGraphicRebuild(Graphic& graphic) {
    EnsureRegistered();
    auto& s = S();
    if (Contains(s.graphics, graphic)) return;
    s.graphics.emplace_back(&graphic);
}

bool CanvasUpdate::IsRebuildingLayout() { return S().inLayout; }
bool CanvasUpdate::IsRebuildingGraphics() { return S().inGraphics; }
int CanvasUpdate::PendingLayoutRebuilds() { return static_cast<int>(S().layouts.size()); }
int CanvasUpdate::PendingGraphicRebuilds() { return static_cast<int>(S().graphics.size()); }

void CanvasUpdate::PerformUpdate() {
    detail::CheckMainThread("CanvasUpdate::PerformUpdate");
    auto& s = S();
    for (auto& canvas : engine::Object::FindObjectsOfType<Canvas>())
        if (canvas && canvas->isActiveAndEnabled() && canvas->isRootCanvas()) canvas->UpdateRootPlacement();

    {
        // The queue is moved out so that the loop walks a list no callback can change.
        auto layouts = std::move(s.layouts);
        s.layouts.clear();
        // Dead references must go before sorting, because the comparison dereferences both sides.
        std::erase_if(layouts, [](const auto& r) { return !r; });
        // A root at depth 1 is rebuilt before one at depth 3, so the child starts from the size
        // its parent gave it. Roots of equal depth keep the order they were marked in.
        std::stable_sort(layouts.begin(), layouts.end(),
                         [](const auto& a, const auto& b) { return Depth(*a) < Depth(*b); });
        s.inLayout = true;
        // The destructor clears the flag even if a rebuild throws; a flag left set would make
        // later layout marks be ignored.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{s.inLayout};
        for (auto& root : layouts)
            if (root && root->gameObject().activeInHierarchy()) LayoutRebuilder::Rebuild(*root);
    }
    {
        // Taken only after the layouts are done, so graphics marked by a layout rebuild are still
        // built in this pass.
        auto graphics = std::move(s.graphics);
        s.graphics.clear();
        s.inGraphics = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{s.inGraphics};
        for (auto& g : graphics)
            if (g && g->isActiveAndEnabled() && (g->verticesDirty() || g->materialDirty())) g->Rebuild();
    }
}

}  // namespace platform
