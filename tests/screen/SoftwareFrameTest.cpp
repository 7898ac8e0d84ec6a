// The software frame's own drawing: particles as drawn-ahead sprites, the blitter's mixes
// and stretches, and what an opaque picture over the whole view hides. Each is checked
// against what the renderer draws or against the arithmetic it stands for.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/desktop/SdlBlitter.h"
#include "platform/desktop/SdlFontCache.h"
#include "platform/desktop/SdlParticleSprites.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/SdlTreePainter.h"

namespace {

using desktop::SdlBlitter;
using desktop::SdlParticleSprites;
using host::Color;

SDL_Surface* Frame(int w, int h, uint32_t fill) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, fill);
    return s;
}

uint32_t& At(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

int Channel(uint32_t p, int shift) { return int((p >> shift) & 255); }

host::Image& Box(host::Element& parent, const char* name, host::Rect r, Color c) {
    auto& im = parent.Add<host::Image>(name);
    im.anchorMin = im.anchorMax = {0, 0};
    im.pivot = {0, 0};
    im.position = {r.x, r.y};
    im.size = {r.w, r.h};
    im.SetColor(c);
    return im;
}

// The same particles drawn by the renderer (turned and scaled copies) and as sprites
// straight into the frame: the same pixels are covered, in the same colours. A sprite
// turned the wrong way, placed off by its box, sized or tinted wrongly, or blended where
// it should add light fails this.
struct ParticleCase {
    const char* name;
    host::ParticleEffect::Kind kind;
    Color background;
};

class ParticlesOnBothPaths : public ::testing::TestWithParam<ParticleCase> {};

TEST_P(ParticlesOnBothPaths, CoverTheSamePixels) {
    const ParticleCase& c = GetParam();
    host::Element root("Root");
    Box(root, "bg", {0, 0, 1080, 1920}, c.background);
    auto& fx = root.Add<host::ParticleEffect>("fx");
    fx.anchorMin = {0, 0};
    fx.anchorMax = {1, 1};
    fx.kind = c.kind;
    fx.rate = 60;  // one burst of fireworks
    fx.duration = 0.5f;
    fx.lifetime = 4;
    fx.speed = 1200;
    fx.gravity = 100;
    fx.particleSize = 150;  // large, so edges are a small part of what is compared
    fx.palette = {Color{90, 200, 255, 255}, Color{255, 140, 40, 200}};
    fx.Play();
    for (int i = 0; i < 80; ++i) fx.Simulate(1.0f / 60);
    ASSERT_FALSE(fx.Particles().empty());

    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    auto draw = [&](bool direct) {
        SDL_Surface* s = Frame(540, 960, 0);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        {
            desktop::SdlTreePainter painter(r, fonts, nullptr, direct ? s : nullptr);
            painter.Paint(root, SDL_Rect{0, 0, 540, 960});
            SDL_RenderFlush(r);
        }
        SDL_DestroyRenderer(r);
        return s;
    };
    SDL_Surface* sprites = draw(true);
    SDL_Surface* renderer = draw(false);
    const uint32_t bg = (0xFFu << 24) | (uint32_t{c.background.r} << 16) |
                        (uint32_t{c.background.g} << 8) | c.background.b;
    int64_t touched = 0, differ = 0;
    double sumA = 0, sumB = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
            const uint32_t a = At(sprites, x, y) | 0xFF000000u,
                           b = At(renderer, x, y) | 0xFF000000u;
            if (a == bg && b == bg) continue;
            ++touched;
            int worst = 0;
            for (int shift : {0, 8, 16}) {
                worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
                sumA += Channel(a, shift);
                sumB += Channel(b, shift);
            }
            if (worst > 48) ++differ;
        }
    ASSERT_GT(touched, 2000) << "the particles drew almost nothing";
    // Filtering differs along the edges (the renderer takes the nearest texel); inside,
    // the pictures are the same.
    EXPECT_LT(double(differ) / double(touched), 0.12) << differ << " of " << touched;
    EXPECT_NEAR(sumA / double(3 * touched), sumB / double(3 * touched), 6.0)
        << "mean channel where either drew";
    SDL_FreeSurface(sprites);
    SDL_FreeSurface(renderer);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ParticlesOnBothPaths,
    ::testing::Values(
        ParticleCase{"MoneyNotesTurn", host::ParticleEffect::Kind::Money, Color{40, 20, 90, 255}},
        ParticleCase{"ConfettiTurnFlat", host::ParticleEffect::Kind::Confetti,
                     Color{40, 20, 90, 255}},
        ParticleCase{"SnowBlends", host::ParticleEffect::Kind::Snow, Color{40, 20, 90, 255}},
        ParticleCase{"FireworksAddLight", host::ParticleEffect::Kind::Firework,
                     Color{120, 120, 120, 255}},
        ParticleCase{"SparklesAddLight", host::ParticleEffect::Kind::Sparkle,
                     Color{120, 120, 120, 255}}),
    [](const ::testing::TestParamInfo<ParticleCase>& info) { return info.param.name; });

