/*
 * Moves particles forward in time without drawing them. Enabled systems sit in one shared list,
 * which a frame pass walks to step each by the frame's delta; Simulate runs the same step on
 * demand. A step ages and moves the particles, settles the expired ones by ring-buffer mode and
 * only then emits, so new particles start with their full lifetime. particles_ stays ordered
 * oldest first, which replacement in Emit depends on.
 */
#include "render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {

namespace {

std::vector<Ref<ParticleSystem>>& Live() {
    // Never destroyed, so a system disabled during program exit still finds the list.
    static auto* live = new std::vector<Ref<ParticleSystem>>();
    return *live;
}

void StepAll() {
    auto& live = Live();
    std::erase_if(live, [](const Ref<ParticleSystem>& p) { return !p; });
    const float dt = Time::deltaTime();
    // Walks a copy, so changes to the list cannot upset the loop. Children are left out because
    // enabled ones are in the list themselves and would be stepped twice.
    for (auto& system : std::vector<Ref<ParticleSystem>>(live))
        if (system && system->isActiveAndEnabled()) system->Simulate(dt, false);
}

}  // namespace

std::vector<ParticleSystem*> ParticleSystem::WithChildren(bool withChildren) {
    if (!withChildren) return {this};
    std::vector<ParticleSystem*> out;
    for (auto& p : GetComponentsInChildren<ParticleSystem>()) out.push_back(p.get());
    // The system itself is always part of the result, even if the component search did not return
    // it.
    if (std::find(out.begin(), out.end(), this) == out.end()) out.insert(out.begin(), this);
    return out;
}

void ParticleSystem::Awake() {
    // Covers this system alone; descendants decide by their own playOnAwake.
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnEnable() {
    Engine::AddFramePass("particles", StepAll);
    Live().emplace_back(this);
}

void ParticleSystem::OnDisable() {
    std::erase_if(Live(), [this](const Ref<ParticleSystem>& p) { return !p || p.get() == this; });
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* p : WithChildren(withChildren)) {
        if (p->playing_) continue;
        if (p->isStopped()) p->time_ = 0;
        p->playing_ = true;
        p->emitting_ = true;
    }
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    for (ParticleSystem* p : WithChildren(withChildren)) {
        p->playing_ = false;
        p->emitting_ = false;
        p->emitDebt_ = 0;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p->particles_.clear();
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* p : WithChildren(withChildren)) p->particles_.clear();
}

void ParticleSystem::Emit(int count) {
    const std::size_t cap = static_cast<std::size_t>(std::max(0, main.maxParticles));
    for (int i = 0; i < count; ++i) {
        if (particles_.size() >= cap) {
            // At the cap a new particle is dropped in Disabled mode; otherwise the oldest makes
            // room. With a cap of 3 and 3 alive, Emit(2) replaces the two oldest. The empty check
            // covers a cap of zero, where there is nothing to erase.
            if (main.ringBufferMode == ParticleSystemRingBufferMode::Disabled || particles_.empty()) return;
            particles_.erase(particles_.begin());
        }
        Particle p;
        p.velocity = Vector3::forward() * main.startSpeed;
        p.remainingLifetime = main.startLifetime;
        p.startLifetime = main.startLifetime;
        p.startSize = main.startSize;
        p.startColor = main.startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Step(float seconds) {
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    if (playing_) time_ += seconds;
    for (Particle& p : particles_) {
        const bool paused = main.ringBufferMode == ParticleSystemRingBufferMode::PauseUntilReplaced && p.remainingLifetime <= 0;
        if (paused) continue;
        p.remainingLifetime -= seconds;
        p.position += p.velocity * seconds;
    }
    switch (main.ringBufferMode) {
        case ParticleSystemRingBufferMode::Disabled:
            std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0; });
            break;
        case ParticleSystemRingBufferMode::PauseUntilReplaced:
            for (Particle& p : particles_) p.remainingLifetime = std::max(p.remainingLifetime, 0.0f);
            break;
        case ParticleSystemRingBufferMode::LoopUntilReplaced:
            for (Particle& p : particles_)
                if (p.remainingLifetime <= 0 && p.startLifetime > 0)
                    p.remainingLifetime = p.startLifetime + std::fmod(p.remainingLifetime, p.startLifetime);
            break;
    }
    if (!emitting_) return;
    if (!main.loop && time_ >= main.duration) {
        emitting_ = false;
        playing_ = false;
        return;
    }
    if (!emission.enabled || !(emission.rateOverTime > 0)) return;
    // Fractions carry over between steps. At 10 per second and steps of 0.016 s the debt grows by
    // 0.16, so the seventh step reaches 1.12, emits one particle and keeps 0.12.
    emitDebt_ += emission.rateOverTime * seconds;
    const float whole = std::floor(emitDebt_);
    emitDebt_ -= whole;
    // The limit keeps the conversion to int in range.
    Emit(static_cast<int>(std::min(whole, 1e6f)));
}

void ParticleSystem::Simulate(float seconds, bool withChildren) {
    for (ParticleSystem* p : WithChildren(withChildren)) p->Step(seconds);
}

int ParticleSystem::GetParticles(std::span<Particle> buffer) const {
    const std::size_t n = std::min(buffer.size(), particles_.size());
    std::copy_n(particles_.begin(), n, buffer.begin());
    return static_cast<int>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> buffer, int size) {
    // With 10 particles, a buffer of 4 and size 6, six remain: four from the buffer and two
    // unchanged. A size of 20 is cut to 10, and a negative one empties the system.
    const std::size_t keep = std::min(static_cast<std::size_t>(std::max(size, 0)), std::max(particles_.size(), buffer.size()));
    particles_.resize(keep);
    const std::size_t n = std::min(keep, buffer.size());
    std::copy_n(buffer.begin(), n, particles_.begin());
}

}  // namespace engine
