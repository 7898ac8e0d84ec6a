// What a frame of the main menu costs on the software renderer at 720x1280, next to the
// cheapest full frame there is: one copy of a full-screen background texture. Shapes and
// text come from texture caches, so a forced menu frame should stay within a few
// background copies; an idle frame should cost only the walk that finds nothing changed.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "host/log.h"
#include "host/screen.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/SdlTreePainter.h"

namespace {

constexpr int kW = 720, kH = 1280;

template <class T>
T& Place(host::Element& parent, const std::string& name, host::Vec2 anchor, host::Vec2 pos,
         host::Vec2 size) {
    auto& e = parent.Add<T>(name);
    e.anchorMin = e.anchorMax = anchor;
    e.position = pos;
    e.size = size;
    return e;
}

// A main menu as the game draws it: gradient background, title, bank and level, the XP
// bar, four mode buttons (lozenges with gold rims and labels), six round buttons and a
// column of setting labels.
void BuildMenu(host::Element& root) {
    const host::Color gold{242, 193, 78, 255}, white{255, 255, 255, 255}, violet{58, 31, 122, 255},
        deep{27, 15, 69, 255};
    auto& bg = root.Add<host::Image>("background");
    bg.anchorMin = {0, 0};
    bg.anchorMax = {1, 1};
    bg.gradientFill = true;
    bg.SetColor(host::Color{42, 15, 92, 255});
    bg.color2 = host::Color{11, 20, 51, 255};

    auto label = [&](const std::string& name, const std::string& text, host::Vec2 pos, float size,
                     host::Color c) {
        auto& l = Place<host::Label>(root, name, {0.5f, 0}, pos, {900, size * 1.4f});
        l.SetText(text);
        l.fontSize = size;
        l.color = c;
        return &l;
    };
    label("title", "VELQUOR", {0, 120}, 96, gold)->shadow = host::Color{0, 0, 0, 140};
    label("highScoreText", "Bank: 12,500,000", {0, 260}, 52, white);
    label("levelText", "Level: 14", {0, 340}, 40, white);
    auto& xpBack = Place<host::Image>(root, "xpBack", {0.5f, 0}, {0, 420}, {700, 36});
    xpBack.shape = host::Shape::RoundRect;
    xpBack.cornerRadius = 18;
    xpBack.SetColor(host::Color{255, 255, 255, 40});
    auto& xpBar = Place<host::Image>(root, "xpBar", {0.5f, 0}, {0, 420}, {700, 36});
    xpBar.shape = host::Shape::RoundRect;
    xpBar.cornerRadius = 18;
    xpBar.SetColor(gold);
    xpBar.fillMethod = host::FillMethod::Horizontal;
    xpBar.SetFillAmount(0.62f);

    const char* modes[] = {"Classic", "Original", "Against the clock", "Daily challenge"};
    for (int i = 0; i < 4; ++i) {
        auto& b = Place<host::Button>(root, std::string("mode") + std::to_string(i), {0.5f, 0},
                                      {0, 560.0f + i * 190}, {900, 150});
        b.shape = host::Shape::Lozenge;
        b.gradientFill = true;
        b.SetColor(violet);
        b.color2 = deep;
        b.outlineColor = gold;
        b.outlineWidth = 6;
        auto& l = b.Add<host::Label>("label");
        l.anchorMin = {0, 0};
        l.anchorMax = {1, 1};
        l.SetText(modes[i]);
        l.fontSize = 48;
    }
    for (int i = 0; i < 6; ++i) {
        auto& b = Place<host::Button>(root, std::string("round") + std::to_string(i), {0, 1},
                                      {100.0f + i * 176, -120}, {140, 140});
        b.shape = host::Shape::Circle;
        b.SetColor(host::Color{107, 75, 216, 255});
        auto& l = b.Add<host::Label>("label");
        l.anchorMin = {0, 0};
        l.anchorMax = {1, 1};
        l.SetText(std::to_string(i + 1));
        l.fontSize = 56;
    }
    const char* settings[] = {"Sound: on",
                              "Screen sleep: system",
                              "Confirm answers: off",
                              "Time mode: unlimited",
                              "Ladder animation: on",
                              "Effect: snow",
                              "Attempts: 2",
                              "Version 0.1.0"};
    for (int i = 0; i < 8; ++i)
        label(std::string("setting") + std::to_string(i), settings[i], {0, 1340.0f + i * 44}, 30,
              host::Color{220, 210, 255, 255});
}

desktop::SdlScreenOptions Options() {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = kW;
    o.height = kH;
    return o;
}

// The reference: one full-screen copy of a texture in the target's own format, with no
// blending. It is a single block copy, the cheapest frame the renderer can draw.
void BM_BackgroundCopy(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < kH; ++y) {
        SDL_Rect row{0, y, kW, 1};
        SDL_FillRect(picture, &row,
                     SDL_MapRGBA(picture->format, 42 - y / 40, 15, 92 - y / 30, 255));
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, picture);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_RenderCopy(r, tex, nullptr, nullptr);
        SDL_RenderFlush(r);
        benchmark::ClobberMemory();
    }
    SDL_DestroyTexture(tex);
    SDL_FreeSurface(picture);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_BackgroundCopy)->Unit(benchmark::kMicrosecond);

void BM_MenuFrame(benchmark::State& state) {
    desktop::SdlScreen screen(Options());
    host::Element root("Root");
    BuildMenu(root);
    screen.Render(root, true);  // the caches fill once, as on the menu's first frame
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.Render(root, true));
        benchmark::ClobberMemory();
    }
    state.counters["textures"] = static_cast<double>(screen.Painter().TextCache().Size() +
                                                     screen.Painter().ShapeCache().Size());
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state) {
    desktop::SdlScreen screen(Options());
    host::Element root("Root");
    BuildMenu(root);
    screen.Render(root);
    uint64_t drawn = screen.DrawnFrames();
    for (auto _ : state) benchmark::DoNotOptimize(screen.Render(root));
    if (screen.DrawnFrames() != drawn) state.SkipWithError("an idle frame was drawn");
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    host::Log::SetMinimumLevel(host::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
