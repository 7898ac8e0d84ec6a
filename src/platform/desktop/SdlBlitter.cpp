/*
 * Blends 32-bit ARGB pictures into a frame on the CPU. The public methods clip the target
 * rectangle, turn the tint into per-channel factors and pass each remaining row to a row function,
 * which works in SIMD groups where it can and finishes the rest pixel by pixel. Blending expects
 * premultiplied sources, which Premultiply prepares, and an opaque frame. Source rectangles are
 * not clipped against the source picture, so they must lie inside it. Mix and CopyArea instead use
 * the same coordinates in all their surfaces.
 */
#include "platform/desktop/SdlBlitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#endif

namespace desktop {

namespace {

// d * (255 - a) / 255 + s per channel for one premultiplied pixel over an opaque one.
inline uint32_t OverPixel(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d | 0xFF000000u;
    uint32_t ia = 255 - a;
    // Red and blue share one word with 16 bits each. The largest value, 255 * 255 + 128 = 65153,
    // fits, so blue never carries into red. With s = 0x80402010 over white, ia is 127, each frame
    // channel becomes 127, and red ends at 64 + 127 = 191.
    uint32_t rb = (d & 0x00FF00FFu) * ia + 0x00800080u;
    uint32_t g = (d & 0x0000FF00u) * ia + 0x00008000u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    g = ((g + ((g >> 8) & 0x0000FF00u)) >> 8) & 0x0000FF00u;
    // The plain addition relies on premultiplied input: a source channel is at most a and the
    // frame's share at most 255 - a, so no sum passes 255. A larger source channel would carry
    // into its neighbour.
    return 0xFF000000u | ((s & 0x00FFFFFFu) + rb + g);
}

#if defined(__SSE2__)
// x * 257 >> 16 on 16-bit lanes, rounded: x / 255 for x up to 255 * 255.
inline __m128i Div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four premultiplied pixels, given as their two 16-bit halves, over four opaque ones.
inline __m128i OverFour(__m128i sLo, __m128i sHi, __m128i dp) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    // Each pixel's alpha spread over its four channels.
    __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
    __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
    __m128i tLo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), _mm_sub_epi16(c255, aLo)));
    __m128i tHi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), _mm_sub_epi16(c255, aHi)));
    // For premultiplied input the sums stay within 255; for other input the pack saturates, where
    // OverPixel would carry.
    __m128i out = _mm_packus_epi16(_mm_add_epi16(sLo, tLo), _mm_add_epi16(sHi, tHi));
    return _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

inline __m128i Load(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

#if defined(__x86_64__) && defined(__GNUC__)
// Tells Mix that the AVX2 row function is compiled in; it needs x86-64 and the GCC-style target
// attribute.
#define VELQUOR_MIX_AVX2 1
// The fade mix eight pixels at a time, for processors that have AVX2 (chosen at run time):
// the same arithmetic as the SSE2 lanes, so the pixels are identical. Unpacking and packing
// stay within each 128-bit half, which keeps the pixels in order. Returns how many pixels
// of the row it mixed, from the start; the caller finishes the rest.
__attribute__((target("avx2"))) inline __m256i MixLanesAvx2(__m256i pa, __m256i pb, __m256i kk) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i aLo = _mm256_unpacklo_epi8(pa, zero), aHi = _mm256_unpackhi_epi8(pa, zero);
    // The difference is doubled because kk holds k * 128 and the high half of the product divides
    // by 65536, which together makes k / 256. For a = 10, b = 20, k = 128: 20 * 16384 >> 16 = 5,
    // so 15.
    const __m256i dLo = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(pb, zero), aLo), 1);
    const __m256i dHi = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(pb, zero), aHi), 1);
    return _mm256_packus_epi16(_mm256_add_epi16(aLo, _mm256_mulhi_epi16(dLo, kk)),
                               _mm256_add_epi16(aHi, _mm256_mulhi_epi16(dHi, kk)));
}

