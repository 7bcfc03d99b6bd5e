#pragma once

// Particle utilities: keep at most one live particle, and stop a system with the clearing its
// ring-buffer mode needs.

#include <array>

#include "render/ParticleSystem.h"

// Each late frame, of the first two live particles the one nearer its end is given no time left,
// so the next simulation step removes it.
class KeepOneParticle : public engine::Cloneable<KeepOneParticle> {
protected:
    void Awake() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::ParticleSystem> particleSystem_;
    std::array<engine::Particle, 2> buffer_{};
};

class ParticleExControl {
public:
    // Stops the system and those of its active descendants: loop-until-replaced systems lose
    // their particles at once, the others let them run out.
    static void StopLoopUntilReplaced(engine::ParticleSystem& particleSystem);
};
