/*
 * Two components around SpriteFrameAnim. One takes over the frame index that its parent announces,
 * through an event subscription made in Start; the other polls its own animation in Update and
 * replays it after random waits.
 */
#include "kelm/SpriteFrameAnimChild.h"

#include "engine/Random.h"
#include "engine/Time.h"

void SpriteFrameAnimChild::Start() {
    // Bound to this component: the parent's event drops it once this one is destroyed.
    if (SpriteFrameAnim* anim = parent.get()) anim->onSetCurrentFrame.Add(this, &SpriteFrameAnimChild::OnParentFrame);
}

void SpriteFrameAnimChild::OnParentFrame(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= spriteArray.size()) return;
    if (auto* renderer = spriteRenderer.get()) renderer->SetSprite(spriteArray[static_cast<std::size_t>(index)]);
}

void SpriteFramePlayer::Awake() {
    targetAnim_ = GetComponent<SpriteFrameAnim>();
    countdown_ = engine::Random::Range(startDelay.x, startDelay.y);
}

void SpriteFramePlayer::Update() {
    SpriteFrameAnim* anim = targetAnim_.get();
    if (!anim) return;
    const auto mode = anim->runningMod();
    // The next wait is drawn only once isPlaying() is false, so a mode other than the two
    // once-only ones is replaced.
    if (mode != SpriteFrameAnim::RunningMod::OnceContinue && mode != SpriteFrameAnim::RunningMod::OnceReset)
        anim->SetRunningMod(SpriteFrameAnim::RunningMod::OnceReset);
    if (countdown_ > 0) {
        if (anim->isPlaying()) anim->Stop();
        countdown_ -= engine::Time::deltaTime();
        // With 0.5 s left and frames of 0.2 s, the third frame reaches -0.1 and starts playback.
        if (countdown_ <= 0) anim->Play();
    } else if (!anim->isPlaying()) {
        countdown_ = engine::Random::Range(loopInterval.x, loopInterval.y);
    }
}
