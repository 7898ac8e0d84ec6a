#pragma once
// One audio source of SdlAudio: a clip, a loop flag and a volume on its own mixer channel.
// Play restarts the clip there; one-shots sound on free channels beside it and are cut off
// by Stop, as the source's own sounds.

#include <cstdint>
#include <memory>

#include "host/audio.h"
#include "platform/desktop/SdlAudio.h"

namespace desktop {

class SdlAudioSource : public host::AudioSource {
 public:
    explicit SdlAudioSource(std::shared_ptr<SdlAudio::Shared> shared);
    ~SdlAudioSource() override;

    SdlAudioSource(const SdlAudioSource&) = delete;
    SdlAudioSource& operator=(const SdlAudioSource&) = delete;

    void SetClip(host::ClipPtr clip) override;
    host::ClipPtr Clip() const override { return clip_; }
    void SetLoop(bool loop) override { loop_ = loop; }
    bool Loop() const override { return loop_; }
    void SetVolume(float volume) override;
    float Volume() const override { return volume_; }
    void Play() override;
    void PlayOneShot(host::ClipPtr clip) override;
    void Stop() override;
    bool IsPlaying() const override;

    // The mixer channel of the source's own clip.
    int Channel() const { return channel_; }

 private:
    void StopOwnClip();

    std::shared_ptr<SdlAudio::Shared> shared_;
    int id_ = 0;
    int channel_ = -1;
    host::ClipPtr clip_;
    bool loop_ = false;
    float volume_ = 1.0f;

    // Silent play: started when, for how long, and whether it loops.
    bool silentPlaying_ = false;
    bool silentLoop_ = false;
    uint32_t silentStart_ = 0;
    uint32_t silentLengthMs_ = 0;
};

}  // namespace desktop
