/*
 * Drives particle systems and sprites through the engine's own objects and checks the numbers that
 * come out. The fixture holds an EngineResetScope member for the length of each test, and the
 * particle tests take their systems from one helper that sets a one-second lifetime and no
 * emission over time. Particles are copied out into a caller's buffer, so an edit takes effect
 * once SetParticles writes it back. The last test carries one sprite from creation through an
 * atlas lookup to the bounds of a renderer.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Resources.h"
#include "render/ParticleSystem.h"
#include "render/SpriteAtlas.h"
#include "render/SpriteRenderer.h"

namespace rendertest {
namespace {

using engine::Particle;
using engine::ParticleSystem;

class RenderTest : public ::testing::Test {
protected:
    // With a zero rate, counts change through explicit Emit calls until a test sets a rate.
    // Passing a parent places the new object under that transform, which is how a Stop on the
    // parent's system can reach it.
    engine::Ref<ParticleSystem> MakeSystem(const char* name, engine::Transform* parent = nullptr) {
        auto go = parent ? engine::GameObject::Create(name, parent) : engine::GameObject::Create(name);
        auto ps = go->AddComponent<ParticleSystem>();
        ps->main.startLifetime = 1;
        ps->emission.rateOverTime = 0;
        return ps;
    }
    engine::EngineResetScope scope;
};

TEST_F(RenderTest, ASimulationStepRemovesDeadParticlesAndEmitsOverTime) {
    auto ps = MakeSystem("fx");
    ps->Emit(2);
    std::array<Particle, 4> buffer{};
    ASSERT_EQ(ps->GetParticles(buffer), 2);
    buffer[0].remainingLifetime = 0.05f;  // about to die
    ps->SetParticles(buffer, ps->particleCount());
    ps->Simulate(0.1f);
    // The edited particle had 0.05 s left and dies within the 0.1 s step. The other goes from 1 to
    // 0.9 and moves 5 * 0.1 = 0.5.
    ASSERT_EQ(ps->particleCount(), 1);
    ps->GetParticles(buffer);
    EXPECT_NEAR(buffer[0].remainingLifetime, 0.9f, 1e-5);
    EXPECT_NEAR(buffer[0].position.z, 0.5f, 1e-5);  // start speed 5 along forward

    ps->emission.rateOverTime = 10;
    engine::Engine::TickFrames(10, 0.1f);  // the frame loop steps playing systems by the scaled delta
    EXPECT_EQ(ps->particleCount(), 10);     // ten new ones; the survivor died at its end of life
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmitting);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isStopped());  // the particles still live out their time
    // Eleven frames cover 1.1 s, longer than the one-second lifetime of the youngest particle.
    engine::Engine::TickFrames(11, 0.1f);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(RenderTest, RingBufferModesKeepParticlesUntilReplacedAndStopCanClearChildren) {
    auto ps = MakeSystem("loop");
    ps->main.maxParticles = 2;
    ps->main.ringBufferMode = engine::ParticleSystemRingBufferMode::LoopUntilReplaced;
    ps->Emit(2);
    // The step overshoots the one-second lifetime by half, so a restarted particle has 0.5 s left.
    ps->Simulate(1.5f);
    EXPECT_EQ(ps->particleCount(), 2);  // lifetimes restarted instead of ending
    std::array<Particle, 2> buffer{};
    ps->GetParticles(buffer);
    EXPECT_NEAR(buffer[0].remainingLifetime, 0.5f, 1e-5);
    // The size marks this particle, so its replacement shows even though the count stays at 2.
    buffer[0].startSize = 7;
    ps->SetParticles(buffer, 2);
    ps->Emit(1);  // full: the oldest makes room
    ps->GetParticles(buffer);
    EXPECT_EQ(ps->particleCount(), 2);
    EXPECT_NE(buffer[0].startSize, 7);

    ps->main.ringBufferMode = engine::ParticleSystemRingBufferMode::Disabled;
    auto child = MakeSystem("child", &ps->transform());
    child->Emit(3);
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(child->particleCount(), 0);
    EXPECT_TRUE(child->isStopped());
}

TEST_F(RenderTest, SpritesAtlasesAndRendererBounds) {
    // 200 by 100 pixels at 100 pixels per unit make a quad of 2 by 1 units around its centre.
    auto sprite = engine::Sprite::Create("icon", {0, 0, 200, 100}, {0.5f, 0.5f}, 100);
    EXPECT_EQ(sprite->vertices().size(), 4u);
    EXPECT_EQ(sprite->triangles().size(), 6u);
    std::vector<engine::Vector2> shape;
    EXPECT_EQ(sprite->GetPhysicsShape(0, shape), 0);
    sprite->OverridePhysicsShape({{{-1, -0.5f}, {1, -0.5f}, {0, 0.5f}}});
    EXPECT_EQ(sprite->GetPhysicsShapeCount(), 1);
    EXPECT_EQ(sprite->GetPhysicsShape(0, shape), 3);
    EXPECT_NE(sprite->GetHashCode(), engine::Sprite::Create("other", {0, 0, 1, 1})->GetHashCode());

    auto atlas = std::make_shared<engine::SpriteAtlas>("Atlas");
    atlas->Add(sprite);
    engine::Resources::RegisterAsset("Art/Atlas", atlas);
    EXPECT_EQ(engine::Resources::LoadAsset<engine::SpriteAtlas>("Art/Atlas")->GetSprite("icon"), sprite);
    EXPECT_EQ(engine::Resources::LoadAsset<engine::Sprite>("Art/Atlas"), nullptr);  // another type
    engine::Resources::Unregister("Art/Atlas");

    auto go = engine::GameObject::Create("r");
    go->transform().SetPosition({10, 0, 0});
    go->transform().SetLocalScale({2, 2, 1});
    auto renderer = go->AddComponent<engine::SpriteRenderer>();
    EXPECT_EQ(renderer->bounds().size(), engine::Vector3::zero());
    renderer->SetSprite(sprite);
    EXPECT_EQ(renderer->bounds().center, engine::Vector3(10, 0, 0));
    // The sprite's 2 by 1 units are doubled by the local scale, and the depth stays zero.
    EXPECT_EQ(renderer->bounds().size(), engine::Vector3(4, 2, 0));
}

}  // namespace
}  // namespace rendertest
