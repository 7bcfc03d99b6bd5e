/*
 * Makes the SDK's canvas on demand and puts pop-up windows under it. The canvas, the window
 * template and the sorting order live in one process-wide State reached through S(). Both
 * ShowWindow calls go through MakeWindow, which gets the canvas, loads the template if needed and
 * clones it, and then pass the texts and callbacks to the view's Init.
 */
#include "corekit/Sdk/Module/PopWindow/CommonUIUtils.h"

#include "corekit/Sdk/Module/PopWindow/TDPopWindowView.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace CoreKit::Module {

namespace {

// The canvas reference turns null when its object is destroyed, and GetSDKCanvas then makes a new
// one. The sorting order outlives the canvas and applies to the next.
struct State {
    engine::Ref<platform::Canvas> canvas;
    engine::Ref<engine::GameObject> windowTemplate;
    std::int32_t sortingOrder = CommonUIUtils::kDefaultSortingOrder;
};

// Process-wide, as the engine's own UI state; a blank engine starts it afresh.
State& S() {
    // Allocated once and never deleted, so it stays usable while other statics are destroyed at
    // exit.
    static auto* state = new State();
    // A static initialiser runs once, so the hook is registered a single time. The hook assigns a
    // fresh State in place, which keeps references returned earlier by S() valid.
    static const bool hooked = [] {
        engine::Engine::AddResetHook("corekit.commonui", [] { *state = State{}; });
        return true;
    }();
    (void)hooked;
    return *state;
}

engine::Ref<TDPopWindowView> MakeWindow() {
    auto canvas = CommonUIUtils::GetSDKCanvas();
    if (!canvas) return {};
    State& s = S();
    // Loaded once and kept (loaded again only when the template itself is gone).
    if (!s.windowTemplate) s.windowTemplate = engine::Resources::Load(CommonUIUtils::kPopWindowPath);
    if (!s.windowTemplate) {
        engine::Debug::LogError(std::string("Resource not found: ") + CommonUIUtils::kPopWindowPath);
        return {};
    }
    auto window = engine::Object::Instantiate(s.windowTemplate, &canvas->transform(), false);
    auto view = window ? window->GetComponent<TDPopWindowView>() : engine::Ref<TDPopWindowView>();
    if (!view) engine::Debug::LogError(std::string("TDPopWindowView missing on ") + CommonUIUtils::kPopWindowPath);
    return view;
}

}  // namespace

engine::Ref<platform::Canvas> CommonUIUtils::SDKCanvas() { return S().canvas; }

engine::Ref<platform::Canvas> CommonUIUtils::GetSDKCanvas() {
    State& s = S();
    if (s.canvas) return s.canvas;
    const auto templ = engine::Resources::Load(kSDKCanvasPath);
    if (!templ) {
        engine::Debug::LogError(std::string("Resource not found: ") + kSDKCanvasPath);
        return {};
    }
    auto made = engine::Object::Instantiate(templ);
    // Without a Canvas component the stored reference stays null and the clone is destroyed, so
    // the next call starts again from the template.
    s.canvas = made ? made->GetComponent<platform::Canvas>() : engine::Ref<platform::Canvas>();
    if (!s.canvas) {
        engine::Debug::LogError(std::string("Canvas missing on ") + kSDKCanvasPath);
        if (made) engine::Object::Destroy(made);
        return {};
    }
    s.canvas->SetSortingOrder(s.sortingOrder);
    return s.canvas;
}

void CommonUIUtils::SetCanvasSortingOrder(std::int32_t order) { S().sortingOrder = order; }

std::int32_t CommonUIUtils::canvasSortingOrder() { return S().sortingOrder; }

// When MakeWindow returns null, no window appears and the callback is not run; ShowWindowTwoButton
// behaves the same way.
void CommonUIUtils::ShowWindowOneButton(const std::string& title, const std::string& content,
                                        const std::string& confirmText, Callback cb) {
    if (auto view = MakeWindow()) view->Init(title, content, confirmText, "", PopWindowType::SingleOption, std::move(cb), nullptr);
}

void CommonUIUtils::ShowWindowTwoButton(const std::string& title, const std::string& content,
                                        const std::string& confirmText, const std::string& cancelText,
                                        Callback confirmcb, Callback cancelcb) {
    if (auto view = MakeWindow())
        view->Init(title, content, confirmText, cancelText, PopWindowType::DoubleOption, std::move(confirmcb),
                   std::move(cancelcb));
}

}  // namespace CoreKit::Module
