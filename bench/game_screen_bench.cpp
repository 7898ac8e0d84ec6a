// What a frame of the game screen costs on the software renderer at 720x1280, next to the
// cheapest full frame there is (one copy of a full-screen background texture), and what
// switching the edition's dictionary costs. The game screen is the shipped layout (game,
// game_windows, common, animators) bound to GameUI and driven by GameLogic on the testing
// host, exactly as the game wires it; only the drawing is timed, the game's own frame runs
// outside the clock. Each frame benchmark reports "x_copy": its mean drawn frame over the
// background copy measured in the same process.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameSceneBench.h"
#include "audio/SoundControl.h"
#include "duel/MultiplayerLogic.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "localisation/Localisation.h"
#include "localisation/Localize.h"
#include "menu/MenuUI.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "online/MainAnalytics.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/SdlTreePainter.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "questions/QuestionsHolder.h"
#include "support/GameWiring.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 720, kH = 1280;

desktop::SdlScreenOptions Options() { return bench_scene::Options(kW, kH); }

void BM_BackgroundCopy(benchmark::State& state) {
    bench_scene::Background bg(kW, kH);
    for (auto _ : state) bg.Copy();
}
BENCHMARK(BM_BackgroundCopy)->Unit(benchmark::kMicrosecond);

// The background copy's mean in seconds, measured once per process for the ratios: the
// median of eleven batches, so a stray interruption does not move every ratio.
double ReferenceCopySeconds() {
    static const double seconds = [] {
        bench_scene::Background bg(kW, kH);
        for (int i = 0; i < 50; ++i) bg.Copy();
        std::vector<double> batches;
        for (int b = 0; b < 11; ++b) {
            const auto start = Clock::now();
            for (int i = 0; i < 200; ++i) bg.Copy();
            batches.push_back(std::chrono::duration<double>(Clock::now() - start).count() / 200);
        }
        std::nth_element(batches.begin(), batches.begin() + 5, batches.end());
        return batches[5];
    }();
    return seconds;
}

// The game scene with a classic game started and its first question on screen.
struct GameScreen : bench_scene::GameScene {
    GameScreen() { StartGame("classic"); }
};

// Runs `step` (the game's frame and whatever the scenario does between frames) outside the
// clock and times only the Render that follows it. Reports the share of frames that were
// actually drawn and the mean drawn frame over the background copy.
void TimeFrames(benchmark::State& state, GameScreen& g, desktop::SdlScreen& screen,
                const std::function<void()>& step, bool expectDrawn) {
    double drawnSeconds = 0, totalSeconds = 0;
    int64_t drawn = 0, frames = 0;
    for (auto _ : state) {
        step();
        const auto start = Clock::now();
        const bool did = screen.Render(g.Root());
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        ++frames;
        totalSeconds += s;
        if (did) {
            ++drawn;
            drawnSeconds += s;
        }
    }
    state.counters["drawn"] = frames ? double(drawn) / double(frames) : 0;
    if (expectDrawn) {
        state.counters["x_copy"] =
            drawn ? drawnSeconds / double(drawn) / ReferenceCopySeconds() : 0;
        // (The library's first trial runs are a few frames, which may rightly draw nothing.)
        if (drawn == 0 && frames >= 100) state.SkipWithError("no frame was drawn");
    } else {
        state.counters["x_copy"] =
            frames ? totalSeconds / double(frames) / ReferenceCopySeconds() : 0;
    }
    state.counters["textures"] = static_cast<double>(screen.Painter().TextCache().Size() +
                                                     screen.Painter().ShapeCache().Size());
}

// The audience poll open over the question: the bars climb one percent a frame, so every
// frame changes; once they are all up the poll is dealt again, as a fresh lifeline would be.
void BM_GameFramePollOpen(benchmark::State& state) {
    GameScreen g;
    if (!g.ok) return state.SkipWithError("the game layouts did not load");
    const std::array<int, 4> shares{64, 18, 11, 7};
    g.ui->UseZal(shares);
    g.t.RunFrames(30);  // the window is open and the bars are climbing
    desktop::SdlScreen screen(Options());
    screen.Render(g.Root(), true);  // the caches fill once, as on the window's first frame
    int frame = 0;
    TimeFrames(
        state, g, screen,
        [&] {
            if (++frame % 90 == 0) g.ui->UseZal(shares);
            g.t.RunFrames(1);
        },
        true);
}
BENCHMARK(BM_GameFramePollOpen)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The ladder window after the fourth right answer, open and its first step drawn, so the
// caches hold what it shows.
void OpenLadder(GameScreen& g, desktop::SdlScreen& screen) {
    g.logic->passedQuestion = 4;
    g.ui->ShowProgress(true, false, false);
    for (int i = 0; i < 60; ++i) {
        g.t.RunFrames(1);
        screen.Render(g.Root());
    }
}

