#pragma once
// Gives a particle effect (the fireworks of a big win) sounds of its own: a birth sound in
// a frame where particles appeared, a death sound in a frame where some burnt out, at most
// one sound a frame however many particles came or went. It sits beside the emitter with
// its own audio source and does not follow the sound switch.

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "host/audio.h"
#include "host/component.h"

namespace host {
class ParticleEffect;
}

class ParticlesSound : public host::Component {
 public:
    host::ClipPtr OnBirthSound;  // may be empty
    host::ClipPtr OnDeathSound;  // may be empty
    // The live particle count seen in the previous frame.
    int _numberOfParticles = 0;

    // The emitter listened to, and the source its sounds play on (created at Awake when not
    // given).
    host::ParticleEffect* emitter = nullptr;
    std::unique_ptr<host::AudioSource> source;

    void Awake() override;
    void Update() override;
    void WriteState(nlohmann::json& out) const override;
};
