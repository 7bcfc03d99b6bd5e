/*
 * Shakes an object around the local position it had at Start, with an offset that fades linearly
 * to nothing. Shake records width, length, clock and start time; Update then moves the object
 * whenever the countdown of the chosen clock is over, and puts it back at the origin once the time
 * is up.
 */
#include "kelm/ObjectShake.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "kelm/VectorTool.h"

namespace Kelm {

void ObjectShake::Shake(float width, float timeLength, bool unscaled) {
    if (!std::isfinite(width)) throw std::invalid_argument("width is not a finite number");
    if (!std::isfinite(timeLength)) throw std::invalid_argument("timeLength is not a finite number");
    // Must come before the fields below change, as ShakeWidth still reads the running shake. If
    // that began at width 2 and is half over, 1 is left, so a new width of 0.5 does not weaken it.
    m_ShakeWidth = std::max(width, ShakeWidth());
    m_TimeLength = timeLength;
    isUnscaleTime = unscaled;
    // Read after the clock is chosen, so start and elapsed time come from the same clock.
    m_StartTime = Now();
}

void ObjectShake::Shake(float width, float timeLength, float fps) {
    Shake(width, timeLength, false);
    SetFPS(fps);
}

void ObjectShake::SetFPS(float value) {
    m_ShakeFPS = value;
    // A rate becomes a wait between steps: 10 per second gives 0.1.
    m_CountDown.SetInterval(1 / value);
}

float ObjectShake::ShakeWidth() const {
    // A length of 0 or less has nothing left to fade; it must not divide.
    if (!(m_TimeLength > 0)) return 0;
    const float r = std::clamp((Now() - m_StartTime) / m_TimeLength, 0.0f, 1.0f);
    return m_ShakeWidth * (1 - r);
}

float ObjectShake::Now() const { return isUnscaleTime ? engine::Time::unscaledTime() : engine::Time::time(); }

void ObjectShake::Start() { m_Origin = transform().localPosition(); }

void ObjectShake::Update() {
    const float elapsed = Now() - m_StartTime;
    if (!(elapsed < m_TimeLength)) {
        // Written on every frame at rest, so a local position set by other code does not last.
        transform().SetLocalPosition(m_Origin);
        return;
    }
    const bool due = isUnscaleTime ? m_UnscaleTimeCountDown.IfCountdownOverThenFlush() : m_CountDown.IfCountdownOverThenFlush();
    if (due) Step(elapsed);
}

void ObjectShake::Step(float elapsed) {
    // The range is half pi to one and a half pi; in radians, a turn of 90 to 270 degrees, which
    // throws the next offset away from the last.
    const float turn = engine::Random::Range(1.5707964f, 4.712389f);
    m_LastOffset = VectorTool::VectorClockwiseRotate(m_LastOffset, turn).normalized();
    // With width 2 and length 1, an elapsed time of 0.25 gives 1.5.
    const float amplitude = m_ShakeWidth * (1 - elapsed / m_TimeLength);
    transform().SetLocalPosition(m_Origin + amplitude * engine::Vector3(m_LastOffset.x, m_LastOffset.y, 0));
}

}  // namespace Kelm
