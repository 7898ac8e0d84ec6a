/*
 * Compares the emitter's particle count with the previous frame's and plays one clip on a rise or
 * a fall. Only the net change counts: five births and five deaths in one frame leave it silent.
 */
#include "audio/ParticlesSound.h"

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/screen.h"

void ParticlesSound::Awake() {
    if (!source) source = GetHost().audio->CreateSource();
}

void ParticlesSound::Update() {
    if (!OnBirthSound && !OnDeathSound) return;
    if (!emitter) return;
    const int count = static_cast<int>(emitter->Particles().size());
    // A fall from 10 to 7 plays the death clip once, not three times.
    if (count < _numberOfParticles && OnDeathSound) {
        if (source) source->PlayOneShot(OnDeathSound);
        _numberOfParticles = count;
        return;
    }
    if (count > _numberOfParticles && OnBirthSound && source) source->PlayOneShot(OnBirthSound);
    _numberOfParticles = count;
}

void ParticlesSound::WriteState(nlohmann::json& out) const {
    out["_numberOfParticles"] = _numberOfParticles;
    out["OnBirthSound"] = OnBirthSound ? nlohmann::json(OnBirthSound->Name()) : nullptr;
    out["OnDeathSound"] = OnDeathSound ? nlohmann::json(OnDeathSound->Name()) : nullptr;
}
