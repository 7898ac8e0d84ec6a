#pragma once
// Particle pictures drawn ahead, at the pixel size and turn they are shown at, for the
// software frame. A rotated copy through the renderer scales and turns the picture anew for
// every particle of every frame, which made a shower of spinning notes cost dozens of
// full-frame copies; a drawn-ahead sprite is one tinted block copy. Turns are kept in
// steps of 360/kTurns degrees and sizes in steps too small to see on a falling particle,
// so a celebration needs a few hundred sprites, built once each and kept within a budget.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace desktop {

class SdlParticleSprites {
 public:
    static constexpr int kTurns = 64;

    // A premultiplied ARGB8888 picture of the particle, trimmed to its visible pixels. It
    // was drawn turned about the centre of a half x half box; its top-left corner lies
    // (left, top) pixels into that box. `pixels` is null when nothing of it shows.
    struct Sprite {
        SDL_Surface* pixels = nullptr;
        int left = 0, top = 0;
        float halfW = 0, halfH = 0;
        // The top-left pixel of the sprite for a particle centred at (cx, cy).
        int X(float cx) const;
        int Y(float cy) const;
    };

    // `budget`: texels of sprites kept; past it the least recently drawn go first.
    explicit SdlParticleSprites(size_t budget);
    ~SdlParticleSprites();
    SdlParticleSprites(const SdlParticleSprites&) = delete;
    SdlParticleSprites& operator=(const SdlParticleSprites&) = delete;

    // The size in pixels a particle of `size` is drawn at: whole pixels, and even ones
    // past kFineSize, where a pixel more or less is not seen.
    static int Quantise(float size);
    // The turn step nearest `degrees`, in [0, kTurns).
    static int Turn(float degrees);

    // The box a w x h picture turned by `turn` steps is drawn in: the sprite lies inside it.
    static void Box(int w, int h, int turn, int& boxW, int& boxH);
    // `source` (straight-alpha ARGB8888, identified by `sourceId`) scaled to w x h pixels
    // and turned clockwise by `turn` steps about its centre; nullptr when no memory was left.
    const Sprite* Get(uintptr_t sourceId, const SDL_Surface* source, int w, int h, int turn);
    void Clear();
    size_t Size() const { return sprites_.size(); }
    size_t Texels() const { return texels_; }

 private:
    static constexpr int kFineSize = 24;
    struct Entry {
        Sprite sprite;
        uint64_t lastUse = 0;
    };
    static Sprite Build(const SDL_Surface* source, int w, int h, int turn);
    void Evict();

    size_t budget_;
    size_t texels_ = 0;
    uint64_t clock_ = 0;
    std::unordered_map<uint64_t, Entry> sprites_;
    // The last source asked for, so a shower from one picture hashes no pointer per particle.
    uintptr_t lastSource_ = 0;
    uint32_t lastSourceIndex_ = 0;
    std::unordered_map<uintptr_t, uint32_t> sources_;
};

}  // namespace desktop
