/*
 * Thins a particle system by one particle per late frame until a single one is left, so five
 * particles take four frames if none are added. Separately, ParticleExControl stops every particle
 * system in an object's subtree.
 */
#include "kelm/KeepOneParticle.h"

#include <algorithm>

#include "engine/GameObject.h"

void KeepOneParticle::Awake() { particleSystem_ = GetComponent<engine::ParticleSystem>(); }

void KeepOneParticle::LateUpdate() {
    engine::ParticleSystem* system = particleSystem_.get();
    if (!system || system->particleCount() <= 1) return;
    const int read = system->GetParticles(buffer_);
    // Stable: of two equal lifetimes the older one (listed first) goes.
    std::stable_sort(buffer_.begin(), buffer_.begin() + read,
                     [](const engine::Particle& a, const engine::Particle& b) { return a.remainingLifetime < b.remainingLifetime; });
    // After the ascending sort this is the particle closest to its end: lifetimes 3, 1, 2 become
    // 1, 2, 3, and the 1 is set to 0.
    buffer_[0].remainingLifetime = 0;
    // Only the particles read go back; the rest stay as they are.
    system->SetParticles(std::span<const engine::Particle>(buffer_.data(), static_cast<std::size_t>(read)),
                         system->particleCount());
}

void ParticleExControl::StopLoopUntilReplaced(engine::ParticleSystem& particleSystem) {
    for (const auto& system : particleSystem.gameObject().GetComponentsInChildren<engine::ParticleSystem>()) {
        engine::ParticleSystem* live = system.get();
        if (!live) continue;
        // Particles in this mode live on until new ones replace them, so stopping emission alone
        // would leave them on screen.
        const bool clear = live->main.ringBufferMode == engine::ParticleSystemRingBufferMode::LoopUntilReplaced;
        live->Stop(true, clear ? engine::ParticleSystemStopBehavior::StopEmittingAndClear
                               : engine::ParticleSystemStopBehavior::StopEmitting);
    }
}
