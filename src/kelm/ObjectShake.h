#pragma once

// Shakes its object around the local position it had when the component started, with an
// amplitude that falls linearly to 0 over the shake. Each step jumps to the far side of the rest
// position in a random direction. Outside a shake the object is held at its rest position.

#include "engine/Component.h"
#include "engine/Vector.h"
#include "kelm/Countdown.h"

namespace Kelm {

class ObjectShake : public engine::Cloneable<ObjectShake> {
public:
    // Keeps the larger of `width` and the current amplitude; restarts the fade on the chosen clock.
    // Throws std::invalid_argument for a non-finite width or time length.
    void Shake(float width, float timeLength, bool isUnscaleTime = false);
    // On the scaled clock, stepping `fps` times per second.
    void Shake(float width, float timeLength, float fps);

    float FPS() const { return m_ShakeFPS; }
    // Only the scaled clock's step rate; unscaled shakes step at 60 per second.
    void SetFPS(float value);
    // The current amplitude; 0 once the shake is over (or for a shake of no length).
    float ShakeWidth() const;

protected:
    void Start() override;
    void Update() override;

private:
    float Now() const;
    void Step(float elapsed);

    engine::Vector3 m_Origin;
    float m_ShakeWidth = 0;
    float m_ShakeFPS = 60;
    float m_TimeLength = -1;
    float m_StartTime = -1;
    Countdown m_CountDown{1.0f / 60};
    CountdownUnscaleTime m_UnscaleTimeCountDown{1.0f / 60};
    engine::Vector2 m_LastOffset{1, 0};
    bool isUnscaleTime = false;
};

}  // namespace Kelm
