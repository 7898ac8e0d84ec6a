/*
 * Rasterises shapes and particles pixel by pixel into new ARGB8888 surfaces, which the caller then
 * owns. Build finds each pixel's signed distance to the shape's edge, negative inside, turns it
 * into coverage for a soft edge, and mixes fill, rim and glow by their alpha. Plain rectangles
 * skip the distances. Key and Opaque describe the same parameters without drawing, so a change to
 * what Build draws has to be matched in both.
 */
#include "platform/desktop/SdlShapeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace desktop {

namespace {

struct P {
    float x, y;
};

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// px and py are measured from the centre, hw and hh are half sizes. With hw = hh = 10 and r = 2,
// the point (12, 0) gives qx = 4 and qy = -8, so 4 + 0 - 2 = 2 pixels outside; the centre gives -8
// - 2 = -10.
float RoundBox(float px, float py, float hw, float hh, float r) {
    float qx = std::fabs(px) - (hw - r), qy = std::fabs(py) - (hh - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Signed distance to a convex polygon by its edge planes: exact inside, slightly short
// outside the corners, which only softens the tips by a fraction of a pixel.
struct Convex {
    P n[8];
    float c[8];
    int count = 0;
    // Turns each side into a plane with a unit normal. Normals that point at the centroid are
    // flipped outward, so the points may run either way round. The arrays hold eight sides at
    // most.
    void Build(const P* pts, int k) {
        float cx = 0, cy = 0;
        for (int i = 0; i < k; ++i) {
            cx += pts[i].x / k;
            cy += pts[i].y / k;
        }
        count = k;
        for (int i = 0; i < k; ++i) {
            P a = pts[i], b = pts[(i + 1) % k];
            float nx = b.y - a.y, ny = -(b.x - a.x);
            float len = std::sqrt(nx * nx + ny * ny);
            nx /= len;
            ny /= len;
            if (nx * (cx - a.x) + ny * (cy - a.y) > 0) {
                nx = -nx;
                ny = -ny;
            }
            n[i] = P{nx, ny};
            c[i] = nx * a.x + ny * a.y;
        }
    }
    float Distance(float x, float y) const {
        float d = -1e9f;
        for (int i = 0; i < count; ++i) d = std::max(d, n[i].x * x + n[i].y * y - c[i]);
        return d;
    }
};

// Alpha goes in the top byte, as ARGB8888 wants. The clamp keeps 255 + 0.5 truncating to 255, so
// no channel spills into the next.
uint32_t Pack(float r, float g, float b, float a) {
    auto q = [](float v) {
        // Rounds half up; lround's exact rounding costs far more and no one sees the difference.
        return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
    };
    return (q(a) << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
}

struct Rgba {
    float r, g, b, a;  // a in 0..1
};

// `top` over `bottom`, straight (not premultiplied) colours.
Rgba Over(Rgba top, Rgba bottom) {
    float a = top.a + bottom.a * (1 - top.a);
    // Two fully clear colours would otherwise divide by zero below.
    if (a <= 0) return Rgba{0, 0, 0, 0};
    float wb = bottom.a * (1 - top.a);
    return Rgba{(top.r * top.a + bottom.r * wb) / a, (top.g * top.a + bottom.g * wb) / a,
                (top.b * top.a + bottom.b * wb) / a, a};
}

Rgba FromColor(host::Color c, float coverage) {
    return Rgba{float(c.r), float(c.g), float(c.b), c.a / 255.0f * coverage};
}

host::Color Mix(host::Color a, host::Color b, float t) {
    auto m = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return host::Color{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

// Thickness and radius are keyed in quarter pixels: radii 1.05 and 1.1 both become 4 and share a
// key. A radius set on a shape other than RoundRect is written as 0, so it does not split equal
// pictures.
std::string SdlShapeRenderer::Key(const Params& s) {
    // Only what changes the picture: a ring keeps its thickness without a glow colour.
    bool outlined = s.outline.a > 0 || s.shape == host::Shape::Ring;
    bool rounded = s.shape == host::Shape::RoundRect;
    auto hex = [](host::Color c) {
        return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
    };
    char buf[128];
    std::snprintf(buf, sizeof buf, "S%d:%dx%d:%08x:%08x:%08x/%ld:%ld", static_cast<int>(s.shape),
                  s.width, s.height, hex(s.fill), s.gradient ? hex(s.fill2) : 0u,
                  outlined ? hex(s.outline) : 0u, outlined ? std::lround(s.outlineWidth * 4) : 0L,
                  rounded ? std::lround(s.radius * 4) : 0L);
    return buf;
}

// Other shapes have clear corners or soft edges. The outline counts too, because Build puts it in
// place of the fill, not on top: a half-clear rim lets the background through even over a solid
// fill.
bool SdlShapeRenderer::Opaque(const Params& s) {
    bool square = s.shape == host::Shape::Rect || s.shape == host::Shape::VerticalGradient;
    return square && s.fill.a == 255 && (!s.gradient || s.fill2.a == 255) &&
           (s.outline.a == 0 || s.outline.a == 255 || s.outlineWidth <= 0);
}

SDL_Surface* SdlShapeRenderer::Build(const Params& s) {
    if (s.width <= 0 || s.height <= 0) return nullptr;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    const int w = s.width, h = s.height;
    const float hw = w * 0.5f, hh = h * 0.5f;
    bool gradient = s.gradient || s.shape == host::Shape::VerticalGradient;
    // For a Ring the outline fields mean glow colour and ring thickness, so it must not get a rim
    // as well.
    bool outlined = s.outline.a > 0 && s.outlineWidth > 0 && s.shape != host::Shape::Ring;
    SDL_LockSurface(out);
    auto row = [&](int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    };

    // Plain rectangles (backgrounds, gradients) need no distances at all.
    bool square = s.shape == host::Shape::Rect || s.shape == host::Shape::VerticalGradient;
    if (square && !outlined) {
        for (int y = 0; y < h; ++y) {
            // The first row is exactly fill and the last exactly fill2; with h = 5, row 2 is
            // halfway. A single row takes fill, avoiding a division by zero.
            host::Color c =
                gradient ? Mix(s.fill, s.fill2, h > 1 ? float(y) / (h - 1) : 0) : s.fill;
            uint32_t px = Pack(c.r, c.g, c.b, c.a);
            std::fill(row(y), row(y) + w, px);
        }
        SDL_UnlockSurface(out);
        return out;
    }

    Convex lozenge;
    if (s.shape == host::Shape::Lozenge) {
        // d is how far the pointed ends reach in: 200x40 gives min(18, 100) = 18, so the top edge
        // runs from x = 18 to 182 and the tips lie at half height.
        float d = std::min(h * 0.45f, w * 0.5f);
        P pts[6] = {{d, 0}, {w - d, 0}, {float(w), hh}, {w - d, float(h)}, {d, float(h)}, {0, hh}};
        lozenge.Build(pts, 6);
    }
    float minHalf = std::min(hw, hh);
    float radius = s.shape == host::Shape::RoundRect ? std::clamp(s.radius, 0.0f, minHalf) : 0.0f;
    bool glow = s.shape == host::Shape::Ring && s.outline.a > 0;
    float thickness =
        s.shape == host::Shape::Ring ? (s.outlineWidth > 0 ? s.outlineWidth : minHalf * 0.16f) : 0;
    float glowWidth = glow ? std::max(2.0f, thickness * 0.8f) : 0;
    thickness = std::min(thickness, std::max(1.0f, minHalf - glowWidth));
    // The ring is moved inward to leave room for its glow. At 100x100 with a glow and no width
    // given, thickness is 8 and glowWidth 6.4, so ringMid is 50 - 6.4 - 4 = 39.6 and the band
    // covers radii 35.6 to 43.6.
    float ringMid = minHalf - glowWidth - thickness * 0.5f;

    for (int y = 0; y < h; ++y) {
        uint32_t* r = row(y);
        host::Color fill = gradient ? Mix(s.fill, s.fill2, h > 1 ? float(y) / (h - 1) : 0) : s.fill;
        float py = y + 0.5f;
        for (int x = 0; x < w; ++x) {
            float px = x + 0.5f;
            float sd;
            switch (s.shape) {
                case host::Shape::Lozenge:
                    sd = lozenge.Distance(px, py);
                    break;
                case host::Shape::Circle:
                    sd = std::sqrt((px - hw) * (px - hw) + (py - hh) * (py - hh)) - minHalf;
                    break;
                case host::Shape::Ring:
                    sd = std::fabs(std::sqrt((px - hw) * (px - hw) + (py - hh) * (py - hh)) -
                                   ringMid) -
                         thickness * 0.5f;
                    break;
                default:
                    sd = RoundBox(px - hw, py - hh, hw, hh, radius);
                    break;
            }
            // Distances are taken at pixel centres: sd = 0 is half covered, -0.5 or less fully,
            // 0.5 or more not at all.
            float all = Clamp01(0.5f - sd);
            if (all <= 0 && !glow) {
                r[x] = 0;  // outside the shape
                continue;
            }
            Rgba c{0, 0, 0, 0};
            if (outlined) {
                // Coverage of the shape shrunk by the outline's width. With width 2, sd = -1 gives
                // inner 0 and all 1, pure rim; sd = -3 gives inner 1, pure fill.
                float inner = Clamp01(0.5f - (sd + s.outlineWidth));
                // Rim and fill cover disjoint parts of the pixel, so their weights add.
                float af = fill.a / 255.0f * inner, ao = s.outline.a / 255.0f * (all - inner);
                float a = af + ao;
                if (a > 0)
                    c = Rgba{(fill.r * af + s.outline.r * ao) / a,
                             (fill.g * af + s.outline.g * ao) / a,
                             (fill.b * af + s.outline.b * ao) / a, a};
            } else {
                c = FromColor(fill, all);
            }
            if (glow && sd > 0) {
                // Falls from 1 at the band's edge to about 0.11 at glowWidth, on both the outer
                // side and the hole. It goes under c, so the band's soft edge blends into it.
                float g = std::exp(-sd / glowWidth * 2.2f);
                c = Over(c, FromColor(s.outline, g));
            }
            r[x] = Pack(c.r, c.g, c.b, c.a * 255.0f);
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

// Works in coordinates from -1 to 1 around the centre, so a particle keeps its form at any size.
// Pixels are white, or grey 170 for a note's markings; alpha carries the shape.
SDL_Surface* SdlShapeRenderer::BuildParticle(Particle kind, int size) {
    size = std::max(size, 2);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_LockSurface(out);
    float half = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        auto* r = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            float a = 0, shade = 255;
            switch (kind) {
                case Particle::Dot: {
                    float d = std::sqrt(dx * dx + dy * dy);
                    a = Clamp01(1 - d);
                    a *= a;
                    break;
                }
                case Particle::Star: {
                    // Two thin crossed beams over a small core.
                    float beam =
                        std::max(Clamp01(1 - std::fabs(dx) * 8) * Clamp01(1 - std::fabs(dy)),
                                 Clamp01(1 - std::fabs(dy) * 8) * Clamp01(1 - std::fabs(dx)));
                    float core = Clamp01(1 - std::sqrt(dx * dx + dy * dy) * 2.5f);
                    a = std::max(beam, core);
                    break;
                }
                case Particle::Square:
                    a = 1;
                    break;
                case Particle::Note: {
                    // A note is twice as wide as high: the top and bottom quarters stay clear.
                    float ny = dy * 2;
                    if (std::fabs(ny) <= 1) {
                        // Edge distances in pixels give a border one pixel soft. ny spans half as
                        // many pixels as dx, hence the extra 0.5.
                        a = Clamp01((1 - std::fabs(dx)) * half) *
                            Clamp01((1 - std::fabs(ny)) * half * 0.5f);
                        // dx is doubled to match ny's scale, so the mark is a true circle on the
                        // 2:1 note.
                        float ring = std::fabs(std::sqrt(dx * dx * 4 + ny * ny) - 0.45f);
                        if (std::fabs(dx) > 0.88f || std::fabs(ny) > 0.8f || ring < 0.08f)
                            shade = 170;
                    }
                    break;
                }
            }
            r[x] = Pack(shade, shade, shade, a * 255.0f);
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

}  // namespace desktop
