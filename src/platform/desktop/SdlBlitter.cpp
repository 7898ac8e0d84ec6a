#include "platform/desktop/SdlBlitter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace desktop {

namespace {

// d * (255 - a) / 255 + s per channel for one premultiplied pixel over an opaque one.
inline uint32_t OverPixel(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d | 0xFF000000u;
    uint32_t ia = 255 - a;
    uint32_t rb = (d & 0x00FF00FFu) * ia + 0x00800080u;
    uint32_t g = (d & 0x0000FF00u) * ia + 0x00008000u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    g = ((g + ((g >> 8) & 0x0000FF00u)) >> 8) & 0x0000FF00u;
    return 0xFF000000u | ((s & 0x00FFFFFFu) + rb + g);
}

void OverRow(uint32_t* d, const uint32_t* s, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c128 = _mm_set1_epi16(128);
    for (; x + 4 <= n; x += 4) {
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        __m128i alpha = _mm_and_si128(sp, alphaMask);
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), sp);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        __m128i sLo = _mm_unpacklo_epi8(sp, zero), sHi = _mm_unpackhi_epi8(sp, zero);
        __m128i dLo = _mm_unpacklo_epi8(dp, zero), dHi = _mm_unpackhi_epi8(dp, zero);
        // Each pixel's alpha spread over its four channels.
        __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
        __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
        __m128i tLo = _mm_add_epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(c255, aLo)), c128);
        __m128i tHi = _mm_add_epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(c255, aHi)), c128);
        tLo = _mm_srli_epi16(_mm_add_epi16(tLo, _mm_srli_epi16(tLo, 8)), 8);
        tHi = _mm_srli_epi16(_mm_add_epi16(tHi, _mm_srli_epi16(tHi, 8)), 8);
        __m128i out = _mm_packus_epi16(_mm_add_epi16(sLo, tLo), _mm_add_epi16(sHi, tHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(out, alphaMask));
    }
#endif
    for (; x < n; ++x) d[x] = OverPixel(s[x], d[x]);
}

bool Clip(SDL_Rect& dst, const SDL_Rect& clip, const SDL_Surface* frame, int& sx, int& sy) {
    SDL_Rect bounds{0, 0, frame->w, frame->h}, c, out;
    if (!SDL_IntersectRect(&clip, &bounds, &c)) return false;
    if (!SDL_IntersectRect(&dst, &c, &out)) return false;
    sx += out.x - dst.x;
    sy += out.y - dst.y;
    dst = out;
    return true;
}

uint32_t* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                       static_cast<ptrdiff_t>(y) * s->pitch);
}

const uint32_t* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                             static_cast<ptrdiff_t>(y) * s->pitch);
}

}  // namespace

void SdlBlitter::Premultiply(SDL_Surface* surface) {
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        uint32_t* r = Row(surface, y);
        for (int x = 0; x < surface->w; ++x) {
            uint32_t p = r[x], a = p >> 24;
            if (a == 255) continue;
            auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
            r[x] = (a << 24) | (m((p >> 16) & 255) << 16) | (m((p >> 8) & 255) << 8) | m(p & 255);
        }
    }
    SDL_UnlockSurface(surface);
}

void SdlBlitter::Over(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from, int x,
                      int y, const SDL_Rect& clip) {
    SDL_Rect dst{x, y, from.w, from.h};
    int sx = from.x, sy = from.y;
    if (!Clip(dst, clip, frame, sx, sy)) return;
    for (int row = 0; row < dst.h; ++row)
        OverRow(Row(frame, dst.y + row) + dst.x, Row(src, sy + row) + sx, dst.w);
}

void SdlBlitter::Fill(SDL_Surface* frame, const SDL_Rect& area, host::Color c,
                      const SDL_Rect& clip) {
    SDL_Rect dst = area;
    int sx = 0, sy = 0;
    if (c.a == 0 || !Clip(dst, clip, frame, sx, sy)) return;
    auto m = [&c](uint32_t v) { return (v * c.a + 127) / 255; };
    uint32_t pixel = (uint32_t{c.a} << 24) | (m(c.r) << 16) | (m(c.g) << 8) | m(c.b);
    for (int row = 0; row < dst.h; ++row) {
        uint32_t* d = Row(frame, dst.y + row) + dst.x;
        if (c.a == 255) {
            std::fill_n(d, dst.w, pixel);
        } else {
            for (int x = 0; x < dst.w; ++x) d[x] = OverPixel(pixel, d[x]);
        }
    }
}

}  // namespace desktop
