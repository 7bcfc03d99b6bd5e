/*
 * Drives frame animations through the engine's fixed steps and checks which frame is current,
 * which sprite is shown and which events were raised. The fixture builds one animated object and
 * logs its events into plain members that the tests read between calls to Steps. Init comes before
 * Play, because it supplies the mode and the sprites. At the 10 frames per second used here, one
 * step moves the position by 0.2 frame, so 7, 12 and 17 steps land on 1.4, 2.4 and 3.4, well away
 * from rounding at a frame border.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "kelm/SpriteFrameAnim.h"
#include "kelm/SpriteFrameAnimChild.h"
#include "kelm/SpriteFrameAnimPackage.h"
#include "render/Sprite.h"
#include "render/SpriteRenderer.h"

namespace {

using Mode = SpriteFrameAnim::RunningMod;
using engine::Sprite;

// Each name is the prefix plus the index, so a shown name such as f2 tells both the set and the
// frame.
SpriteFrameAnim::Sprites MakeSprites(const std::string& prefix, int count) {
    SpriteFrameAnim::Sprites sprites;
    for (int i = 0; i < count; ++i) sprites.push_back(Sprite::Create(prefix + std::to_string(i), engine::Rect(0, 0, 10, 10)));
    return sprites;
}

// Fixed step 0.02 s; one frame of 0.02 s runs one fixed step.
class SpriteFrameAnimTest : public ::testing::Test {
protected:
    SpriteFrameAnimTest() {
        engine::Time::SetFixedDeltaTime(0.02f);
        object = engine::GameObject::Create("anim");
        renderer = object->AddComponent<engine::SpriteRenderer>();
        // Set before any Play, so a test can tell whether a finished pass put the earlier sprite
        // back.
        renderer->SetSprite(origin);
        anim = object->AddComponent<SpriteFrameAnim>();
        anim->SetTargetSpriteRender(renderer);
        // The handlers write to fixture members, so the counts run on through a whole test unless
        // it clears them.
        anim->onSetCurrentFrame.Add([this](int f) { frames.push_back(f); });
        anim->onAnimeEnd.Add([this] { ++ends; });
        anim->onLoopReset.Add([this] { ++loopResets; });
    }
    void Steps(int n) { engine::Engine::TickFrames(n, 0.02f); }
    // Needs a live renderer; only a missing sprite is turned into "none".
    std::string Shown() const { return renderer->sprite() ? renderer->sprite()->name() : "none"; }

    // Declared first, so it is constructed before the sprites and object handles below and
    // destroyed after them.
    engine::EngineResetScope scope;
    std::shared_ptr<Sprite> origin = Sprite::Create("origin", engine::Rect(0, 0, 10, 10));
    SpriteFrameAnim::Sprites sprites = MakeSprites("f", 4);
    engine::Ref<engine::GameObject> object;
    engine::Ref<engine::SpriteRenderer> renderer;
    engine::Ref<SpriteFrameAnim> anim;
    std::vector<int> frames;
    int ends = 0;
    int loopResets = 0;
};

TEST_F(SpriteFrameAnimTest, LoopAdvancesWithPhysicsTimeAndRaisesEveryStep) {
    anim->Init(Mode::Loop, sprites);
    // Init raises the event itself, with -1 for no frame yet.
    EXPECT_EQ(frames, (std::vector<int>{-1}));
    anim->Play();
    // Play shows frame 0 at once, without waiting for a step.
    EXPECT_EQ(Shown(), "f0");
    EXPECT_EQ(anim->currentFrame(), 0);

    // 22 steps give position 4.4, which wraps to 0.4 in a set of four, hence frame 0 again.
    const std::pair<int, int> checkpoints[] = {{7, 1}, {12, 2}, {17, 3}, {22, 0}};  // steps so far, frame
    int done = 0;
    for (const auto& [steps, frame] : checkpoints) {
        Steps(steps - done);
        done = steps;
        EXPECT_EQ(anim->currentFrame(), frame) << steps;
        EXPECT_EQ(Shown(), "f" + std::to_string(frame));
    }
    // The event is not tied to a change of frame: the frame changes only four times in these
    // steps, yet every step adds an entry.
    EXPECT_EQ(frames.size(), 2u + 22u);  // Init, Play, then every step
    EXPECT_EQ(loopResets, 1);
    EXPECT_EQ(ends, 0);
    // Four frames at 10 per second.
    EXPECT_NEAR(anim->duration(), 0.4f, 1e-6);
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(SpriteFrameAnimTest, OnceModesEndAfterTheLastFrame) {
    anim->Init(Mode::OnceReset, sprites);
    anim->Play();
    Steps(17);
    EXPECT_EQ(Shown(), "f3");
    Steps(5);  // 0.44 s: past the last frame
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(ends, 1);
    // OnceReset puts back the sprite the renderer held when Play was called.
    EXPECT_EQ(Shown(), "origin");
    Steps(10);
    EXPECT_EQ(ends, 1);
    // Time goes on counting after the end. The ten extra steps add 0.2 s, and 0.15 leaves room for
    // the step in which the end was noticed.
    EXPECT_GT(anim->overTime(), 0.15f);

    // A second Play in the middle of a pass remembers the frame then shown.
    anim->Play();
    Steps(12);
    EXPECT_EQ(Shown(), "f2");
    anim->Play();
    // 25 steps are 0.5 s, enough to finish the 0.4 s pass, so what is shown next is the restored
    // sprite, f2 instead of origin.
    Steps(25);
    EXPECT_EQ(Shown(), "f2");

    anim->Init(Mode::OnceContinue, sprites);
    anim->Play();
    Steps(25);
    EXPECT_FALSE(anim->isPlaying());
    // OnceContinue restores nothing and leaves the last frame on show.
    EXPECT_EQ(Shown(), "f3");
}

TEST_F(SpriteFrameAnimTest, PauseResumeAndSpeedKeepThePositionContinuous) {
    anim->Init(Mode::Loop, sprites);
    anim->Play();
    Steps(7);  // position 1.4
    anim->Pause();
    // One second passes here, which would be ten frames if paused time counted.
    Steps(50);
    EXPECT_EQ(anim->currentFrame(), 1);
    anim->Resume();
    Steps(2);  // 1.8
    EXPECT_EQ(anim->currentFrame(), 1);
    Steps(2);  // 2.2
    EXPECT_EQ(anim->currentFrame(), 2);

    anim->Play();
    Steps(7);  // 1.4
    // Only later steps use the new speed, 20 x 0.02 = 0.4 frame each. Recomputing the whole pass
    // at 20 would put the next step at 0.16 x 20 = 3.2, so frame 3 would show up where frame 1 is
    // expected.
    anim->SetSpeed(20);
    EXPECT_FLOAT_EQ(anim->speed(), 20);
    Steps(1);  // 1.8
    EXPECT_EQ(anim->currentFrame(), 1);
    Steps(1);  // 2.2: twice as fast from here
    EXPECT_EQ(anim->currentFrame(), 2);
    Steps(3);  // 3.4
    EXPECT_EQ(anim->currentFrame(), 3);
}

TEST_F(SpriteFrameAnimTest, FrameCallbacksRunOnce) {
    anim->Init(Mode::Loop, sprites);
    std::vector<std::string> calls;
    anim->AddFrameFunc(0, [&](SpriteFrameAnim& a) { calls.push_back("0@" + std::to_string(a.currentFrame())); });
    anim->AddFrameFunc(2, [&](SpriteFrameAnim& a) { calls.push_back("2@" + std::to_string(a.currentFrame())); });
    anim->Play();
    EXPECT_EQ(calls, (std::vector<std::string>{"0@-1"}));  // at Play, before the frame is assigned
    Steps(12);
    // Unlike the callback of frame 0, this one runs after the current frame was updated, so it
    // reads 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"0@-1", "2@2"}));
    Steps(40);  // two more passes
    // 40 steps are eight frames, so frames 0 and 2 come round twice more; a callback is used up by
    // its first run.
    EXPECT_EQ(calls.size(), 2u);
    // Four sprites give slots 0 to 3; one past the end and a negative index are both refused.
    EXPECT_THROW(anim->AddFrameFunc(4, {}), std::out_of_range);
    EXPECT_THROW(anim->AddFrameFunc(-1, {}), std::out_of_range);

    // A callback may re-initialise the animation it runs on.
    anim->AddFrameFunc(1, [&](SpriteFrameAnim& a) { a.Init(Mode::Loop, MakeSprites("g", 1)); });
    // After 52 steps the position is 10.4, or 2.4 within the pass, so frame 1 comes up after the
    // wrap. Its callback swaps four sprites for one in the middle of a step, which must cope with
    // the shorter set. Init also leaves the animation stopped.
    Steps(20);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(SpriteFrameAnimTest, RandomStartRunsEverySlotUpToTheStartFrame) {
    anim->Init(Mode::RandomStartLoop, sprites);
    std::vector<int> calls;
    for (int i = 1; i < 4; ++i) anim->AddFrameFunc(i, [&calls, i](SpriteFrameAnim&) { calls.push_back(i); });
    // The draw is scaled by the frame count: 0.8 x 4 = 3.2, cut to 3.
    engine::Random::Script({0.8});  // frame 3
    anim->Play();
    // The random start is not visible yet; the first step makes the jump.
    EXPECT_EQ(Shown(), "f0");
    Steps(1);
    EXPECT_EQ(anim->currentFrame(), 3);
    EXPECT_EQ(Shown(), "f3");
    // Slots passed over by the jump run too, in order, although their frames were never shown.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loopResets, 0);
}

TEST_F(SpriteFrameAnimTest, JumpsAndPlayAtFrame) {
    anim->Init(Mode::Loop, sprites);
    anim->PlayAtFrame(2);
    EXPECT_EQ(Shown(), "f2");
    // Four frames less the current index 2.
    EXPECT_FLOAT_EQ(anim->frameToEnd(), 2);
    anim->JumpFrame(3);  // 5 wraps to 1
    EXPECT_EQ(anim->currentFrame(), 1);
    EXPECT_EQ(Shown(), "f2");  // the sprite follows on the next step
    Steps(1);
    EXPECT_EQ(Shown(), "f1");
    anim->JumpToNextFrame();
    Steps(1);
    EXPECT_EQ(anim->currentFrame(), 2);
    EXPECT_THROW(anim->PlayAtFrame(4), std::out_of_range);

    anim->Init(Mode::Loop, {});
    anim->JumpFrame(2);  // no frames: nothing to assign
    // Cleared so that the check below counts only the end raised by playing an empty set.
    ends = 0;
    anim->Play();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(SpriteFrameAnimTest, StopAndTheMissingRenderer) {
    anim->Init(Mode::Loop, sprites);
    anim->Stop();
    // Only a running pass has an end to raise.
    EXPECT_EQ(ends, 0);
    anim->Play();
    Steps(3);
    anim->Stop();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(anim->isPlaying());

    engine::Object::DestroyImmediate(renderer);
    // With the renderer gone, Play does not start.
    anim->Play();
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(SpriteFrameAnimTest, PackagePlaysOneAtATime) {
    anim->Init(Mode::Loop, sprites);
    auto other = object->AddComponent<SpriteFrameAnim>();
    other->Init(Mode::Loop, MakeSprites("b", 3));
    int otherEnds = 0;
    other->onAnimeEnd.Add([&] { ++otherEnds; });

    SpriteFrameAnimPackage package;
    package.Add({anim, other});
    package.SetTargetSprite(renderer);
    EXPECT_EQ(package.targetSpriteRenderer(), renderer);
    package.Play(anim);
    Steps(7);
    package.Play(other);
    // Starting another member ends the running one, since both draw on the same renderer.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(other->isPlaying());
    EXPECT_EQ(Shown(), "b0");
    Steps(7);
    EXPECT_EQ(other->currentFrame(), 1);
    package.Play(other);  // restarts from frame 0
    EXPECT_EQ(other->currentFrame(), 0);
    // Playing the current member again is a restart and not an end, so its event stays silent.
    EXPECT_EQ(otherEnds, 0);

    package.Pause();
    EXPECT_TRUE(package.isPause());
    package.Resume();
    EXPECT_FALSE(package.isPause());
    package.Stop();
    EXPECT_EQ(otherEnds, 1);
    package.Remove(other);
    EXPECT_FALSE(package.Contains(other));
    EXPECT_TRUE(package.Contains(anim));
}

TEST_F(SpriteFrameAnimTest, SingleAnimObjectDeletesItselfAfterItsCallback) {
    int called = 0;
    SpriteFrameAnim::SingleAnimData data;
    data.sprites = MakeSprites("s", 2);
    data.RunningMod = Mode::OnceContinue;
    data.worldPosition = {3, 4, 0};
    // Runs when playback has stopped but the object still exists, so the callback can use the
    // animation it is given.
    data.callBack = [&](SpriteFrameAnim& a) {
        ++called;
        EXPECT_FALSE(a.isPlaying());
    };
    SpriteFrameAnim::CreateSingleAnimObjectAndPlay(data);
    // This reference turns false once the object is destroyed, which is how the self-deletion is
    // observed below.
    auto single = engine::GameObject::Find("SingleAnim");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->transform().position(), engine::Vector3(3, 4, 0));
    EXPECT_EQ(single->GetComponent<engine::SpriteRenderer>()->sprite()->name(), "s0");
    Steps(15);  // 0.2 s for two frames at 10 per second
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(single);
    EXPECT_THROW(SpriteFrameAnim::CreateSingleAnimObjectAndPlay({}), std::invalid_argument);

    auto child = SpriteFrameAnim::AddAnimChild(object->transform(), "child", Mode::Loop, MakeSprites("c", 2));
    EXPECT_EQ(child->transform().parent(), &object->transform());
    EXPECT_EQ(child->frameLength(), 2);
    // The child gets an animation but no renderer, so a caller has to supply one before anything
    // can be drawn.
    EXPECT_FALSE(child->GetComponent<engine::SpriteRenderer>());
}

TEST_F(SpriteFrameAnimTest, ChildMirrorsTheParentUntilItGoes) {
    auto mirror = engine::GameObject::Create("mirror");
    auto mirrorRenderer = mirror->AddComponent<engine::SpriteRenderer>();
    auto child = mirror->AddComponent<SpriteFrameAnimChild>();
    child->parent = anim;
    child->spriteRenderer = mirrorRenderer;
    // One sprite fewer than the parent has, so frame 3 has no counterpart.
    child->spriteArray = MakeSprites("m", 3);
    anim->Init(Mode::Loop, sprites);
    Steps(1);  // the child starts
    anim->Play();
    EXPECT_EQ(mirrorRenderer->sprite()->name(), "m0");
    Steps(12);
    EXPECT_EQ(mirrorRenderer->sprite()->name(), "m2");
    Steps(5);  // frame 3: beyond the mirror's sprites
    EXPECT_EQ(mirrorRenderer->sprite()->name(), "m2");
    const std::size_t handlers = anim->onSetCurrentFrame.Count();
    engine::Object::DestroyImmediate(mirror);
    Steps(2);
    // The handler that goes is the mirror's own; left behind, it would outlive the object it
    // serves.
    EXPECT_EQ(anim->onSetCurrentFrame.Count(), handlers - 1);
}

TEST_F(SpriteFrameAnimTest, PlayerWaitsThenPlaysOncePerInterval) {
    anim->Init(Mode::Loop, sprites);
    auto holder = engine::GameObject::Create("player");
    // Kept inactive until the times are set, because the player takes its start delay on
    // activation, as the countdown of 1 right afterwards shows.
    holder->SetActive(false);
    auto target = holder->AddComponent<SpriteFrameAnim>();
    auto holderRenderer = holder->AddComponent<engine::SpriteRenderer>();
    target->SetTargetSpriteRender(holderRenderer);
    target->Init(Mode::Loop, sprites);
    int passes = 0;
    target->onAnimeEnd.Add([&] { ++passes; });
    auto player = holder->AddComponent<SpriteFramePlayer>();
    // Equal ends turn a range into a fixed time.
    player->startDelay = {1, 1};
    player->loopInterval = {0.5f, 0.5f};
    holder->SetActive(true);
    EXPECT_FLOAT_EQ(player->countdown(), 1);

    engine::Engine::TickFrames(45, 0.02f);
    EXPECT_FALSE(target->isPlaying());
    // The player replaced Loop with a single-pass mode; a looping target would not end by itself,
    // so no interval could follow.
    EXPECT_EQ(target->runningMod(), Mode::OnceReset);
    engine::Engine::TickFrames(10, 0.02f);  // 1.1 s
    EXPECT_TRUE(target->isPlaying());
    // 1.6 s in all. The interval counts from the end of a pass: counted from the start at about 1
    // s, the next pass would already be running here.
    engine::Engine::TickFrames(25, 0.02f);  // the 0.4 s pass is over
    EXPECT_FALSE(target->isPlaying());
    EXPECT_EQ(passes, 1);
    engine::Engine::TickFrames(25, 0.02f);  // the 0.5 s interval has run out
    EXPECT_TRUE(target->isPlaying());
}

}  // namespace