TEST(ParticleSprites, TurnsAndSizesFallIntoSteps) {
    struct Case {
        float degrees;
        int turn;
    };
    const float step = 360.0f / SdlParticleSprites::kTurns;
    for (const Case& c : {Case{0, 0}, Case{step * 0.49f, 0}, Case{step * 0.51f, 1}, Case{360, 0},
                          Case{-step, SdlParticleSprites::kTurns - 1}, Case{720 + step * 3, 3}})
        EXPECT_EQ(SdlParticleSprites::Turn(c.degrees), c.turn) << c.degrees;
    for (float d = -1000; d < 1000; d += 7.3f) {
        const int t = SdlParticleSprites::Turn(d);
        EXPECT_GE(t, 0);
        EXPECT_LT(t, SdlParticleSprites::kTurns);
    }
    EXPECT_EQ(SdlParticleSprites::Quantise(0.2f), 1);
    EXPECT_EQ(SdlParticleSprites::Quantise(13.4f), 13);
    EXPECT_EQ(SdlParticleSprites::Quantise(40.6f), 42) << "even steps past the fine sizes";
    EXPECT_EQ(SdlParticleSprites::Quantise(41.4f), 42);
}

// A sprite lies inside the box the survey records for it, at every turn: a sprite poking
// out of its box would leave trails when it moves.
TEST(ParticleSprites, EverySpriteLiesInItsTurnedBox) {
    SDL_Surface* square = Frame(32, 32, 0xFFFFFFFFu);
    SdlParticleSprites sprites(1u << 20);
    for (int turn = 0; turn < SdlParticleSprites::kTurns; ++turn)
        for (auto [w, h] : {std::pair{40, 24}, std::pair{7, 7}, std::pair{61, 61}}) {
            const SdlParticleSprites::Sprite* s = sprites.Get(1, square, w, h, turn);
            ASSERT_TRUE(s && s->pixels);
            int boxW = 0, boxH = 0;
            SdlParticleSprites::Box(w, h, turn, boxW, boxH);
            const float cx = 100.3f, cy = 57.8f;
            const int bx = int(std::round(cx - boxW * 0.5f)),
                      by = int(std::round(cy - boxH * 0.5f));
            EXPECT_GE(s->X(cx), bx);
            EXPECT_GE(s->Y(cy), by);
            EXPECT_LE(s->X(cx) + s->pixels->w, bx + boxW) << w << "x" << h << " turn " << turn;
            EXPECT_LE(s->Y(cy) + s->pixels->h, by + boxH) << w << "x" << h << " turn " << turn;
        }
    // A quarter turn swaps width and height; the area of an opaque picture is kept.
    const SdlParticleSprites::Sprite* flat = sprites.Get(1, square, 40, 20, 0);
    const SdlParticleSprites::Sprite* upright =
        sprites.Get(1, square, 40, 20, SdlParticleSprites::kTurns / 4);
    ASSERT_TRUE(flat && upright && flat->pixels && upright->pixels);
    // (Within the filtered edge, which the unturned axes sample differently.)
    EXPECT_NEAR(flat->pixels->w, upright->pixels->h, 2);
    EXPECT_NEAR(flat->pixels->h, upright->pixels->w, 2);
    SDL_FreeSurface(square);
}