__attribute__((target("avx2"))) inline __m256i Load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) int MixRowAvx2(uint32_t* d, const uint32_t* a, const uint32_t* b,
                                               int n, int k, bool stream) {
    // k must be below 256 here, since 256 << 7 is 32768 and does not fit a signed 16-bit lane. Mix
    // deals with 256 before it calls this.
    const __m256i kk = _mm256_set1_epi16(static_cast<short>(k << 7));
    int x = 0;
    if (stream) {
        // Streaming stores want whole aligned lines: the unaligned head is left to the caller.
        if ((reinterpret_cast<uintptr_t>(d) & 31) != 0) return 0;
        // Sixteen pixels are 64 bytes, written as two 32-byte stores. The loop after it takes a
        // remaining group of eight, or the whole row when not streaming.
        for (; x + 16 <= n; x += 16) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + x),
                                MixLanesAvx2(Load8(a + x), Load8(b + x), kk));
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + x + 8),
                                MixLanesAvx2(Load8(a + x + 8), Load8(b + x + 8), kk));
        }
    }
    for (; x + 8 <= n; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            MixLanesAvx2(Load8(a + x), Load8(b + x), kk));
    return x;
}

// The processor is asked once and the answer kept. Calling the AVX2 functions without this check
// could stop the program on an illegal instruction.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif
#endif

// Groups of four that are fully opaque are copied and fully transparent ones skipped, so only
// mixed groups pay for the blend. A skipped group leaves the frame's alpha as it was, which is one
// reason the frame must be opaque beforehand.
void OverRow(uint32_t* d, const uint32_t* s, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= n; x += 4) {
        __m128i sp = Load(s + x);
        __m128i alpha = _mm_and_si128(sp, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            Store(d + x, sp);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        Store(d + x,
              OverFour(_mm_unpacklo_epi8(sp, zero), _mm_unpackhi_epi8(sp, zero), Load(d + x)));
    }
#endif
    for (; x < n; ++x) d[x] = OverPixel(s[x], d[x]);
}

// One premultiplied pixel laid over a row of opaque ones: a translucent fill.
void FillRow(uint32_t* d, int n, uint32_t pixel) {
    int x = 0;
#if defined(__SSE2__)
    // The pixel is widened to 16 bits once and serves as both halves of each group.
    const __m128i s16 =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(pixel)), _mm_setzero_si128());
    for (; x + 4 <= n; x += 4) Store(d + x, OverFour(s16, s16, Load(d + x)));
#endif
    for (; x < n; ++x) d[x] = OverPixel(pixel, d[x]);
}

// Each channel of a premultiplied pixel scaled by its factor (0..255).
inline uint32_t ScalePixel(uint32_t s, const uint32_t f[4]) {
    // The same rounded division by 255 as in Div255. The factors are ordered blue, green, red,
    // alpha, from the lowest byte up. A factor of 255 leaves a channel unchanged.
    auto m = [](uint32_t c, uint32_t k) {
        uint32_t t = c * k + 128;
        return (t + (t >> 8)) >> 8;
    };
    return (m(s >> 24, f[3]) << 24) | (m((s >> 16) & 255, f[2]) << 16) |
           (m((s >> 8) & 255, f[1]) << 8) | m(s & 255, f[0]);
}

// OverRow with the source scaled channel by channel first: a tinted or fading picture.
void OverRowScaled(uint32_t* d, const uint32_t* s, int n, const uint32_t f[4]) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // _mm_set_epi16 takes the highest lane first, so f[0] lands in the lowest lane, where blue
    // sits. The four factors repeat for the second pixel of each half.
    const __m128i k = _mm_set_epi16(short(f[3]), short(f[2]), short(f[1]), short(f[0]), short(f[3]),
                                    short(f[2]), short(f[1]), short(f[0]));
    for (; x + 4 <= n; x += 4) {
        __m128i sp = Load(s + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaMask), zero)) == 0xFFFF)
            continue;
        Store(d + x,
              OverFour(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(sp, zero), k)),
                       Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(sp, zero), k)), Load(d + x)));
    }
#endif
    for (; x < n; ++x) d[x] = OverPixel(ScalePixel(s[x], f), d[x]);
}