// The ladder window open after a right answer, animating: the marker stands on the rung
// just passed and half a second later climbs to the next one, lighting the rung; a second
// later the next right answer starts it again from the rung above, up the ladder and round.
void BM_GameFrameLadderAnimating(benchmark::State& state) {
    GameScreen g;
    if (!g.ok) return state.SkipWithError("the game layouts did not load");
    desktop::SdlScreen screen(Options());
    OpenLadder(g, screen);
    int frame = 0;
    TimeFrames(
        state, g, screen,
        [&] {
            if (frame++ % 90 == 0) {
                g.logic->passedQuestion = g.logic->passedQuestion % 13 + 1;
                g.ui->ShowProgress(true, false, false);
            }
            g.t.RunFrames(1);
        },
        true);
    state.counters["rung"] = g.ui->ladder.progressQuestNo;
}
BENCHMARK(BM_GameFrameLadderAnimating)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The ladder window fading in over the question, its marker stepping, then fading out, and
// again: what opening and closing a full-screen window costs a frame. Frames where the
// window stands still are counted in "drawn" but not in the ratio.
void BM_GameFrameLadderOpenClose(benchmark::State& state) {
    GameScreen g;
    if (!g.ok) return state.SkipWithError("the game layouts did not load");
    desktop::SdlScreen screen(Options());
    OpenLadder(g, screen);
    int frame = 0;
    TimeFrames(
        state, g, screen,
        [&] {
            // 0.75 s open (fade in, the step at 0.5 s), then 0.5 s to close.
            const int phase = frame++ % 75;
            if (phase == 45) g.ui->HideProgress();
            if (phase == 0) g.ui->ShowProgress(true, false, false);
            g.t.RunFrames(1);
        },
        true);
}
BENCHMARK(BM_GameFrameLadderOpenClose)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The question on screen and nothing moving: the game's frames run and Render finds that
// nothing changed.
void BM_GameIdleFrame(benchmark::State& state) {
    GameScreen g;
    if (!g.ok) return state.SkipWithError("the game layouts did not load");
    g.t.Advance(2.5);  // past the two beats of the ring above the new question
    desktop::SdlScreen screen(Options());
    screen.Render(g.Root(), true);
    // After a forced frame the next drawn one is whole, the painter starting its records
    // afresh; it comes with the first frame whose tree differs at all.
    for (int i = 0; i < 3; ++i) {
        g.t.RunFrames(1);
        screen.Render(g.Root());
    }
    const uint64_t before = screen.DrawnFrames();
    TimeFrames(
        state, g, screen, [&] { g.t.RunFrames(1); }, false);
    if (screen.DrawnFrames() != before) state.SkipWithError("an idle frame was drawn");
}
BENCHMARK(BM_GameIdleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Switching the edition: Localisation reads the dictionary from the data folders through the
// desktop resources, parses it and sends the language notice to every localised label of the
// game scene (the menu, the game screen and its windows).
void BM_DictionaryLoadAndNotice(benchmark::State& state, const char* lang) {
    host::Log::SetMinimumLevel(host::LogLevel::Error);
    desktop::DesktopResources resources({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR},
                                        VELQUOR_GEN_DATA_DIR);
    testing::TestHost t;
    t.Get().resources = &resources;
    game_wiring::PrepareHost(t);
    t.prefs->SetString("language", lang);
    Localisation* loc = nullptr;
    int labels = 0;
    t.NewScene("Game", [&](host::Scene& s) {
        loc = BuildGameScene(s, &game_wiring::ShippedAnimators()).localisation;
        for (host::Component* c : s.Components()) labels += dynamic_cast<Localize*>(c) != nullptr;
    });
    t.RunFrames(1);
    if (!loc->DictionaryError().empty()) return state.SkipWithError(loc->DictionaryError().c_str());
    if (labels == 0) return state.SkipWithError("no menu label follows the language");
    for (auto _ : state) {
        loc->LoadLang(lang);
        benchmark::ClobberMemory();
    }
    if (!loc->DictionaryError().empty()) state.SkipWithError(loc->DictionaryError().c_str());
    state.counters["labels"] = labels;
    state.counters["subscribers"] = static_cast<double>(Localisation::LangChange.Count());
    state.counters["texts"] = static_cast<double>(loc->locale.texts.size());
}
BENCHMARK_CAPTURE(BM_DictionaryLoadAndNotice, EN, "EN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DictionaryLoadAndNotice, RU, "RU")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    host::Log::SetMinimumLevel(host::LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
