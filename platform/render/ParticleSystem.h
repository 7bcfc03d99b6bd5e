#pragma once

// Particle systems as state: live particles with their remaining lifetime, emission over time,
// play/stop/clear (optionally with the systems on descendants), ring-buffer modes and a
// simulation step. Playing systems are stepped each frame after LateUpdate by the scaled delta
// (Engine.h); particles move along the system's forward axis at the start speed, in its local space.

#include <span>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Vector.h"

namespace engine {

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float remainingLifetime = 0;
    float startLifetime = 0;
    float startSize = 1;
    Color startColor = Color::white();
};

// What happens to a particle whose lifetime runs out: it dies (Disabled), or it stays, frozen
// (PauseUntilReplaced) or restarting its life (LoopUntilReplaced), until a new particle needs its
// place once maxParticles are alive (the oldest is replaced).
enum class ParticleSystemRingBufferMode { Disabled, PauseUntilReplaced, LoopUntilReplaced };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    struct MainModule {
        float duration = 5;
        bool loop = true;
        bool playOnAwake = true;
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        Color startColor = Color::white();
        int maxParticles = 1000;
        ParticleSystemRingBufferMode ringBufferMode = ParticleSystemRingBufferMode::Disabled;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;  // particles per second
    };

    MainModule main;
    EmissionModule emission;

    int particleCount() const { return static_cast<int>(particles_.size()); }
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    // Not playing and no particle left.
    bool isStopped() const { return !playing_ && particles_.empty(); }
    float time() const { return time_; }

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    // Emits now, whether playing or not.
    void Emit(int count);
    // Advances by `seconds`: ages particles (dead ones go, per ring-buffer mode), then emits.
    void Simulate(float seconds, bool withChildren = true);

    // Copies the live particles into `buffer` (oldest first), at most its size; answers how many.
    int GetParticles(std::span<Particle> buffer) const;
    // The first min(size, buffer size) particles take the buffer's values; the system then holds
    // `size` particles (at most the larger of its current count and the buffer's size).
    void SetParticles(std::span<const Particle> buffer, int size);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<ParticleSystem*> WithChildren(bool withChildren);
    void Step(float seconds);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
};

}  // namespace engine
