#pragma once
// Sound through SDL_mixer. Every source owns one mixer channel for its own clip; one-shots
// go to channels that no source owns, so they never cut off a source's clip.
// When no audio device can be opened the same calls run silent: clips still load (their
// length read from the header) and sources report playing for as long as the clip lasts.
// One mixer serves the process: a second SdlAudio opened beside a live one runs silent.
// Only drivers with something behind them are tried (a sound server's socket, a sound card),
// so a machine without sound starts quietly; either outcome is one line at info.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/audio.h"

struct Mix_Chunk;

namespace desktop {

class SdlAudio : public host::Audio {
 public:
    struct Options {
        // Behave as if no device could be opened.
        bool forceSilent = false;
        // Mixer channels to start with; more are added when sources or one-shots need them.
        int channels = 32;
        // Milliseconds for timing silent play; SDL's tick counter when empty.
        std::function<uint32_t()> ticks;
    };

    // The state the sources share with the mixer; it outlives the SdlAudio so a source or a
    // clip destroyed after it is still safe.
    struct Shared {
        bool device = false;
        bool open = true;
        bool listenerEnabled = true;
        std::function<uint32_t()> ticks;
        int minimumChannels = 32;
        // Per channel: whether a source owns it, the source that last started a sound
        // there, and that sound's mixer volume. We pick every channel ourselves, so a new
        // source never takes a channel from a one-shot that is still sounding.
        std::vector<bool> sourceChannel;
        std::vector<int> owner;
        std::vector<int> volume;
        int nextSourceId = 1;

        // A channel of its own for a new source, and back.
        int AcquireChannel();
        void ReleaseChannel(int channel);
        // Starts `chunk` on `channel` (or on a free one-shot channel when -1); the channel
        // used, or -1.
        int Play(int channel, Mix_Chunk* chunk, int loops, int ownerId, int mixerVolume);
        // Halts the one-shots started by `ownerId` that still sound.
        void HaltOneShots(int ownerId);
        void SetOwnerVolume(int ownerId, int mixerVolume);
        void ApplyListener();
        bool Sounding(int channel) const;

     private:
        void EnsureChannels(int count);
        // A channel no source owns and nothing sounds on, adding channels when needed.
        int FreeChannel();
    };

    SdlAudio();
    explicit SdlAudio(Options options);
    ~SdlAudio() override;

    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    host::ClipPtr LoadClip(const std::string& name, const host::Bytes& data) override;
    std::unique_ptr<host::AudioSource> CreateSource() override;
    void SetListenerEnabled(bool enabled) override;
    bool ListenerEnabled() const override { return shared_->listenerEnabled; }
    bool HasDevice() const override { return shared_->device; }

    // For diagnostics: mixer channels sounding now, and a channel's mixer volume (0-128).
    int SoundingChannels() const;
    int ChannelVolume(int channel) const;

    // 0..1 to the mixer's 0..128.
    static int ToMixerVolume(float volume);

 private:
    // Opens the mixer on the audio subsystem as it is; on failure says why in `reason`.
    bool OpenMixer(std::string& reason);

    std::shared_ptr<Shared> shared_;
    bool ownsAudioSubsystem_ = false;
    bool mixerOpen_ = false;
    int mixInitFlags_ = 0;
};

}  // namespace desktop
