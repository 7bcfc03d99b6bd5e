/*
 * Steps a sprite renderer through a list of frames and runs one-shot callbacks on the way. Init
 * must come first, since it stores the sprites and makes one empty callback slot per frame;
 * AddFrameFunc then fills slots, and Play or PlayAtFrame shows a frame and restarts the clock.
 * From there FixedUpdate turns the position into m_currentFrame and compares it with lastFrame,
 * the frame handled by the step before, to decide whether sprite and callbacks are due. Once modes
 * finish through EndStep, loop modes only through Stop.
 */
#include "kelm/SpriteFrameAnim.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace {

// The frame index of a position, truncated toward zero; a position beyond the integers (or not a
// number) pins to the nearest end so the cast stays defined.
int FrameIndex(float position) {
    constexpr float kLimit = 1e9f;
    if (std::isnan(position)) return 0;
    return static_cast<int>(std::clamp(position, -kLimit, kLimit));
}

}  // namespace

SpriteFrameAnim::SpriteFrameAnim(const SpriteFrameAnim& other)
    : Cloneable(other),
      m_Speed(other.m_Speed),
      m_RunningMod(other.m_RunningMod),
      m_TargetSpriteRender(other.m_TargetSpriteRender),
      m_SpriteArray(other.m_SpriteArray),
      autoRun(other.autoRun),
      startInit(other.startInit) {}

void SpriteFrameAnim::Awake() {
    if (autoRun) {
        // The by-value parameter receives a copy of m_SpriteArray, so Init can move it back into
        // the same member.
        Init(m_RunningMod, m_SpriteArray);
        Play();
    } else if (startInit) {
        Init(m_RunningMod, m_SpriteArray);
    }
}

void SpriteFrameAnim::SetSpeed(float value) {
    // At time 2 a change from speed 10 to 20 adds 20 - 40 = -20, and the position stays at -20 +
    // 40 = 20.
    if (isPlaying_) m_FrameOffset += m_PlayTime / (1 / m_Speed) - m_PlayTime / (1 / value);
    m_Speed = value;
}

void SpriteFrameAnim::Init(RunningMod runningMod, Sprites spriteArray) {
    m_SpriteArray = std::move(spriteArray);
    m_RunningMod = runningMod;
    m_FrameFunc.assign(m_SpriteArray.size(), FrameFunc());
    SetCurrentFrame(-1);
    isPlaying_ = false;
    isPause_ = false;
    frameToEnd_ = -1;
    m_FrameOffset = 0;
}

void SpriteFrameAnim::AddFrameFunc(int index, FrameFunc func) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_FrameFunc.size())
        throw std::out_of_range("index is outside the animation's frames");
    m_FrameFunc[static_cast<std::size_t>(index)] = std::move(func);
}

void SpriteFrameAnim::ClearFrameFunc() {
    for (auto& slot : m_FrameFunc) slot = nullptr;
}

void SpriteFrameAnim::SetCurrentFrame(int frame) {
    m_currentFrame = frame;
    onSetCurrentFrame.Raise(frame);
}

void SpriteFrameAnim::ShowSprite(int frame) {
    if (auto* renderer = m_TargetSpriteRender.get(); renderer && frame >= 0 && frame < frameLength())
        renderer->SetSprite(m_SpriteArray[static_cast<std::size_t>(frame)]);
}

void SpriteFrameAnim::RunFrameFunc(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_FrameFunc.size()) return;
    FrameFunc func = std::move(m_FrameFunc[static_cast<std::size_t>(index)]);
    // A moved-from std::function has an unspecified state, so the slot is emptied explicitly to
    // keep the callback from running twice.
    m_FrameFunc[static_cast<std::size_t>(index)] = nullptr;
    if (func) func(*this);
}

void SpriteFrameAnim::Play() {
    if (!m_TargetSpriteRender) return;
    if (m_SpriteArray.empty()) {
        onAnimeEnd.Raise();
        return;
    }
    Start(0, -1);
    // Must follow Start, which sets the offset to 0. Frame 0 therefore shows until the next step
    // picks up the random position.
    if (m_RunningMod == RunningMod::RandomStartLoop)
        m_FrameOffset = static_cast<float>(engine::Random::Range(0, frameLength()));
}

void SpriteFrameAnim::PlayAtFrame(int frame) {
    if (!m_TargetSpriteRender) return;
    if (m_SpriteArray.empty()) {
        onAnimeEnd.Raise();
        return;
    }
    if (frame < 0 || frame >= frameLength()) throw std::out_of_range("frame is outside the sprite array");
    Start(frame, frame);
}

// Play from `frame`; Play passes frame 0 with no last frame.
void SpriteFrameAnim::Start(int frame, int last) {
    // Read before the first frame replaces it, because OnceReset puts this sprite back at the end.
    // The renderer is used unchecked here, so callers test it first.
    m_OriginSprite = m_TargetSpriteRender->sprite();
    m_TargetSpriteRender->SetSprite(m_SpriteArray[static_cast<std::size_t>(frame)]);
    RunFrameFunc(frame);
    // With -1 the first step sees a change and handles frame 0 again; with the starting frame
    // itself, as PlayAtFrame passes, it waits for the next frame.
    lastFrame = last;
    SetCurrentFrame(frame);
    isPlaying_ = true;
    isPause_ = false;
    frameToEnd_ = static_cast<float>(frameLength() - frame);
    m_PlayTime = 0;
    m_EndTime = kNotEnded;
    m_FrameOffset = static_cast<float>(frame);
}

