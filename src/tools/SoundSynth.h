#pragma once
// Makes the game's sound effects from nothing but arithmetic: oscillators, filtered noise,
// envelopes and a small room reverb. The question beds are built on a circular buffer so
// they loop without a seam; everything else is a one-shot that fades to silence. The output
// depends only on the seed (it drives the noise), so the same seed gives the same bytes on
// every build.
//
//   SoundSynth synth;
//   for (const auto& clip : synth.MakeAll()) zip.Add(clip.name, clip.wav);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/resources.h"

class SoundSynth {
 public:
    static constexpr int kSampleRate = 44100;
    static constexpr uint64_t kDefaultSeed = 20260401;

    struct Clip {
        std::string name;
        host::Bytes wav;  // 16-bit PCM, mono, 44.1 kHz
    };

    explicit SoundSynth(uint64_t seed = kDefaultSeed) : seed_(seed) {}

    // The entry names of the sound package, in the package's order.
    static const std::vector<std::string>& ClipNames();
    // The clips the package carries for the result screen's fireworks, after those
    // (the burst as sparks appear, the crackle as they burn out).
    static const std::vector<std::string>& EffectClipNames();
    // Whether the clip is a bed meant to loop under a question.
    static bool IsLoop(std::string_view name);

    // The samples of one clip, in -1..1; empty for an unknown name.
    std::vector<float> Render(std::string_view name) const;
    // One clip as a WAV file; nullopt for an unknown name.
    std::optional<host::Bytes> MakeWav(std::string_view name) const;
    // Every clip: ClipNames() in order, then EffectClipNames().
    std::vector<Clip> MakeAll() const;

    // 16-bit PCM mono WAV of `samples` (clamped to -1..1).
    static host::Bytes EncodeWav(const std::vector<float>& samples, int sampleRate = kSampleRate);

 private:
    uint64_t seed_;
};
