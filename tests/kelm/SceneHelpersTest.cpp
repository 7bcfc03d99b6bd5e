/*
 * Builds small object trees, attaches the helper components or wraps a template in a pool,
 * advances the engine by hand and reads the state back. Components that act on activation are
 * given their fields while their object is inactive, and those that act per frame are read only
 * after a tick. The base fixture clears the static UpdateEx state around each test; the derived
 * ones add particle systems that emit only on request, or a leader that a separate object follows.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "kelm/AnchorPackage.h"
#include "kelm/ChildSmoothFollow.h"
#include "kelm/KeepOneParticle.h"
#include "kelm/SceneHelperComponents.h"
#include "kelm/SelfSustainingPrefab.h"
#include "kelm/SpriteFrameAnim.h"
#include "kelm/UpdateEx.h"
#include "render/ParticleSystem.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class SceneHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kelm::UpdateEx::ResetForTests();
        // A cap below 0.5 would shorten the longest tick used here and shift the lifetimes and
        // positions expected from it.
        engine::Time::SetMaximumDeltaTime(1000);
    }
    // Runs before the scope member is destroyed, so what UpdateEx still holds is dropped while the
    // engine scope is alive.
    void TearDown() override { Kelm::UpdateEx::ResetForTests(); }
    engine::EngineResetScope scope;
};

TEST_F(SceneHelpersTest, PoolClonesOnDemandUnderTheTemplatesParent) {
    auto root = GameObject::Create("root");
    auto source = GameObject::Create("unit", &root->transform());
    source->transform().SetLocalPosition({1, 2, 0});
    source->transform().SetLocalScale({2, 2, 2});
    source->transform().SetLocalEulerAngles({0, 0, 30});

    // Making the pool switches the template off, and the clones start inactive too, so nothing
    // shows until a caller activates it.
    SelfSustainingPrefab<> pool(source);
    EXPECT_FALSE(source->activeSelf());
    bool newUnit = false;
    // Index 2 makes the pool clone units 0, 1 and 2. The flag reports whether cloning took place;
    // a later call for an existing unit has to write false over the true left here.
    auto third = pool.GetUnit(2, newUnit);
    EXPECT_TRUE(newUnit);
    ASSERT_EQ(pool.Count(), 3);
    for (const auto& unit : pool.units) {
        EXPECT_FALSE(unit->activeSelf());
        EXPECT_EQ(unit->transform().parent(), &root->transform());
        EXPECT_EQ(unit->transform().localPosition(), Vector3(1, 2, 0));
        EXPECT_EQ(unit->transform().localScale(), Vector3(2, 2, 2));
        EXPECT_NEAR(unit->transform().localEulerAngles().z, 30, 1e-3);
    }
    EXPECT_EQ(pool.GetUnit(1, newUnit), pool.units[1]);
    EXPECT_FALSE(newUnit);
    EXPECT_EQ(third, pool.units[2]);

    pool.SetActiveAll(true);
    int visited = 0;
    pool.Foreach([&](const engine::Ref<GameObject>& unit) {
        EXPECT_TRUE(unit->activeSelf());
        bool made = false;
        pool.GetUnit(pool.Count(), made);  // grows while walking: the new ones are not visited
        ++visited;
    });
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(pool.Count(), 6);

    EXPECT_THROW(pool.GetUnit(-1, newUnit), std::out_of_range);
    engine::Object::DestroyImmediate(source);
    EXPECT_EQ(pool.GetUnit(5, newUnit), pool.units[5]);  // existing units need no template
    // Index 6 would need a seventh unit, and the template to clone is gone.
    EXPECT_THROW(pool.GetUnit(6, newUnit), std::invalid_argument);
}

TEST_F(SceneHelpersTest, TypedPoolHandsOutTheComponents) {
    auto source = GameObject::Create("sprite");
    auto renderer = source->AddComponent<engine::SpriteRenderer>();
    renderer->SetSortingOrder(4);
    // The element type is deduced from the renderer, so units are components. The whole object is
    // still cloned, which is why a unit has its own game object to switch on and off.
    SelfSustainingPrefab pool(renderer);
    auto unit = pool.GetUnit(0);
    ASSERT_TRUE(unit);
    EXPECT_NE(unit, renderer);
    EXPECT_EQ(unit->sortingOrder(), 4);
    EXPECT_FALSE(unit->gameObject().activeSelf());
    EXPECT_EQ(&pool.GetAllUnit(), &pool.units);
    pool.SetActiveAll(true);
    EXPECT_TRUE(unit->gameObject().activeSelf());
}

TEST_F(SceneHelpersTest, ClonedComponentsPointIntoTheirOwnCopy) {
    auto source = GameObject::Create("animated");
    auto renderer = source->AddComponent<engine::SpriteRenderer>();
    auto anim = source->AddComponent<SpriteFrameAnim>();
    anim->SetTargetSpriteRender(renderer);
    auto setter = source->AddComponent<RendererSortingOrderSetter>();
    setter->targetRenderer = renderer;
    setter->sortingOrder = 7;
    SelfSustainingPrefab<> pool(source);
    bool made = false;
    auto unit = pool.GetUnit(0, made);
    // The setter applies its order on activation, so the clone must be switched on before its
    // renderer is read. If references were not redirected on cloning, its components would act on
    // the template's renderer.
    unit->SetActive(true);
    auto cloneRenderer = unit->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(unit->GetComponent<SpriteFrameAnim>()->m_TargetSpriteRender, cloneRenderer);
    EXPECT_EQ(unit->GetComponent<RendererSortingOrderSetter>()->targetRenderer, cloneRenderer);
    EXPECT_EQ(cloneRenderer->sortingOrder(), 7);
}

TEST_F(SceneHelpersTest, PackagesBuildTheirMapsOnceAndKeepTheFirstOfADuplicate) {
    engine::LogCapture log;
    AnchorPackage anchors;
    anchors.data = {{"a", {1, 2}}, {"b", {3, 4}}, {"a", {5, 6}}};
    // Three entries make two keys, and the second "a" costs one warning. The first call builds the
    // map and later calls reuse it, so the warning count stays at 1 and the "c" added below is
    // missing. DataArray reads the list itself and shows both.
    EXPECT_EQ(anchors.dic().size(), 2u);
    EXPECT_EQ(anchors.dic().at("a"), engine::Vector2(1, 2));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
    anchors.data.push_back({"c", {0, 0}});
    EXPECT_EQ(anchors.dic().size(), 2u);  // later changes are not seen
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
    EXPECT_EQ(anchors.DataArray(), (std::vector<engine::Vector2>{{1, 2}, {3, 4}, {5, 6}, {0, 0}}));

    PrefabPackage prefabs;
    auto tree = GameObject::Create("tree");
    prefabs.data = {{"tree", tree}};
    EXPECT_EQ(prefabs.dic().at("tree"), tree);
}

class ParticleTest : public SceneHelpersTest {
protected:
    engine::Ref<engine::ParticleSystem> System(const std::string& name, engine::Transform* parent = nullptr) {
        auto go = parent ? GameObject::Create(name, parent) : GameObject::Create(name);
        auto ps = go->AddComponent<engine::ParticleSystem>();
        // With emission off, particles appear only through Emit, so the counts are exact; a start
        // speed of 0 keeps them where they are.
        ps->emission.enabled = false;
        ps->main.startSpeed = 0;
        return ps;
    }
    static std::vector<engine::Particle> Read(engine::ParticleSystem& ps) {
        // The buffer is sized to the live count beforehand. It holds copies, so a change counts
        // only after SetParticles.
        std::vector<engine::Particle> out(static_cast<std::size_t>(ps.particleCount()));
        ps.GetParticles(out);
        return out;
    }
};

TEST_F(ParticleTest, KeepOneParticleKeepsTheLongerLife) {
    auto ps = System("sparks");
    ps->gameObject().AddComponent<KeepOneParticle>();
    ps->Emit(1);
    engine::Engine::Tick(0.5f);
    // The older particle has already lost 0.5, so the newer one outlives it. The component acts
    // during a tick, which is why both are still there on the next line and one is left, at 5 −
    // 0.1 = 4.9, after it.
    ps->Emit(1);
    ASSERT_EQ(ps->particleCount(), 2);
    engine::Engine::Tick(0.1f);
    const auto left = Read(*ps);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NEAR(left[0].remainingLifetime, 4.9f, 1e-4);  // the newer one

    // Equal lifetimes: the newer one stays.
    ps->Clear();
    ps->Emit(2);
    auto both = Read(*ps);
    // Both come from the same Emit and look alike, so a position marks the second.
    both[1].position.x = 7;
    ps->SetParticles(both, 2);
    engine::Engine::Tick(0.1f);
    const auto kept = Read(*ps);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].position.x, 7);
}

TEST_F(ParticleTest, StopClearsOnlyLoopUntilReplacedSystems) {
    auto fading = System("fading");
    auto looping = System("looping", &fading->transform());
    looping->main.ringBufferMode = engine::ParticleSystemRingBufferMode::LoopUntilReplaced;
    fading->Emit(2);
    looping->Emit(3);
    // Called on the parent, it also reaches the child. Only the child's ring buffer mode asks for
    // clearing; the parent stops emitting and keeps its particles.
    ParticleExControl::StopLoopUntilReplaced(*fading);
    EXPECT_EQ(looping->particleCount(), 0);
    EXPECT_EQ(fading->particleCount(), 2);
    EXPECT_FALSE(fading->isEmitting());
    EXPECT_FALSE(looping->isPlaying());
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(fading->particleCount(), 2);  // they run out their lives
}

TEST_F(SceneHelpersTest, SortingColourScaleAndLayers) {
    auto go = GameObject::Create("sprites");
    // Kept inactive until the setter's fields are filled, because they are applied on activation.
    go->SetActive(false);
    auto top = go->AddComponent<engine::SpriteRenderer>();
    auto child = GameObject::Create("child", &go->transform());
    auto lower = child->AddComponent<engine::SpriteRenderer>();
    lower->SetColor({0.2f, 0.4f, 0.6f, 1});
    auto setter = go->AddComponent<RendererSortingOrderSetter>();
    setter->targetRenderer = top;
    setter->sortingLayerID = 3;
    setter->sortingOrder = 9;
    auto group = go->AddComponent<SpritesGroup>();
    go->SetActive(true);
    EXPECT_EQ(top->sortingLayerID(), 3);
    EXPECT_EQ(top->sortingOrder(), 9);
    EXPECT_EQ(group->renderers().size(), 2u);
    group->SetAlpha(0.5f);
    EXPECT_EQ(lower->color(), engine::Color(0.2f, 0.4f, 0.6f, 0.5f));
    group->SetColor(engine::Color::red());
    EXPECT_EQ(top->color(), engine::Color::red());

    auto parent = GameObject::Create("parent");
    parent->transform().SetLocalScale({2, 2, 2});
    auto anti = GameObject::Create("anti", &parent->transform());
    // Sets the local scale to the inverse of the parent's, 1 / 2 = 0.5. A parent scale of 0 has no
    // inverse, so the last value stays.
    anti->AddComponent<AntiParentScale>();
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(anti->transform().localScale(), Vector3(0.5f, 0.5f, 0.5f));
    parent->transform().SetLocalScale({0, 0, 0});
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(anti->transform().localScale(), Vector3(0.5f, 0.5f, 0.5f));  // nothing to undo

    auto layered = GameObject::Create("layered");
    layered->SetLayer(5);
    layered->SetActive(false);
    auto hidden = GameObject::Create("hidden", &layered->transform());
    // An inactive child with a child of its own shows that the layer is passed down at any state
    // and beyond the first level.
    hidden->SetActive(false);
    auto deep = GameObject::Create("deep", &hidden->transform());
    layered->AddComponent<ChildLayerSetter>();
    layered->SetActive(true);
    EXPECT_EQ(hidden->layer(), 5);
    EXPECT_EQ(deep->layer(), 5);

    auto spinner = GameObject::Create("spinner");
    spinner->AddComponent<SelfRotator>();
    // Ten frames of 0.1 make one second, which turns it by −10 degrees, read back as 350.
    engine::Engine::TickFrames(10, 0.1f);
    EXPECT_NEAR(spinner->transform().localEulerAngles().z, 350, 1e-2);
}

// The followed child is a root object of its own, not parented to the leader, so it moves only
// when the component moves it.
class FollowTest : public SceneHelpersTest {
protected:
    void SetUp() override {
        SceneHelpersTest::SetUp();
        leader = GameObject::Create("leader");
        child = GameObject::Create("child");
        follow = leader->AddComponent<ChildSmoothFollow>();
        follow->controlledChildTransform = engine::Ref<engine::Transform>(&child->transform());
    }
    float ChildX() const { return child->transform().position().x; }

    engine::Ref<GameObject> leader, child;
    engine::Ref<ChildSmoothFollow> follow;
};

TEST_F(FollowTest, ClosesAFractionOfTheDistanceByFrameRate) {
    engine::Engine::TickFrames(2, 1.0f / 60);  // Start, then the scheduled start
    ASSERT_TRUE(follow->isStart());
    leader->transform().SetPosition({10, 0, 0});
    engine::Engine::Tick(1.0f / 60);
    // A frame of 1/60 closes 0.2 of the distance of 10. The next one closes 0.3 of the remaining 8
    // and lands at 4.4.
    EXPECT_NEAR(ChildX(), 2, 1e-4);
    engine::Engine::Tick(1.0f / 15);
    EXPECT_NEAR(ChildX(), 2 + 8 * 0.3f, 1e-4);  // 0.4 clamped to 0.3
    follow->SetChildPosition({-1, 0, 0});
    EXPECT_EQ(ChildX(), -1);
}

TEST_F(FollowTest, SnapsWhileAnyOwnerHoldsImmediateFollowing) {
    engine::Engine::TickFrames(2, 0.1f);
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    // Each owner has its own hold time, and snapping lasts until the longest runs out: a's ends
    // after 1 s, b's after 2 s.
    follow->ShortlyImmediateFollow(engine::Ref<engine::Object>(a.get()), 1);
    follow->ShortlyImmediateFollow(engine::Ref<engine::Object>(b.get()), 2);
    leader->transform().SetPosition({10, 0, 0});
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(ChildX(), 10);
    engine::Engine::TickFrames(14, 0.1f);  // 1.5 s: b still holds it
    leader->transform().SetPosition({20, 0, 0});
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(ChildX(), 20);
    engine::Engine::TickFrames(6, 0.1f);  // 2.2 s: both released
    leader->transform().SetPosition({30, 0, 0});
    engine::Engine::Tick(0.1f);
    // A snap would land on 30. Smooth following closes at most 0.3 of the 10 left in one frame, so
    // it stays far below 29.
    EXPECT_LT(ChildX(), 29);
}

TEST_F(FollowTest, DoesNotStartWhileGameTimeStands) {
    // Frames still run at a time scale of 0, but game time does not advance, so the start is held
    // back and the child stays put.
    engine::Time::SetTimeScale(0);
    leader->transform().SetPosition({10, 0, 0});
    engine::Engine::TickFrames(5, 0.1f);
    EXPECT_FALSE(follow->isStart());
    EXPECT_EQ(ChildX(), 0);
    engine::Time::SetTimeScale(1);
    engine::Engine::TickFrames(2, 0.1f);
    EXPECT_TRUE(follow->isStart());
}

}  // namespace
