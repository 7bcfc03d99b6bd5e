/*
 * Keeps one current animation among several. Play stops the others and records its argument as
 * current; Pause, Resume, Stop and isPause then act on that one alone and do nothing, or answer
 * false, once its reference is empty.
 */
#include "kelm/SpriteFrameAnimPackage.h"

#include <algorithm>

void SpriteFrameAnimPackage::Add(const std::vector<engine::Ref<SpriteFrameAnim>>& node) {
    list.insert(list.end(), node.begin(), node.end());
}

void SpriteFrameAnimPackage::Remove(const engine::Ref<SpriteFrameAnim>& node) {
    // Takes out the first match only, and leaves currentAnim_ as it was.
    if (auto it = std::find(list.begin(), list.end(), node); it != list.end()) list.erase(it);
}

bool SpriteFrameAnimPackage::Contains(const engine::Ref<SpriteFrameAnim>& node) const {
    return std::find(list.begin(), list.end(), node) != list.end();
}

void SpriteFrameAnimPackage::Play(const engine::Ref<SpriteFrameAnim>& node) {
    // A copy: an end callback may edit the list.
    const std::vector<engine::Ref<SpriteFrameAnim>> walk = list;
    for (const auto& anim : walk) {
        SpriteFrameAnim* live = anim.get();
        if (!live) continue;
        if (anim == node)
            live->Play();
        else
            live->Stop();
    }
    // Set after the loop, so a callback run inside it still sees the previous current animation. A
    // node that is not in the list becomes current without being started.
    currentAnim_ = node;
}

void SpriteFrameAnimPackage::Pause() {
    if (SpriteFrameAnim* anim = currentAnim_.get(); anim && anim->isPlaying() && !anim->isPause()) anim->Pause();
}

void SpriteFrameAnimPackage::Resume() {
    if (SpriteFrameAnim* anim = currentAnim_.get(); anim && anim->isPlaying() && anim->isPause()) anim->Resume();
}

void SpriteFrameAnimPackage::Stop() {
    if (SpriteFrameAnim* anim = currentAnim_.get()) anim->Stop();
}

void SpriteFrameAnimPackage::SetTargetSprite(const engine::Ref<engine::SpriteRenderer>& renderer) {
    // Reaches the animations listed now; Add does not pass the renderer on to later ones.
    targetSpriteRenderer_ = renderer;
    for (const auto& anim : list)
        if (SpriteFrameAnim* live = anim.get()) live->SetTargetSpriteRender(renderer);
}

bool SpriteFrameAnimPackage::isPause() const {
    const SpriteFrameAnim* anim = currentAnim_.get();
    return anim && anim->isPlaying() && anim->isPause();
}
