#pragma once

// Frame-by-frame sprite animation on a sprite renderer, advanced on every fixed physics step. The
// playback position is always time since Play × speed plus a frame offset; pausing, resuming, a
// new speed and jumps shift the offset, so the position stays continuous.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Vector.h"
#include "render/SpriteRenderer.h"
#include "task/Event.h"

class SpriteFrameAnim : public engine::Cloneable<SpriteFrameAnim> {
public:
    enum class RunningMod : std::int32_t { Loop = 0, OnceContinue = 1, OnceReset = 2, RandomStartLoop = 3 };
    using Sprites = std::vector<std::shared_ptr<engine::Sprite>>;
    using FrameFunc = std::function<void(SpriteFrameAnim&)>;

    struct SingleAnimData {
        engine::Ref<engine::Transform> parent;
        engine::Vector3 worldPosition;
        std::optional<engine::Vector3> localPosition;
        engine::Vector3 localScale = engine::Vector3::one();
        engine::Vector3 localEularAngles;
        std::shared_ptr<engine::Material> material;
        bool flipX = false;
        Sprites sprites;
        SpriteFrameAnim::RunningMod RunningMod = SpriteFrameAnim::RunningMod::Loop;
        float animSpeed = 10;
        FrameFunc callBack;
        bool autoDelete = true;
    };

    SpriteFrameAnim() = default;
    // Copies the editor settings; callbacks and run-time state stay behind.
    SpriteFrameAnim(const SpriteFrameAnim& other);

    // Set in the scene editor; read when the component is created.
    float m_Speed = 10;
    RunningMod m_RunningMod = RunningMod::Loop;
    engine::Ref<engine::SpriteRenderer> m_TargetSpriteRender;
    Sprites m_SpriteArray;
    bool autoRun = false;
    bool startInit = false;

    // Raised on every step while playing (also with an unchanged frame), and by Init with -1.
    platform::Event<int> onSetCurrentFrame;
    // The end of a once mode, Stop while playing, and Play on an empty sprite array.
    platform::Event<> onAnimeEnd;
    // Loop modes: the frame index wrapped to a smaller value.
    platform::Event<> onLoopReset;

    float speed() const { return m_Speed; }
    // While playing the offset absorbs the change, so the frame shown does not jump.
    void SetSpeed(float value);
    float duration() const { return static_cast<float>(frameLength()) / m_Speed; }
    RunningMod runningMod() const { return m_RunningMod; }
    void SetRunningMod(RunningMod mode) { m_RunningMod = mode; }
    int frameLength() const { return static_cast<int>(m_SpriteArray.size()); }
    bool isPlaying() const { return isPlaying_; }
    bool isPause() const { return isPause_; }
    int currentFrame() const { return m_currentFrame; }
    float frameToEnd() const { return frameToEnd_; }
    // Seconds since the last end; hugely negative while playing.
    float overTime() const { return m_PlayTime - m_EndTime; }

    void Init(RunningMod runningMod, Sprites spriteArray);
    // Runs once, the next time frame `index` is reached. Throws std::out_of_range for an index
    // outside the slots Init made.
    void AddFrameFunc(int index, FrameFunc func);
    void ClearFrameFunc();
    void SetTargetSpriteRender(engine::Ref<engine::SpriteRenderer> renderer) { m_TargetSpriteRender = std::move(renderer); }
    void SetOriginSprite(std::shared_ptr<engine::Sprite> sprite) { m_OriginSprite = std::move(sprite); }

    // Nothing without a live target renderer; only onAnimeEnd for an empty sprite array.
    void Play();
    // As Play, from `frame`. Throws std::out_of_range for a frame outside the sprite array.
    void PlayAtFrame(int frame);
    void Pause();
    void Resume();
    void JumpToNextFrame() { m_FrameOffset += 1; }
    // Moves the position by `count` frames and assigns the frame at once; sprite and callbacks
    // follow on the next step.
    void JumpFrame(float count);
    void Stop();

    // The physics-step advance.
    void FixedUpdate() override;

    // A new object "SingleAnim" with a sprite renderer and a playing animation. Throws
    // std::invalid_argument without sprites.
    static void CreateSingleAnimObjectAndPlay(SingleAnimData singleAnimData);
    // A new child object `name` of `parent` with an initialised animation and no renderer.
    static engine::Ref<SpriteFrameAnim> AddAnimChild(engine::Transform& parent, std::string name, RunningMod runningMod,
                                                     Sprites spriteArray);

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override { m_TargetSpriteRender = map.Remap(m_TargetSpriteRender); }

private:
    static constexpr float kNotEnded = std::numeric_limits<float>::max();

    bool IsOnceMode() const { return m_RunningMod == RunningMod::OnceContinue || m_RunningMod == RunningMod::OnceReset; }
    float Position() const { return m_FrameOffset + m_PlayTime / (1 / m_Speed); }
    void SetCurrentFrame(int frame);
    void ShowSprite(int frame);
    // Takes the slot's callback out before calling it, so it may change the slots.
    void RunFrameFunc(int index);
    void EndStep();
    void Start(int frame, int last);

    int m_currentFrame = -1;
    float m_FrameOffset = 0;
    float m_LastPauseTime = 0;
    float m_PlayTime = -1;
    float m_EndTime = kNotEnded;
    std::shared_ptr<engine::Sprite> m_OriginSprite;
    std::vector<FrameFunc> m_FrameFunc;
    bool isPlaying_ = false;
    bool isPause_ = false;
    float frameToEnd_ = 0;
    int lastFrame = -1;
};