// Past its budget the store lets the least recently drawn sprites go, never the one just
// asked for, and what it keeps stays within the budget.
TEST(ParticleSprites, KeepsWithinItsBudget) {
    SDL_Surface* square = Frame(32, 32, 0xFFFFFFFFu);
    const size_t budget = 40000;
    SdlParticleSprites sprites(budget);
    const SdlParticleSprites::Sprite* first = sprites.Get(1, square, 30, 30, 0);
    ASSERT_TRUE(first && first->pixels);
    for (int turn = 0; turn < SdlParticleSprites::kTurns; ++turn) {
        const SdlParticleSprites::Sprite* s = sprites.Get(1, square, 50, 50, turn);
        ASSERT_TRUE(s && s->pixels) << turn;
        EXPECT_LE(sprites.Texels(), budget + size_t(s->pixels->w) * s->pixels->h);
    }
    EXPECT_LT(sprites.Size(), size_t(SdlParticleSprites::kTurns));
    // Another source of the same size is another sprite.
    SDL_Surface* clear = Frame(32, 32, 0);
    const SdlParticleSprites::Sprite* none = sprites.Get(2, clear, 30, 30, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->pixels, nullptr) << "a clear picture leaves nothing to copy";
    SDL_FreeSurface(clear);
    SDL_FreeSurface(square);
}

// The fade mix is (a * (256 - k) + b * k) / 256 on every channel, whatever the lanes: eight,
// four and single pixels on a narrow strip, and the streaming path of a large area that starts
// off the stores' alignment.
TEST(Blitter, MixIsTheWeightedSumOfBothPictures) {
    struct Geometry {
        int w, h;
        SDL_Rect area;
    } geometries[] = {{37, 3, {0, 0, 37, 3}}, {1030, 262, {3, 1, 1027, 261}}};
    for (const Geometry& g : geometries) {
        SDL_Surface* a = Frame(g.w, g.h, 0);
        SDL_Surface* b = Frame(g.w, g.h, 0);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                At(a, x, y) = 0xFF000000u | uint32_t((x * 37 + y * 91) % 256) << 16 |
                              uint32_t((x * 13) % 256) << 8 | uint32_t((255 - x) & 255);
                At(b, x, y) = 0xFF000000u | uint32_t((x * 71 + 5) % 256) << 16 |
                              uint32_t((255 - x * 7) & 255) << 8 | uint32_t((x * 5) & 255);
            }
        for (float amount : {0.0f, 0.1f, 0.5f, 0.77f, 0.999f, 1.0f}) {
            SDL_Surface* out = Frame(g.w, g.h, 0);
            SdlBlitter::Mix(out, a, b, g.area, amount);
            const int k = static_cast<int>(std::lround(amount * 256));
            int wrong = 0;
            for (int y = g.area.y; y < g.area.y + g.area.h; ++y)
                for (int x = g.area.x; x < g.area.x + g.area.w; ++x) {
                    uint32_t want = 0;
                    for (int shift : {0, 8, 16, 24}) {
                        const int ca = Channel(At(a, x, y), shift),
                                  cb = Channel(At(b, x, y), shift);
                        want |= uint32_t((ca * (256 - k) + cb * k) >> 8) << shift;
                    }
                    if (At(out, x, y) != want && wrong++ == 0)
                        ADD_FAILURE()
                            << g.w << "x" << g.h << " amount " << amount << " at " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0) << g.w << "x" << g.h << " amount " << amount;
            EXPECT_EQ(At(out, 0, 0), g.area.x > 0 ? 0u : At(out, 0, 0)) << "outside the area";
            SDL_FreeSurface(out);
        }
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
}