void SpriteFrameAnim::Pause() {
    isPause_ = true;
    m_LastPauseTime = m_PlayTime;
}

void SpriteFrameAnim::Resume() {
    isPause_ = false;
    // m_PlayTime runs on during a pause, so the paused share is taken off: 0.5 seconds at speed 10
    // removes 5 frames.
    m_FrameOffset -= (m_PlayTime - m_LastPauseTime) * m_Speed;
}

void SpriteFrameAnim::JumpFrame(float count) {
    m_FrameOffset += count;
    const int length = frameLength();
    if (length == 0) return;  // no frame to assign
    const int f = FrameIndex(Position());
    if (IsOnceMode()) {
        // A jump past the last frame assigns nothing here; the next step finds the position beyond
        // the end and calls EndStep.
        if (f < length) SetCurrentFrame(f);
        return;
    }
    int r = f % length;
    // The remainder keeps the sign of f: with 4 frames, -1 gives -1 and wraps to 3.
    if (r < 0) r += length;
    SetCurrentFrame(r);
}

void SpriteFrameAnim::Stop() {
    if (isPlaying_) EndStep();
    isPlaying_ = false;
}

void SpriteFrameAnim::EndStep() {
    isPlaying_ = false;
    // Makes overTime start from 0 here and grow with the steps that follow.
    m_EndTime = m_PlayTime;
    onAnimeEnd.Raise();
    if (m_RunningMod == RunningMod::OnceReset)
        if (auto* renderer = m_TargetSpriteRender.get()) renderer->SetSprite(m_OriginSprite);
}

void SpriteFrameAnim::FixedUpdate() {
    // The clock advances even when paused or stopped; Resume and overTime both rely on that.
    m_PlayTime += engine::Time::fixedDeltaTime();
    if (!isPlaying_ || isPause_) return;
    const int length = frameLength();
    if (length == 0) return;  // re-initialised with no sprites while playing
    const float position = Position();
    const int f = FrameIndex(position);
    if (IsOnceMode()) {
        if (f < length)
            SetCurrentFrame(f);
        else
            EndStep();
    } else {
        int r = f % length;
        // With 4 frames, going from frame 3 to position 4.2 gives r = 0, below the old frame,
        // which signals the wrap.
        if (r < m_currentFrame) onLoopReset.Raise();
        if (r < 0) r += length;
        SetCurrentFrame(r);
    }

    if (m_currentFrame != lastFrame) {
        ShowSprite(m_currentFrame);
        const int end = std::min(m_currentFrame + 1, length);
        // A fast animation can skip frames, so their callbacks are caught up: from 2 to 5 it
        // visits slots 2 to 5, those already run being empty. After a wrap from 7 to 0 the loop
        // makes no pass, and the call below it serves the new frame.
        for (int i = std::max(lastFrame, 0); i < end; ++i) RunFrameFunc(i);
        RunFrameFunc(m_currentFrame);
    }
    // At position 5.25 of 8 frames, 2.75 remain.
    frameToEnd_ = static_cast<float>(length) - std::fmod(position, static_cast<float>(length));
    lastFrame = m_currentFrame;
}

void SpriteFrameAnim::CreateSingleAnimObjectAndPlay(SingleAnimData data) {
    if (data.sprites.empty()) throw std::invalid_argument("singleAnimData.sprites is empty");
    engine::Ref<engine::GameObject> object = engine::GameObject::Create("SingleAnim");
    engine::Transform& transform = object->transform();
    if (data.parent) transform.SetParent(data.parent, true);
    // The world position is written after parenting, and an explicit localPosition comes last so
    // that it wins over it.
    transform.SetPosition(data.worldPosition);
    transform.SetLocalScale(data.localScale);
    transform.SetLocalEulerAngles(data.localEularAngles);
    if (data.localPosition) transform.SetLocalPosition(*data.localPosition);

    auto renderer = object->AddComponent<engine::SpriteRenderer>();
    if (data.material) renderer->SetMaterial(data.material);
    renderer->SetSprite(data.sprites[0]);
    renderer->SetFlipX(data.flipX);

    auto anim = object->AddComponent<SpriteFrameAnim>();
    anim->SetTargetSpriteRender(renderer);
    anim->Init(data.RunningMod, std::move(data.sprites));
    anim->SetSpeed(data.animSpeed);
    anim->onAnimeEnd.Clear();
    // The callback gets the animation before the object is destroyed. In a loop mode this handler
    // waits for Stop, so autoDelete has no effect until then.
    anim->onAnimeEnd.Add([anim, object, callBack = std::move(data.callBack), autoDelete = data.autoDelete] {
        if (callBack)
            if (SpriteFrameAnim* live = anim.get()) callBack(*live);
        if (autoDelete) engine::Object::Destroy(object);
    });
    anim->Play();
}

engine::Ref<SpriteFrameAnim> SpriteFrameAnim::AddAnimChild(engine::Transform& parent, std::string name,
                                                           RunningMod runningMod, Sprites spriteArray) {
    engine::Ref<engine::GameObject> object = engine::GameObject::Create(std::move(name));
    auto anim = object->AddComponent<SpriteFrameAnim>();
    object->transform().SetParent(&parent, true);
    object->transform().SetLocalPosition(engine::Vector3::zero());
    anim->Init(runningMod, std::move(spriteArray));
    // The caller still has to set a target renderer, as Play returns at once without one.
    return anim;
}
