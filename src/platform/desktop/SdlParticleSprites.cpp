#include "platform/desktop/SdlParticleSprites.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace desktop {

namespace {

constexpr float kPi = 3.14159265358979f;

// The source, premultiplied, as floats, with a clear border of one texel, so that sampling
// past its edge fades out as the renderer's filtering would.
struct SourceTexels {
    int w = 0, h = 0;      // with the border
    std::vector<float> c;  // a, r, g, b per texel

    explicit SourceTexels(const SDL_Surface* s)
        : w(s->w + 2), h(s->h + 2), c(size_t(w) * h * 4, 0) {
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                const uint32_t p = row[x];
                const float a = float(p >> 24) / 255.0f;
                float* t = &c[(size_t(y + 1) * w + (x + 1)) * 4];
                t[0] = a;
                t[1] = float((p >> 16) & 255) * a;
                t[2] = float((p >> 8) & 255) * a;
                t[3] = float(p & 255) * a;
            }
        }
    }

    // Bilinear at (x, y) of the source, where texel i's centre is at i.
    void Sample(float x, float y, float out[4]) const {
        x += 1;  // into the bordered grid
        y += 1;
        const float fx = std::floor(x), fy = std::floor(y);
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        if (x0 < 0 || y0 < 0 || x0 + 1 >= w || y0 + 1 >= h) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        const float ax = x - fx, ay = y - fy;
        const float* p00 = &c[(size_t(y0) * w + x0) * 4];
        const float* p01 = p00 + 4;
        const float* p10 = p00 + size_t(w) * 4;
        const float* p11 = p10 + 4;
        for (int k = 0; k < 4; ++k) {
            const float top = p00[k] + (p01[k] - p00[k]) * ax;
            const float bottom = p10[k] + (p11[k] - p10[k]) * ax;
            out[k] = top + (bottom - top) * ay;
        }
    }
};

}  // namespace

int SdlParticleSprites::Sprite::X(float cx) const {
    return static_cast<int>(std::lround(cx - halfW)) + left;
}

int SdlParticleSprites::Sprite::Y(float cy) const {
    return static_cast<int>(std::lround(cy - halfH)) + top;
}

SdlParticleSprites::SdlParticleSprites(size_t budget) : budget_(budget) {}

SdlParticleSprites::~SdlParticleSprites() { Clear(); }

int SdlParticleSprites::Quantise(float size) {
    const int px = std::max(1, static_cast<int>(std::lround(size)));
    return px <= kFineSize ? px : (px + 1) / 2 * 2;
}

int SdlParticleSprites::Turn(float degrees) {
    const float steps = degrees / 360.0f * kTurns;
    const int t = static_cast<int>(std::lround(steps - std::floor(steps / kTurns) * kTurns));
    return ((t % kTurns) + kTurns) % kTurns;
}

void SdlParticleSprites::Clear() {
    for (auto& [key, e] : sprites_)
        if (e.sprite.pixels) SDL_FreeSurface(e.sprite.pixels);
    sprites_.clear();
    sources_.clear();
    lastSource_ = 0;
    texels_ = 0;
}

