#pragma once
// Shapes drawn pixel by pixel into surfaces, once per size and colour set: rectangles,
// rounded rectangles, the lozenge of the answer buttons (pointed ends), circles, the
// timer's ring with its glow, and vertical gradients. Edges are anti-aliased from a
// signed distance computed at each pixel centre.

#include <SDL.h>

#include <string>

#include "host/screen.h"

namespace desktop {

class SdlShapeRenderer {
 public:
    struct Params {
        host::Shape shape = host::Shape::Rect;
        int width = 0, height = 0;  // pixels
        host::Color fill, fill2;    // fill2: the bottom colour when `gradient`
        bool gradient = false;
        host::Color outline{0, 0, 0, 0};  // rim; for a ring, the glow around it
        float outlineWidth = 0;           // pixels; for a ring, its thickness (0: a default)
        float radius = 0;                 // pixels, round rectangles
    };

    // The cache key of a shape.
    static std::string Key(const Params& params);
    // ARGB8888 surface of the shape; nullptr for an empty size.
    static SDL_Surface* Build(const Params& params);
    // Whether every pixel of the built shape is opaque (copies can skip blending).
    static bool Opaque(const Params& params);

    // White particle pictures tinted per particle: a soft round dot, a four-pointed
    // sparkle, a square, and a bank note.
    enum class Particle { Dot, Star, Square, Note };
    static SDL_Surface* BuildParticle(Particle kind, int size);
};

}  // namespace desktop
