#pragma once
// Copies and fills straight into an ARGB8888 frame surface. Off screen, most of a frame
// is unscaled copies of cached pictures; SDL's own software blits of those are several
// times slower than a block copy, so the painter does them here, with pictures kept
// premultiplied: opaque runs are plain copies and only edge pixels are blended.

#include <SDL.h>

#include "host/screen.h"

namespace desktop {

class SdlBlitter {
 public:
    // Turns a straight-alpha ARGB8888 surface into premultiplied alpha, in place.
    static void Premultiply(SDL_Surface* surface);
    // `src` (premultiplied ARGB8888) area `from` over the frame at (x, y), within `clip`.
    static void Over(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from, int x, int y,
                     const SDL_Rect& clip);
    // The same with the picture's colours multiplied by `tint` and its opacity by
    // tint.a: a tinted or fading picture.
    static void OverTinted(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from, int x,
                           int y, host::Color tint, const SDL_Rect& clip);
    // `src` area `from`, stretched over `to` (pixels, fractional) by its nearest texel as the
    // renderer stretches, tinted as OverTinted does, over the frame within `clip`.
    static void OverScaled(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from,
                           const SDL_FRect& to, host::Color tint, const SDL_Rect& clip);
    // OverScaled, cut to the sector that runs clockwise from the top through `amount` of a
    // turn about the centre of `to` (angles taken across the picture, as a fan through its
    // edges cuts it): a ring timer emptying. Pixels are in when their centre is.
    static void OverRadial(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from,
                           const SDL_FRect& to, host::Color tint, float amount,
                           const SDL_Rect& clip);
    // `src` (premultiplied) scaled by `tint` as OverTinted does, added to the frame with
    // each channel saturating: light, as a glowing spark adds to what lies beneath.
    static void AddTinted(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from, int x,
                          int y, host::Color tint, const SDL_Rect& clip);
    // A rectangle of one colour (straight alpha), blended unless opaque, within `clip`.
    static void Fill(SDL_Surface* frame, const SDL_Rect& area, host::Color color,
                     const SDL_Rect& clip);
    // frame = from + (to - from) * amount over `area`, channel by channel: a picture
    // faded in over another. `from` and `to` are surfaces of the frame's size and format;
    // `to` may be the frame itself.
    static void Mix(SDL_Surface* frame, const SDL_Surface* from, const SDL_Surface* to,
                    const SDL_Rect& area, float amount);
    // The pixels of `area` from `src` (a surface of the frame's size and format) into the
    // frame at the same place.
    static void CopyArea(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& area);
};

}  // namespace desktop