const SdlParticleSprites::Sprite* SdlParticleSprites::Get(uintptr_t sourceId,
                                                          const SDL_Surface* source, int w, int h,
                                                          int turn) {
    if (!source || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return nullptr;
    if (sourceId != lastSource_ || lastSource_ == 0) {
        lastSource_ = sourceId;
        lastSourceIndex_ =
            sources_.emplace(sourceId, static_cast<uint32_t>(sources_.size())).first->second;
    }
    const uint64_t key = (uint64_t{lastSourceIndex_} << 40) | (uint64_t(w) << 24) |
                         (uint64_t(h) << 8) | uint64_t(turn & 0xFF);
    ++clock_;
    auto it = sprites_.find(key);
    if (it == sprites_.end()) {
        Sprite s = Build(source, w, h, ((turn % kTurns) + kTurns) % kTurns);
        if (s.halfW == 0) return nullptr;
        if (s.pixels) texels_ += size_t(s.pixels->w) * s.pixels->h;
        it = sprites_.emplace(key, Entry{s, clock_}).first;
        if (texels_ > budget_) {
            Evict();
            it = sprites_.find(key);
        }
    }
    it->second.lastUse = clock_;
    return &it->second.sprite;
}

void SdlParticleSprites::Evict() {
    // The least recently drawn half of what is kept goes, the newest sprite staying: one
    // pass of sorting for many frames of drawing, rather than one eviction per sprite.
    std::vector<std::pair<uint64_t, uint64_t>> byUse;
    byUse.reserve(sprites_.size());
    for (const auto& [key, e] : sprites_) byUse.emplace_back(e.lastUse, key);
    std::sort(byUse.begin(), byUse.end());
    for (size_t i = 0; i + 1 < byUse.size() && texels_ > budget_ / 2; ++i) {
        auto it = sprites_.find(byUse[i].second);
        if (it->second.sprite.pixels) {
            texels_ -= size_t(it->second.sprite.pixels->w) * it->second.sprite.pixels->h;
            SDL_FreeSurface(it->second.sprite.pixels);
        }
        sprites_.erase(it);
    }
}

void SdlParticleSprites::Box(int w, int h, int turn, int& boxW, int& boxH) {
    const float angle = float(((turn % kTurns) + kTurns) % kTurns) * 2 * kPi / kTurns;
    const float cs = std::fabs(std::cos(angle)), sn = std::fabs(std::sin(angle));
    // The turned rectangle's box, a pixel wider each way for the filtered edge; the small
    // allowance keeps a square at a quarter turn from rounding up a pixel.
    boxW = static_cast<int>(std::ceil(cs * w + sn * h - 1e-3f)) + 2;
    boxH = static_cast<int>(std::ceil(sn * w + cs * h - 1e-3f)) + 2;
}

SdlParticleSprites::Sprite SdlParticleSprites::Build(const SDL_Surface* source, int w, int h,
                                                     int turn) {
    Sprite out;
    if (source->format->format != SDL_PIXELFORMAT_ARGB8888 || source->w <= 0 || source->h <= 0)
        return out;
    const float angle = float(turn) * 2 * kPi / kTurns;
    const float cs = std::cos(angle), sn = std::sin(angle);
    int boxW = 0, boxH = 0;
    Box(w, h, turn, boxW, boxH);
    out.halfW = boxW * 0.5f;
    out.halfH = boxH * 0.5f;
    const SourceTexels tex(source);
    const float kx = float(source->w) / float(w), ky = float(source->h) / float(h);
    // Shrunk well below its size the picture is sampled several times a pixel, so thin
    // parts neither vanish nor flicker from turn to turn.
    const int nx = std::clamp(static_cast<int>(std::ceil(kx)), 1, 4);
    const int ny = std::clamp(static_cast<int>(std::ceil(ky)), 1, 4);
    std::vector<uint32_t> pixels(size_t(boxW) * boxH, 0);
    int x0 = boxW, y0 = boxH, x1 = -1, y1 = -1;
    for (int y = 0; y < boxH; ++y)
        for (int x = 0; x < boxW; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const float px = float(x) + (float(i) + 0.5f) / float(nx) - out.halfW;
                    const float py = float(y) + (float(j) + 0.5f) / float(ny) - out.halfH;
                    // Back through the clockwise turn into the unturned w x h picture.
                    const float u = px * cs + py * sn + w * 0.5f;
                    const float v = -px * sn + py * cs + h * 0.5f;
                    float s[4];
                    tex.Sample(u * kx - 0.5f, v * ky - 0.5f, s);
                    for (int k = 0; k < 4; ++k) sum[k] += s[k];
                }
            const float n = float(nx * ny);
            const auto q = [n](float v, float top) {
                return static_cast<uint32_t>(std::clamp(v / n, 0.0f, top) + 0.5f);
            };
            const uint32_t a = q(sum[0] * 255.0f, 255.0f);
            if (a == 0) continue;
            // Premultiplied channels never exceed their alpha.
            const float top = float(a);
            pixels[size_t(y) * boxW + x] =
                (a << 24) | (q(sum[1], top) << 16) | (q(sum[2], top) << 8) | q(sum[3], top);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (x1 < 0) return out;
    const int tw = x1 - x0 + 1, th = y1 - y0 + 1;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        out.halfW = 0;
        return out;
    }
    for (int y = 0; y < th; ++y)
        std::copy_n(&pixels[size_t(y0 + y) * boxW + x0], tw,
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                static_cast<ptrdiff_t>(y) * s->pitch));
    out.pixels = s;
    out.left = x0;
    out.top = y0;
    return out;
}

}  // namespace desktop