// Added light saturates instead of wrapping, scales with the tint, and leaves the frame
// opaque.
TEST(Blitter, AddedLightSaturatesAndKeepsTheFrameOpaque) {
    SDL_Surface* frame = Frame(9, 1, 0xFF808080u);
    SDL_Surface* spark = Frame(9, 1, 0xFFFFFFFFu);  // premultiplied white
    At(spark, 8, 0) = 0x80808080u;                  // half-covered
    SdlBlitter::AddTinted(frame, spark, SDL_Rect{0, 0, 9, 1}, 0, 0, Color{255, 64, 0, 255},
                          SDL_Rect{0, 0, 9, 1});
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(frame, x, 0), 0xFFFFC080u) << x;
    EXPECT_EQ(At(frame, 8, 0), 0xFFFFA080u);
    SdlBlitter::AddTinted(frame, spark, SDL_Rect{0, 0, 9, 1}, 0, 0, Color{255, 255, 255, 0},
                          SDL_Rect{0, 0, 9, 1});
    EXPECT_EQ(At(frame, 0, 0), 0xFFFFC080u) << "no light at no opacity";
    SDL_FreeSurface(spark);
    SDL_FreeSurface(frame);
}

// A stretched copy takes each pixel's nearest texel, inside the clip only.
TEST(Blitter, StretchedCopyTakesTheNearestTexel) {
    SDL_Surface* picture = Frame(2, 2, 0);
    At(picture, 0, 0) = 0xFFFF0000u;
    At(picture, 1, 0) = 0xFF00FF00u;
    At(picture, 0, 1) = 0xFF0000FFu;
    At(picture, 1, 1) = 0x00000000u;  // clear: the frame shows through
    SDL_Surface* frame = Frame(8, 8, 0xFF202020u);
    SdlBlitter::OverScaled(frame, picture, SDL_Rect{0, 0, 2, 2}, SDL_FRect{1, 1, 6, 6},
                           Color{255, 255, 255, 255}, SDL_Rect{0, 0, 8, 6});
    const uint32_t expected[8] = {0xFF202020u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u,
                                  0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF202020u};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(frame, x, 2), expected[x]) << x;
    EXPECT_EQ(At(frame, 2, 5), 0xFF0000FFu);
    EXPECT_EQ(At(frame, 5, 5), 0xFF202020u);
    EXPECT_EQ(At(frame, 2, 6), 0xFF202020u) << "outside the clip";
    EXPECT_EQ(At(frame, 2, 0), 0xFF202020u);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(picture);
}

// A radially filled picture (the ring timer) is cut where the renderer's fan cuts it, at
// every amount, square or not, drawn at rest or stretched by an animation.
TEST(Blitter, RadialFillCutsWhereTheRendererCuts) {
    struct Case {
        float amount;
        host::Rect rect;
        float scale;
    };
    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    for (const Case& c :
         {Case{0.1f, {100, 100, 600, 600}, 1}, Case{0.25f, {100, 100, 600, 600}, 1},
          Case{0.5f, {140, 60, 520, 800}, 1}, Case{0.62f, {100, 100, 600, 600}, 1},
          Case{0.9f, {100, 100, 700, 400}, 1}, Case{0.4f, {100, 100, 600, 600}, 1.07f}}) {
        host::Element root("Root");
        Box(root, "bg", {0, 0, 1080, 1920}, Color{20, 20, 60, 255});
        auto& ring = Box(root, "ring", c.rect, Color{255, 212, 106, 255});
        ring.shape = host::Shape::Circle;
        ring.fillMethod = host::FillMethod::Radial360;
        ring.SetFillAmount(c.amount);
        ring.pivot = {0.5f, 0.5f};
        ring.position = {c.rect.x + c.rect.w * 0.5f, c.rect.y + c.rect.h * 0.5f};
        ring.scale = c.scale;
        auto draw = [&](bool direct) {
            SDL_Surface* s = Frame(540, 960, 0);
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
            {
                desktop::SdlTreePainter painter(r, fonts, nullptr, direct ? s : nullptr);
                painter.Paint(root, SDL_Rect{0, 0, 540, 960});
                SDL_RenderFlush(r);
            }
            SDL_DestroyRenderer(r);
            return s;
        };
        SDL_Surface* a = draw(true);
        SDL_Surface* b = draw(false);
        int64_t lit = 0, differ = 0;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x) {
                const uint32_t pa = At(a, x, y), pb = At(b, x, y);
                lit += Channel(pa, 16) > 128;
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(Channel(pa, shift) - Channel(pb, shift)));
                differ += worst > 48;
            }
        // The circle fills the shorter side; across a longer one the fan's angles stretch,
        // so only a square picture lights exactly its share.
        const double radius = std::min(c.rect.w, c.rect.h) * 0.25 * c.scale;
        const double full = 3.14159 * radius * radius;
        if (c.rect.w == c.rect.h) {
            EXPECT_NEAR(double(lit) / full, c.amount, 0.03) << "amount " << c.amount;
        }
        // Only along the two cuts and the rim may the pictures part.
        EXPECT_LT(double(differ) / full, 0.03) << "amount " << c.amount << ": " << differ;
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
}

