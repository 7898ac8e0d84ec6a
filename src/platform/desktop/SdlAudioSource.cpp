/*
 * Plays one clip on a mixer channel taken at construction, plus any one-shots, all through the
 * Shared state of SdlAudio. The source's id tags what it starts, which is how Stop and SetVolume
 * find its one-shots again. Without a device, Play only notes the start time and length, and
 * IsPlaying works out the answer from the clock.
 */
#include "platform/desktop/SdlAudioSource.h"

#include <SDL_mixer.h>

#include <cmath>

#include "platform/desktop/SdlClip.h"

namespace desktop {

namespace {

// A null clip or one of another type gives null, and Shared::Play starts nothing for a null chunk.
Mix_Chunk* ChunkOf(const host::ClipPtr& clip) {
    auto* sdl = dynamic_cast<SdlClip*>(clip.get());
    return sdl ? sdl->Chunk() : nullptr;
}

}  // namespace

SdlAudioSource::SdlAudioSource(std::shared_ptr<SdlAudio::Shared> shared)
    : shared_(std::move(shared)) {
    id_ = shared_->nextSourceId++;
    channel_ = shared_->AcquireChannel();
}

SdlAudioSource::~SdlAudioSource() {
    // HaltOneShots skips channels owned by sources; ReleaseChannel then halts the clip on this
    // one.
    shared_->HaltOneShots(id_);
    shared_->ReleaseChannel(channel_);
}

void SdlAudioSource::SetClip(host::ClipPtr clip) {
    // A new clip ends the old one; what the source plays is always its clip.
    if (clip != clip_) StopOwnClip();
    clip_ = std::move(clip);
}

void SdlAudioSource::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    shared_->SetOwnerVolume(id_, SdlAudio::ToMixerVolume(volume_));
}

void SdlAudioSource::Play() {
    if (!clip_) return;
    if (shared_->device) {
        if (channel_ < 0) return;
        shared_->Play(channel_, ChunkOf(clip_), loop_ ? -1 : 0, id_,
                      SdlAudio::ToMixerVolume(volume_));
        return;
    }
    silentPlaying_ = true;
    silentLoop_ = loop_;
    silentStart_ = shared_->ticks();
    // Rounded up to whole milliseconds: a clip of 0.0105 seconds counts as 11 ms.
    silentLengthMs_ = static_cast<uint32_t>(std::ceil(clip_->LengthSeconds() * 1000.0f));
}

void SdlAudioSource::PlayOneShot(host::ClipPtr clip) {
    if (!clip || !shared_->device) return;
    shared_->Play(-1, ChunkOf(clip), 0, id_, SdlAudio::ToMixerVolume(volume_));
}

void SdlAudioSource::Stop() {
    StopOwnClip();
    shared_->HaltOneShots(id_);
}

void SdlAudioSource::StopOwnClip() {
    silentPlaying_ = false;
    if (shared_->Sounding(channel_)) Mix_HaltChannel(channel_);
}

bool SdlAudioSource::IsPlaying() const {
    if (!shared_->open) return false;
    if (shared_->device) return shared_->Sounding(channel_);
    if (!silentPlaying_) return false;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    return silentLoop_ || shared_->ticks() - silentStart_ < silentLengthMs_;
}

}  // namespace desktop
