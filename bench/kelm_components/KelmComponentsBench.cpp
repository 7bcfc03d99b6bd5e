// Cost of the toolkit's scene components: sprite-frame animation steps, object buttons per frame
// (with the proxy rectangle writes they cause) and pool cycles, each with its heap allocations.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "kelm/ObjectButton.h"
#include "kelm/SelfSustainingPrefab.h"
#include "kelm/SpriteFrameAnim.h"
#include "kelm/UpdateEx.h"
#include "render/Sprite.h"
#include "render/SpriteRenderer.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/Image.h"
#include "../support/AllocationCount.h"

namespace {

using benchsupport::AllocationScope;

// Times sprite animations, object buttons and a prefab pool inside a headless scene. Each
// benchmark begins and ends with a fresh engine, so no objects or update hooks carry over into the
// next one. In between it builds its scene, runs it untimed for a while, and then opens an
// AllocationScope in a block of its own around the timed loop, which keeps setup and teardown out
// of that scope. The fixed step set here equals the frame time the animation benchmark ticks with,
// and that equality is what gives one fixed step per frame.
void FreshEngine() {
    engine::Engine::Reset();
    Kelm::UpdateEx::ResetForTests();
    engine::Time::SetFixedDeltaTime(0.02f);
}

SpriteFrameAnim::Sprites MakeSprites(int count) {
    SpriteFrameAnim::Sprites sprites;
    for (int i = 0; i < count; ++i) sprites.push_back(engine::Sprite::Create("f" + std::to_string(i), engine::Rect(0, 0, 8, 8)));
    return sprites;
}

std::vector<engine::Ref<SpriteFrameAnim>> PlayingAnimations(int count) {
    const auto sprites = MakeSprites(8);
    std::vector<engine::Ref<SpriteFrameAnim>> anims;
    for (int i = 0; i < count; ++i) {
        auto go = engine::GameObject::Create("anim" + std::to_string(i));
        auto renderer = go->AddComponent<engine::SpriteRenderer>();
        auto anim = go->AddComponent<SpriteFrameAnim>();
        anim->SetTargetSpriteRender(renderer);
        // Odd indices loop from the start and even ones from a random frame, so the set doesn't
        // move in lockstep.
        anim->Init(i % 2 ? SpriteFrameAnim::RunningMod::Loop : SpriteFrameAnim::RunningMod::RandomStartLoop, sprites);
        // Speeds run from 10 to 16: animation 9 gets 10 + 9 % 7 = 12.
        anim->SetSpeed(10.0f + static_cast<float>(i % 7));
        // A listener is attached so that the cost of notifying one is part of the step.
        anim->onSetCurrentFrame.Add([](int frame) { benchmark::DoNotOptimize(frame); });
        anim->Play();
        anims.push_back(anim);
    }
    return anims;
}

// One iteration: one fixed step of every animation (the physics-step advance, called directly).
void BM_SpriteAnimStep(benchmark::State& state) {
    FreshEngine();
    const auto count = static_cast<int>(state.range(0));
    auto anims = PlayingAnimations(count);
    // A hundred untimed rounds let first-time work and buffer growth happen before the scope
    // opens.
    for (int warm = 0; warm < 100; ++warm)
        for (auto& anim : anims) anim->FixedUpdate();
    {
        AllocationScope allocations(state, "allocs_per_step", count);
        for (auto _ : state)
            for (auto& anim : anims) anim->FixedUpdate();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The rate is steps per second, and inverting it gives seconds per step: 1,000 iterations of
    // 1,000 animations in 0.05 s are 20 million steps a second, shown as 50n.
    state.counters["ns_per_anim_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FreshEngine();
}

// The same through the engine: one frame of one fixed step per iteration.
void BM_SpriteAnimEngineFrame(benchmark::State& state) {
    FreshEngine();
    const auto count = static_cast<int>(state.range(0));
    auto anims = PlayingAnimations(count);
    // The same warm-up of 100 steps as in the direct benchmark, here driven by whole frames.
    engine::Engine::TickFrames(100, 0.02f);
    {
        AllocationScope allocations(state, "allocs_per_frame");
        for (auto _ : state) engine::Engine::Tick(0.02f);
    }
    state.counters["ns_per_anim_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FreshEngine();
}

// An 800 x 600 overlay canvas with the button canvas and its proxy template.
void ButtonCanvas() {
    engine::Screen::SetResolution(800, 600);
    auto canvasRect = engine::RectTransform::Create("Canvas");
    canvasRect->gameObject().AddComponent<platform::Canvas>();
    auto buttonCanvas = canvasRect->gameObject().AddComponent<ObjectButtonCanvas>();
    auto proxy = engine::RectTransform::Create("proxy", canvasRect.get());
    // Switched off before its components are added, so the template is never active with them in
    // place.
    proxy->gameObject().SetActive(false);
    auto group = proxy->gameObject().AddComponent<platform::CanvasGroup>();
    proxy->gameObject().AddComponent<platform::Image>();
    proxy->gameObject().AddComponent<ObjectButtonMap>()->canvasGroup = group;
    // The canvas refers to the template object itself, which stays in the scene as a child of the
    // canvas.
    buttonCanvas->buttonMapPrefab = engine::Ref<engine::GameObject>(&proxy->gameObject());
}

// Arguments: buttons, moving (0 or 1). One iteration is one engine frame.
void BM_ObjectButtonsFrame(benchmark::State& state) {
    FreshEngine();
    ButtonCanvas();
    const auto count = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    auto sprite = engine::Sprite::Create("crate", engine::Rect(0, 0, 100, 100));
    sprite->OverridePhysicsShape({{{-0.5f, -0.5f}, {0.5f, 0.5f}, {0, 0.4f}}});
    std::vector<engine::Ref<ObjectButton>> buttons;
    for (int i = 0; i < count; ++i) {
        auto go = engine::GameObject::Create("button" + std::to_string(i));
        // Scatters the buttons within x 20 to 779 and y 20 to 579, inside the 800 x 600 screen.
        // Button 21 lands at (37, 573), since 777 % 760 = 17 and 1113 % 560 = 553. The pairs
        // repeat only after 10,640 buttons, so 1,000 of them have distinct places.
        go->transform().SetPosition({static_cast<float>(20 + (i * 37) % 760), static_cast<float>(20 + (i * 53) % 560), 0});
        go->transform().SetLocalScale({20, 20, 20});
        go->AddComponent<engine::SpriteRenderer>()->SetSprite(sprite);
        buttons.push_back(go->AddComponent<ObjectButton>());
    }
    // Runs a few frames before the baseline count below, so that start-up writes aren't charged to
    // the measured frames.
    engine::Engine::TickFrames(3, 0.016f);
    // Sums the rectangle writes over all buttons; a button that has no proxy map adds nothing.
    auto refits = [&] {
        long total = 0;
        for (const auto& b : buttons)
            if (b->objectButtonMap) total += b->objectButtonMap->refitCount();
        return total;
    };
    const long refitsBefore = refits();
    float step = 0.05f;
    {
        AllocationScope allocations(state, "allocs_per_frame");
        for (auto _ : state) {
            if (moving) {
                state.PauseTiming();
                // Every button moves by 0.05 in one frame and back in the next, so each frame sees
                // a change but nobody drifts off the screen. The moves themselves are left out of
                // the time.
                for (auto& b : buttons) b->transform().Translate({step, 0, 0});
                step = -step;
                state.ResumeTiming();
            }
            engine::Engine::Tick(0.016f);
        }
    }
    state.counters["buttons"] = count;
    // Only writes since the baseline count: 10 buttons each rewritten once a frame give 10.
    state.counters["rect_writes_per_frame"] =
        static_cast<double>(refits() - refitsBefore) / static_cast<double>(state.iterations());
    FreshEngine();
}

// One iteration: take `count` units (activating each) and deactivate them all again.
void BM_PoolCycle(benchmark::State& state) {
    FreshEngine();
    const auto count = static_cast<int>(state.range(0));
    auto source = engine::GameObject::Create("unit");
    source->AddComponent<engine::SpriteRenderer>();
    SelfSustainingPrefab<> pool(source);
    auto cycle = [&] {
        // Required by GetUnit as an output, but its value plays no part in the cycle.
        bool made = false;
        for (int i = 0; i < count; ++i) pool.GetUnit(i, made)->SetActive(true);
        pool.SetActiveAll(false);
    };
    // The first cycle fills the pool, so the timed ones measure reuse.
    cycle();
    const int warm = pool.Count();
    {
        AllocationScope allocations(state, "allocs_per_cycle");
        for (auto _ : state) cycle();
    }
    // Stays 0 as long as later cycles find all their units in the pool; anything above means that
    // units were still being added.
    state.counters["clones_after_warmup"] = pool.Count() - warm;
    state.SetItemsProcessed(state.iterations() * count);
    FreshEngine();
}

// The iteration count is fixed, so every run takes the animations through the same number of
// steps.
BENCHMARK(BM_SpriteAnimStep)->Arg(1000)->Iterations(1000);
BENCHMARK(BM_SpriteAnimEngineFrame)->Arg(1000)->Iterations(1000);
// Eight runs, each button count both still and moving. Zero buttons gives the cost of a frame with
// only the canvas, to subtract from the others.
BENCHMARK(BM_ObjectButtonsFrame)->ArgsProduct({{0, 10, 100, 1000}, {0, 1}});
BENCHMARK(BM_PoolCycle)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