// What moves beneath an opaque picture over the whole view is not drawn again; beneath
// anything less (translucent, short of the view, tinted, scaled away) it is.
struct CoverCase {
    const char* name;
    bool hides;
    void (*shape)(host::Image& cover);
};

class UnderACover : public ::testing::TestWithParam<CoverCase> {};

TEST_P(UnderACover, RedrawsOnlyWhatShows) {
    const CoverCase& c = GetParam();
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 270;
    o.height = 480;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    host::Element root("Root");
    Box(root, "bg", {0, 0, 1080, 1920}, Color{0, 0, 255, 255});
    auto& moving = Box(root, "moving", {100, 100, 200, 200}, Color{255, 0, 0, 255});
    auto& cover = Box(root, "cover", {0, 0, 1080, 1920}, Color{0, 80, 0, 255});
    auto& above = Box(root, "above", {500, 500, 100, 100}, Color{255, 255, 0, 255});
    c.shape(cover);
    screen.Render(root);
    screen.Render(root);
    moving.position = {140, 120};
    EXPECT_EQ(screen.Render(root), !c.hides);
    moving.position = {180, 150};
    EXPECT_EQ(screen.Render(root), !c.hides);
    // What lies above the cover still draws.
    above.position = {520, 520};
    EXPECT_TRUE(screen.Render(root));
    SDL_Surface* shot = screen.ReadFrame();
    ASSERT_TRUE(shot);
    EXPECT_EQ(At(shot, 520 / 4 + 5, 520 / 4 + 5) & 0xFFFFFFu, 0xFFFF00u);
    // Revealed, the mover is where it went while hidden.
    cover.SetActive(false);
    EXPECT_TRUE(screen.Render(root));
    SDL_FreeSurface(shot);
    shot = screen.ReadFrame();
    EXPECT_EQ(At(shot, 180 / 4 + 2, 150 / 4 + 2) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(At(shot, 100 / 4 + 2, 100 / 4 + 2) & 0xFFFFFFu, 0x0000FFu) << "no trail";
    SDL_FreeSurface(shot);
}

INSTANTIATE_TEST_SUITE_P(
    Covers, UnderACover,
    ::testing::Values(CoverCase{"OpaqueOverTheView", true, [](host::Image&) {}},
                      CoverCase{"OpaqueGradient", true,
                                [](host::Image& im) {
                                    im.gradientFill = true;
                                    im.color2 = Color{0, 30, 0, 255};
                                }},
                      CoverCase{"Translucent", false,
                                [](host::Image& im) {
                                    im.SetColor(Color{0, 80, 0, 200});
                                }},
                      CoverCase{"FadingOut", false, [](host::Image& im) { im.alpha = 0.9f; }},
                      CoverCase{"ShortOfTheView", false,
                                [](host::Image& im) {
                                    im.size = {1080, 1900};
                                }},
                      CoverCase{"RoundCorners", false,
                                [](host::Image& im) {
                                    im.shape = host::Shape::RoundRect;
                                    im.cornerRadius = 30;
                                }},
                      CoverCase{"ShrunkAway", false, [](host::Image& im) { im.scale = 0.9f; }},
                      CoverCase{"PartlyFilled", false,
                                [](host::Image& im) {
                                    im.fillMethod = host::FillMethod::Vertical;
                                    im.SetFillAmount(0.5f);
                                }}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

}  // namespace