// The source scaled channel by channel, then added with saturation; the frame stays opaque.
void AddRowScaled(uint32_t* d, const uint32_t* s, int n, const uint32_t f[4]) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set_epi16(short(f[3]), short(f[2]), short(f[1]), short(f[0]), short(f[3]),
                                    short(f[2]), short(f[1]), short(f[0]));
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= n; x += 4) {
        __m128i sp = Load(s + x);
        // The whole pixel is tested and not just its alpha, because a pixel with alpha 0 and some
        // colour still adds light.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sp, zero)) == 0xFFFF) continue;
        __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(sp, zero), k));
        __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(sp, zero), k));
        // The source's alpha is masked away, so the addition leaves the frame's alpha alone.
        __m128i add = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        Store(d + x, _mm_adds_epu8(Load(d + x), add));
    }
#endif
    for (; x < n; ++x) {
        const uint32_t p = ScalePixel(s[x], f), q = d[x];
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= std::min(255u, ((p >> shift) & 255) + ((q >> shift) & 255)) << shift;
        d[x] = out;
    }
}

// Cuts dst to both the clip and the frame, and moves the source origin by the same amount. A dst
// at x = -10 and 50 wide becomes x = 0 and 40 wide, with sx raised by 10. On false nothing is left
// to draw and the arguments are unchanged.
bool Clip(SDL_Rect& dst, const SDL_Rect& clip, const SDL_Surface* frame, int& sx, int& sy) {
    SDL_Rect bounds{0, 0, frame->w, frame->h}, c, out;
    if (!SDL_IntersectRect(&clip, &bounds, &c)) return false;
    if (!SDL_IntersectRect(&dst, &c, &out)) return false;
    sx += out.x - dst.x;
    sy += out.y - dst.y;
    dst = out;
    return true;
}

// The pitch is in bytes and may exceed the width times four, so the row is found through a byte
// pointer.
uint32_t* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                       static_cast<ptrdiff_t>(y) * s->pitch);
}

const uint32_t* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                             static_cast<ptrdiff_t>(y) * s->pitch);
}

}  // namespace

