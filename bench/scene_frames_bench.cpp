// The frames of the real game scene, composed as the game composes it (the menu beneath the
// game screen, every window), on the software renderer at 1080x1920 and 540x960, each
// measured against a full-frame background copy of the same size taken in the same run:
// every measured frame follows a reference copy, so both see the same machine. Only the
// drawing is timed; the game's own frame runs outside the clock.
//
// Counters: median_x and worst_x are the median and the slowest drawn frame over the median
// reference copy; target_x is what the median must stay within. Idle states must draw
// nothing at all: their target is target_redraws_per_s (0), beside the redraws_per_s seen.
// A state that draws nothing reports its ratios as 0.
//
// With VELQUOR_BENCH_SHOTS=DIR a frame two thirds into a round of each state is written
// there twice, as
// STATE-SIZE.png (the software frame as the game draws it) and STATE-SIZE-renderer.png (the
// same tree drawn through the renderer, with turned and scaled copies), to be looked at side
// by side.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GameSceneBench.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/engine.h"
#include "host/log.h"
#include "platform/desktop/SdlFontCache.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/SdlTreePainter.h"
#include "progression/GameStats.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_scene::GameScene;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

// One state of the scene: how it is entered, and what the game does between two frames.
// `cycle` frames make one round of the state (a window opening and closing, a result shown
// from its start); one round is run before the clock starts, so the caches hold what the
// state shows, and every measurement runs whole rounds.
struct SceneState {
    const char* name;
    bool idle;  // nothing should be drawn at all
    int cycle;
    std::function<void(GameScene&)> enter;
    std::function<void(GameScene&, int frame)> step;
};

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteShots(const std::string& dir, const std::string& name, desktop::SdlScreen& screen,
                const host::Element& root, int w, int h) {
    screen.SaveScreenshot(dir + "/" + name + ".png");
    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    {
        desktop::SdlTreePainter painter(renderer, fonts, nullptr);
        painter.Paint(root, SDL_Rect{0, 0, w, h});
        SDL_RenderFlush(renderer);
    }
    IMG_SavePNG(target, (dir + "/" + name + "-renderer.png").c_str());
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

void RunState(benchmark::State& state, const SceneState& s, int w, int h) {
    GameScene g;
    if (!g.ok) return state.SkipWithError("the game layouts did not load");
    desktop::SdlScreen screen(bench_scene::Options(w, h));
    if (!screen.Ok()) return state.SkipWithError("no off-screen renderer");
    bench_scene::Background bg(w, h);
    s.enter(g);
    int frame = 0;
    for (int i = 0; i < s.cycle; ++i) {
        s.step(g, frame++);
        screen.Render(g.Root());
    }
    std::vector<double> reference, drawn;
    int64_t frames = 0, whole = 0;
    double share = 0;  // of the frame redrawn, summed over the drawn frames
    for (auto _ : state) {
        const auto copyStart = Clock::now();
        bg.Copy();
        reference.push_back(Seconds(copyStart));
        s.step(g, frame++);
        const auto start = Clock::now();
        const bool did = screen.Render(g.Root());
        const double t = Seconds(start);
        state.SetIterationTime(t);
        ++frames;
        const char* shots = std::getenv("VELQUOR_BENCH_SHOTS");
        if (shots && frames == s.cycle * 2 / 3)
            WriteShots(shots,
                       std::string(s.name) + "-" + std::to_string(w) + "x" + std::to_string(h),
                       screen, g.Root(), w, h);
        if (!did) continue;
        drawn.push_back(t);
        const desktop::SdlTreePainter::PaintReport& report = screen.Painter().LastPaint();
        whole += report.whole;
        share += report.whole ? 1.0 : double(report.pixels) / (double(w) * h);
        if (std::getenv("VELQUOR_BENCH_TRACE"))
            std::fprintf(
                stderr,
                "%s frame %d: %.0f us whole %d areas %d pixels %lld backdrop %zu composite %d\n",
                s.name, frame, t * 1e6, report.whole, report.areas,
                static_cast<long long>(report.pixels), report.fromBackdrop, report.fromComposite);
    }
    const double copy = Median(reference);
    const double median = Median(drawn);
    const double worst = drawn.empty() ? 0 : *std::max_element(drawn.begin(), drawn.end());
    state.counters["sprite_texels"] =
        static_cast<double>(screen.Painter().ParticleSprites().Texels());
    state.counters["copy_us"] = copy * 1e6;
    state.counters["median_us"] = median * 1e6;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["median_x"] = copy > 0 ? median / copy : 0;
    state.counters["worst_x"] = copy > 0 ? worst / copy : 0;
    state.counters["drawn"] = frames ? double(drawn.size()) / double(frames) : 0;
    // Where the cost goes: how much of each drawn frame was drawn again.
    state.counters["whole"] = drawn.empty() ? 0 : double(whole) / double(drawn.size());
    state.counters["redrawn_share"] = drawn.empty() ? 0 : share / double(drawn.size());
    const double gameSeconds = double(frames) * bench_scene::kFrameStep;
    state.counters["redraws_per_s"] = gameSeconds > 0 ? double(drawn.size()) / gameSeconds : 0;
    if (s.idle)
        state.counters["target_redraws_per_s"] = 0;
    else
        state.counters["target_x"] = 3;
}

const std::array<int, 4> kShares{64, 18, 11, 7};

// The ladder window after the fourth right answer, open and its first step drawn.
void OpenLadder(GameScene& g) {
    g.StartGame("classic");
    g.logic->passedQuestion = 4;
    g.ui->ShowProgress(true, false, false);
}

const std::vector<SceneState>& States() {
    static const std::vector<SceneState> states{
        // The menu as it opens, nothing pressed: its money notes rain and its jewel pulses.
        {"MenuRain", false, 120, [](GameScene&) {}, [](GameScene& g, int) { g.t.RunFrames(1); }},
        // The menu left alone past the rest time: the rain has stopped and the last notes
        // have landed.
        {"MenuAtRest", true, 120,
         [](GameScene& g) { g.t.Advance(host::Engine::kAmbientRestSeconds + 12); },
         [](GameScene& g, int) { g.t.RunFrames(1); }},
        // The first question on screen, the player thinking.
        {"QuestionIdle", true, 120, [](GameScene& g) { g.StartGame("classic"); },
         [](GameScene& g, int) { g.t.RunFrames(1); }},
        // The time mode: the ring empties and its number counts down once a second.
        {"RingTimer", false, 240, [](GameScene& g) { g.StartGame("time"); },
         [](GameScene& g, int) { g.t.RunFrames(1); }},
        // The audience poll over the question, its bars climbing; dealt again every 1.5 s.
        {"PollOpen", false, 90,
         [](GameScene& g) {
             g.StartGame("classic");
             g.ui->UseZal(kShares);
         },
         [](GameScene& g, int frame) {
             if (frame % 90 == 89) g.ui->UseZal(kShares);
             g.t.RunFrames(1);
         }},
        // The ladder open after a right answer, its marker climbing a rung every 1.5 s.
        {"LadderStepping", false, 90, OpenLadder,
         [](GameScene& g, int frame) {
             if (frame % 90 == 89) {
                 g.logic->passedQuestion = g.logic->passedQuestion % 13 + 1;
                 g.ui->ShowProgress(true, false, false);
             }
             g.t.RunFrames(1);
         }},
        // The ladder fading in over the question, stepping, fading out, and again.
        {"LadderFading", false, 75, OpenLadder,
         [](GameScene& g, int frame) {
             const int phase = frame % 75;
             if (phase == 45) g.ui->HideProgress();
             if (phase == 74) g.ui->ShowProgress(true, false, false);
             g.t.RunFrames(1);
         }},
        // A won game's result: money notes raining and fireworks, from their start.
        {"ResultFireworks", false, 390,
         [](GameScene& g) {
             g.StartGame("classic");
             g.ui->ShowWin(false, 1000000, true, false);
         },
         [](GameScene& g, int frame) {
             if (frame % 390 == 389) {
                 auto& el = g.ui->result.elements;
                 for (host::ParticleEffect* p :
                      {el.moneyParticles, el.fireworksParticles1, el.fireworksParticles2})
                     if (p && p->Active()) p->Play();
             }
             g.t.RunFrames(1);
         }},
        // The level-up window with its confetti, closed after 6 s and opened again.
        {"LevelUpConfetti", false, 390,
         [](GameScene& g) {
             g.StartGame("classic");
             g.stats->ShowLevelAlertWindow(true);
         },
         [](GameScene& g, int frame) {
             const int phase = frame % 390;
             if (phase == 360) g.stats->ShowLevelAlertWindow(false);
             if (phase == 389) g.stats->ShowLevelAlertWindow(true);
             g.t.RunFrames(1);
         }},
    };
    return states;
}

void Register() {
    const std::array<std::array<int, 2>, 2> sizes{{{1080, 1920}, {540, 960}}};
    for (const SceneState& s : States())
        for (const auto& size : sizes) {
            const std::string name = std::string("BM_Scene/") + s.name + "/" +
                                     std::to_string(size[0]) + "x" + std::to_string(size[1]);
            benchmark::RegisterBenchmark(
                name.c_str(),
                [&s, size](benchmark::State& st) { RunState(st, s, size[0], size[1]); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(std::max(s.cycle * 3, 360));
        }
}

}  // namespace

int main(int argc, char** argv) {
    host::Log::SetMinimumLevel(host::LogLevel::Error);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
