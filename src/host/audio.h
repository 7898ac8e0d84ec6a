#pragma once
// Audio sources with a clip, loop flag, play, one-shot and stop, and the listener
// switch. With no audio device everything still works, silently.

#include <memory>
#include <string>

#include "host/resources.h"

namespace host {

class AudioClip {
 public:
    virtual ~AudioClip() = default;
    virtual const std::string& Name() const = 0;
    virtual float LengthSeconds() const = 0;
};

using ClipPtr = std::shared_ptr<AudioClip>;

class AudioSource {
 public:
    virtual ~AudioSource() = default;
    virtual void SetClip(ClipPtr clip) = 0;
    virtual ClipPtr Clip() const = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool Loop() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual void Play() = 0;
    virtual void PlayOneShot(ClipPtr clip) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
};

class Audio {
 public:
    virtual ~Audio() = default;
    // Decodes a clip from encoded bytes (WAV or OGG); nullptr with a log line on failure.
    virtual ClipPtr LoadClip(const std::string& name, const Bytes& data) = 0;
    virtual std::unique_ptr<AudioSource> CreateSource() = 0;
    // The listener switch: off mutes every source.
    virtual void SetListenerEnabled(bool enabled) = 0;
    virtual bool ListenerEnabled() const = 0;
    // False when the game runs without an audio device.
    virtual bool HasDevice() const = 0;
};

}  // namespace host