// Must run just once per picture: a second pass would multiply by alpha again and darken
// translucent pixels. A null surface or one in another format is left untouched.
void SdlBlitter::Premultiply(SDL_Surface* surface) {
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        uint32_t* r = Row(surface, y);
        for (int x = 0; x < surface->w; ++x) {
            uint32_t p = r[x], a = p >> 24;
            if (a == 255) continue;
            // Adding 127 rounds to the nearest value: 255 at alpha 128 gives 32767 / 255 = 128.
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

void SdlBlitter::OverTinted(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from, int x,
                            int y, host::Color tint, const SDL_Rect& clip) {
    if (tint.a == 0) return;
    // Opaque white scales each channel by 255, which changes nothing, so the faster unscaled path
    // gives the same picture.
    if (tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255)
        return Over(frame, src, from, x, y, clip);
    SDL_Rect dst{x, y, from.w, from.h};
    int sx = from.x, sy = from.y;
    if (!Clip(dst, clip, frame, sx, sy)) return;
    // The tint's alpha is multiplied into its colour factors, so the scaled pixel stays
    // premultiplied, as the blend needs. A red of 200 at alpha 128 gives a factor of 100 beside an
    // alpha factor of 128.
    auto k = [&tint](uint8_t c) { return (uint32_t{c} * tint.a + 127) / 255; };
    const uint32_t f[4] = {k(tint.b), k(tint.g), k(tint.r), tint.a};
    for (int row = 0; row < dst.h; ++row)
        OverRowScaled(Row(frame, dst.y + row) + dst.x, Row(src, sy + row) + sx, dst.w, f);
}

namespace {

// A number that grows with the clockwise angle from straight up of (x, y), y pointing down:
// [0, 4), a quarter turn each unit. Cheaper than the angle, and ordered the same.
float TurnOrder(float x, float y) {
    // Straight up gives 0, right 1, down 2 and left 3; halfway between up and right gives 0.5. The
    // centre itself has no direction and counts as 0.
    const float u = x, v = -y;
    if (u == 0 && v == 0) return 0;
    if (u >= 0 && v > 0) return u / (u + v);
    if (u > 0) return 1 + -v / (u - v);
    if (v < 0) return 2 + -u / (-u - v);
    return 3 + v / (v - u);
}

// The stretched copy, each pixel first asked whether it is kept.
template <class Keep>
void StretchOver(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from,
                 const SDL_FRect& to, host::Color tint, const SDL_Rect& clip, Keep keep) {
    if (tint.a == 0 || from.w <= 0 || from.h <= 0) return;
    // Both edges are rounded, not the size, so rectangles that share an edge meet without a gap or
    // an overlap. With x = 10.4 and w = 20.3 the edges are 10 and 31, so 21 columns are drawn.
    const int x0 = static_cast<int>(std::lround(to.x)), y0 = static_cast<int>(std::lround(to.y));
    const int x1 = static_cast<int>(std::lround(to.x + to.w)),
              y1 = static_cast<int>(std::lround(to.y + to.h));
    SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
    if (dst.w <= 0 || dst.h <= 0) return;
    // The steps are taken from the uncut rectangle, so clipping does not change which texel a
    // given pixel shows.
    const SDL_Rect whole = dst;
    int sx = 0, sy = 0;
    if (!Clip(dst, clip, frame, sx, sy)) return;
    // Texel of each column and row, in 16.16 steps from the pixel centres.
    const int64_t stepX = (int64_t{from.w} << 16) / whole.w;
    const int64_t stepY = (int64_t{from.h} << 16) / whole.h;
    std::vector<int> columns(static_cast<size_t>(dst.w));
    for (int i = 0; i < dst.w; ++i) {
        // Half a step puts the sample at the pixel's centre. Stretching 2 texels over 4 pixels
        // gives a step of 32768 and the positions 16384, 49152, 81920 and 114688, which are texels
        // 0, 0, 1 and 1.
        const int64_t at = (int64_t{dst.x - whole.x + i} * stepX) + stepX / 2;
        columns[static_cast<size_t>(i)] = from.x + std::min<int>(from.w - 1, int(at >> 16));
    }
    auto k = [&tint](uint8_t c) { return (uint32_t{c} * tint.a + 127) / 255; };
    const uint32_t f[4] = {k(tint.b), k(tint.g), k(tint.r), tint.a};
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    // Each row is gathered here first so that the ordinary row functions can blend it. A pixel
    // that keep refuses becomes 0, fully transparent, and leaves the frame's colour as it was.
    std::vector<uint32_t> row(static_cast<size_t>(dst.w));
    for (int r = 0; r < dst.h; ++r) {
        const int y = dst.y + r;
        const int64_t at = (int64_t{y - whole.y} * stepY) + stepY / 2;
        const uint32_t* s = Row(src, from.y + std::min<int>(from.h - 1, int(at >> 16)));
        for (int i = 0; i < dst.w; ++i)
            row[static_cast<size_t>(i)] = keep(dst.x + i, y) ? s[columns[size_t(i)]] : 0;
        uint32_t* d = Row(frame, y) + dst.x;
        if (plain)
            OverRow(d, row.data(), dst.w);
        else
            OverRowScaled(d, row.data(), dst.w, f);
    }
}

}  // namespace

void SdlBlitter::OverScaled(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from,
                            const SDL_FRect& to, host::Color tint, const SDL_Rect& clip) {
    StretchOver(frame, src, from, to, tint, clip, [](int, int) { return true; });
}

void SdlBlitter::OverRadial(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from,
                            const SDL_FRect& to, host::Color tint, float amount,
                            const SDL_Rect& clip) {
    // An empty sweep draws nothing, and a full one goes to OverScaled because the end of a whole
    // turn would wrap round to about 0. The size check also guards the divisions below.
    if (amount <= 0 || to.w <= 0 || to.h <= 0) return;
    if (amount >= 1) return OverScaled(frame, src, from, to, tint, clip);
    const float sweep = amount * 2 * 3.14159265358979f;
    // The sweep's end as a direction, with the cosine negated because y points down. An amount of
    // 0.25 gives a point to the right and an end of about 1, so the upper right quarter is kept.
    const float end = TurnOrder(std::sin(sweep), -std::cos(sweep));
    const float cx = to.x + to.w * 0.5f, cy = to.y + to.h * 0.5f;
    // Offsets are divided by the size, so the sweep runs as if the picture were square: an amount
    // of 0.125 ends at the upper right corner whatever the proportions.
    const float kx = 1 / to.w, ky = 1 / to.h;
    StretchOver(frame, src, from, to, tint, clip, [&](int x, int y) {
        return TurnOrder((float(x) + 0.5f - cx) * kx, (float(y) + 0.5f - cy) * ky) < end;
    });
}

void SdlBlitter::AddTinted(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& from, int x,
                           int y, host::Color tint, const SDL_Rect& clip) {
    if (tint.a == 0) return;
    SDL_Rect dst{x, y, from.w, from.h};
    int sx = from.x, sy = from.y;
    if (!Clip(dst, clip, frame, sx, sy)) return;
    auto k = [&tint](uint8_t c) { return (uint32_t{c} * tint.a + 127) / 255; };
    // Here the tint's alpha sets how strongly the light is added; nothing of the frame is dimmed
    // first.
    const uint32_t f[4] = {k(tint.b), k(tint.g), k(tint.r), tint.a};
    for (int row = 0; row < dst.h; ++row)
        AddRowScaled(Row(frame, dst.y + row) + dst.x, Row(src, sy + row) + sx, dst.w, f);
}

void SdlBlitter::Fill(SDL_Surface* frame, const SDL_Rect& area, host::Color c,
                      const SDL_Rect& clip) {
    SDL_Rect dst = area;
    int sx = 0, sy = 0;
    if (c.a == 0 || !Clip(dst, clip, frame, sx, sy)) return;
    // The colour arrives unmultiplied and is premultiplied once, as FillRow expects.
    auto m = [&c](uint32_t v) { return (v * c.a + 127) / 255; };
    uint32_t pixel = (uint32_t{c.a} << 24) | (m(c.r) << 16) | (m(c.g) << 8) | m(c.b);
    if (c.a == 255) {
        for (int row = 0; row < dst.h; ++row)
            std::fill_n(Row(frame, dst.y + row) + dst.x, dst.w, pixel);
        return;
    }
    for (int row = 0; row < dst.h; ++row) FillRow(Row(frame, dst.y + row) + dst.x, dst.w, pixel);
}

// The area means the same place in all three surfaces. It is clipped to the frame and to the first
// picture only, so the second must cover it as well.
void SdlBlitter::Mix(SDL_Surface* frame, const SDL_Surface* from, const SDL_Surface* to,
                     const SDL_Rect& area, float amount) {
    SDL_Rect dst = area;
    int sx = 0, sy = 0;
    const SDL_Rect whole{0, 0, from->w, from->h};
    if (!Clip(dst, whole, frame, sx, sy)) return;
    // The amount becomes a weight in 256ths: 0.5 gives 128, and values outside 0 to 1 are clamped.
    const int k = std::clamp(static_cast<int>(std::lround(amount * 256)), 0, 256);
    // A large area is written past the caches, as a block copy writes it: the mix is read
    // from two pictures and written to a third, and loading the lines it overwrites would
    // add a fourth.
    const bool stream = int64_t{dst.w} * dst.h >= (int64_t{1} << 18);
    for (int row = 0; row < dst.h; ++row) {
        uint32_t* d = Row(frame, dst.y + row) + dst.x;
        const uint32_t* a = Row(from, dst.y + row) + dst.x;
        const uint32_t* b = Row(to, dst.y + row) + dst.x;
        // A full weight is a plain copy, and it has to be split off because the SIMD weight k << 7
        // would overflow its lane. Nothing is copied when the frame is itself the second picture.
        if (k == 256) {
            if (b != d) std::memcpy(d, b, static_cast<size_t>(dst.w) * 4);
            continue;
        }
        // The weights add up to 256, so a channel cannot pass 255. With 10, 20 and k = 64 it is
        // (1920 + 1280) >> 8 = 12, the same as the SIMD lanes give, so no seam shows where a row
        // changes over.
        auto one = [&](int i) {
            const uint32_t pa = a[i], pb = b[i];
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t ca = (pa >> shift) & 255, cb = (pb >> shift) & 255;
                out |= ((ca * (256 - k) + cb * k) >> 8) << shift;
            }
            d[i] = out;
        };
        int x = 0;
#if defined(VELQUOR_MIX_AVX2)
        if (HasAvx2()) {
            // Single pixels bring the target to a 32-byte boundary; without this MixRowAvx2 would
            // return 0 when streaming.
            if (stream)
                for (; x < dst.w && (reinterpret_cast<uintptr_t>(d + x) & 31) != 0; ++x) one(x);
            x += MixRowAvx2(d + x, a + x, b + x, dst.w - x, k, stream);
        }
#endif
#if defined(__SSE2__)
        // a + (b - a) * k / 256, floored, which is (a * (256 - k) + b * k) / 256 exactly:
        // the difference doubled times k * 128 keeps within 16 bits, and the high half of
        // the product is the quotient.
        const __m128i zero = _mm_setzero_si128();
        const __m128i kk = _mm_set1_epi16(static_cast<short>(k << 7));
        auto mixLanes = [&](__m128i pa, __m128i pb) {
            const __m128i aLo = _mm_unpacklo_epi8(pa, zero), aHi = _mm_unpackhi_epi8(pa, zero);
            const __m128i dLo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(pb, zero), aLo), 1);
            const __m128i dHi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(pb, zero), aHi), 1);
            return _mm_packus_epi16(_mm_add_epi16(aLo, _mm_mulhi_epi16(dLo, kk)),
                                    _mm_add_epi16(aHi, _mm_mulhi_epi16(dHi, kk)));
        };
        if (stream) {
            // _mm_stream_si128 needs a 16-byte boundary. After an AVX2 pass fewer than eight
            // pixels are left, so the loops of eight are skipped and the shorter ones finish the
            // row.
            for (; x < dst.w && (reinterpret_cast<uintptr_t>(d + x) & 15) != 0; ++x) one(x);
            for (; x + 8 <= dst.w; x += 8) {
                const __m128i m0 = mixLanes(Load(a + x), Load(b + x));
                const __m128i m1 = mixLanes(Load(a + x + 4), Load(b + x + 4));
                _mm_stream_si128(reinterpret_cast<__m128i*>(d + x), m0);
                _mm_stream_si128(reinterpret_cast<__m128i*>(d + x + 4), m1);
            }
        }
        for (; x + 8 <= dst.w; x += 8) {
            const __m128i m0 = mixLanes(Load(a + x), Load(b + x));
            const __m128i m1 = mixLanes(Load(a + x + 4), Load(b + x + 4));
            Store(d + x, m0);
            Store(d + x + 4, m1);
        }
        for (; x + 4 <= dst.w; x += 4) Store(d + x, mixLanes(Load(a + x), Load(b + x)));
#endif
        for (; x < dst.w; ++x) one(x);
    }
#if defined(__SSE2__)
    // Streaming stores are weakly ordered; the fence puts them before later writes, such as one
    // telling another thread that the frame is ready.
    if (stream) _mm_sfence();
#endif
}

// Copies pixels as they are, alpha included, from the same place in the source. Frame pixels
// outside the source are left alone. memcpy does not allow overlap, so the source must not be the
// frame.
void SdlBlitter::CopyArea(SDL_Surface* frame, const SDL_Surface* src, const SDL_Rect& area) {
    SDL_Rect dst = area;
    int sx = 0, sy = 0;
    const SDL_Rect whole{0, 0, src->w, src->h};
    if (!Clip(dst, whole, frame, sx, sy)) return;
    for (int row = 0; row < dst.h; ++row)
        std::memcpy(Row(frame, dst.y + row) + dst.x, Row(src, dst.y + row) + dst.x,
                    static_cast<size_t>(dst.w) * 4);
}

}  // namespace desktop
