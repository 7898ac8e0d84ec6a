#pragma once
// A decoded sound clip. With an audio device it holds the mixer's chunk; without one it
// only knows its length, read from the WAV or Ogg Vorbis header, so silent play can still
// end when the sound would have.

#include <optional>
#include <string>

#include "host/audio.h"

struct Mix_Chunk;

namespace desktop {

class SdlClip : public host::AudioClip {
 public:
    // Takes ownership of `chunk` (may be null for a silent clip).
    SdlClip(std::string name, float lengthSeconds, Mix_Chunk* chunk);
    ~SdlClip() override;

    SdlClip(const SdlClip&) = delete;
    SdlClip& operator=(const SdlClip&) = delete;

    const std::string& Name() const override { return name_; }
    float LengthSeconds() const override { return lengthSeconds_; }
    Mix_Chunk* Chunk() const { return chunk_; }

    // The playing time stated by a PCM WAV or Ogg Vorbis header; nullopt for anything else.
    static std::optional<float> HeaderLength(const host::Bytes& data);

 private:
    std::string name_;
    float lengthSeconds_ = 0;
    Mix_Chunk* chunk_ = nullptr;
};

}  // namespace desktop
