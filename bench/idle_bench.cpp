// What the game costs while nobody touches it, and how fast the console plays.
//
// The real game scene (app/Scenes, as tests/support/GameWiring.h builds it, with the shipped
// layouts and a software screen at 720x1280) left alone on the sleeping frame loop. The loop
// runs on the virtual clock, so an idle second is measured without waiting it out: each
// iteration is one second of the game's time, and its time is the CPU it took. Reported:
//   redraws    frames drawn in that second (target 0 with nothing moving)
//   frames     frames run in it (the loop wakes for timers and, at most kLongestSleep apart,
//              for the services polled beside the frames)
//   core       CPU seconds per idle second, the share of one core (target < 0.01)
// The menu alone is not idle: its money notes drift and its jewel pulses, by design; the
// first question over the menu is. `every_frame` runs the same second as 60 frames, as the
// loop did before it slept, for comparison.
//
// BM_ConsoleClassicGame plays a whole classic game (fifteen right answers, with the waits the
// end-to-end tests use) through the console of the real binary, headless, on the virtual
// clock; its time runs from choosing the mode to the end (target < 50 ms).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GameSceneBench.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/engine.h"
#include "host/frame_loop.h"
#include "host/scene.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/TestHost.h"
#include "questions/Quest.h"
#include "questions/QuestionsHolder.h"
#include "support/GameWiring.h"

namespace {

namespace fs = std::filesystem;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

desktop::SdlScreenOptions Options() {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    return o;
}

// The game scene on the testing host, drawn by a real software screen.
struct IdleScene : game_wiring::GameParts {
    testing::TestHost t;
    desktop::SdlScreen screen{Options()};
    bool ok = true;

    explicit IdleScene(bool question) {
        game_wiring::PrepareHost(t);
        game_wiring::AddShippedScreens(t);
        t.Get().screen = &screen;
        t.NewScene("Game", [this](host::Scene& s) { Wire(s, &game_wiring::ShippedAnimators()); });
        ok = gameRoot && windowsRoot && screen.Ok();
        std::vector<std::shared_ptr<Quest>> all;
        for (int d = 1; d <= 15; ++d)
            for (int k = 0; k < 2; ++k) all.push_back(bench_scene::MakeQuest(d * 100 + k, d));
        bank->questions.questions = std::move(all);
        t.Advance(1.5);
        if (question) {
            logic->SetGameMode("classic");
            ui->ShowGame(false);
            logic->NewGame(false);
            t.Advance(3.5);  // the question has slid in and the answers are up
        }
        Loop().RunFor(1.0);  // what the advances left undrawn is drawn
    }
    host::FrameLoop Loop() { return host::FrameLoop(t.Engine(), &t.clock, false); }
};

void IdleSecond(benchmark::State& state, bool question, bool everyFrame) {
    IdleScene s(question);
    if (!s.ok) return state.SkipWithError("the game scene did not build");
    long frames = 0, drawn = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        if (everyFrame) {
            for (int i = 0; i < 60; ++i) {
                s.t.Engine().Frame();
                drawn += s.t.Engine().LastFrameDrew() ? 1 : 0;
            }
            frames += 60;
        } else {
            const host::FrameLoop::Run run = s.Loop().RunFor(1.0);
            frames += run.frames;
            drawn += run.drawn;
        }
        const double spent = CpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["redraws"] = static_cast<double>(drawn) / n;
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.counters["core"] = cpu / n;
    if (question && !everyFrame && (drawn > 0 || cpu / n >= 0.01))
        state.SkipWithError("an idle question drew or took 1% of a core or more");
}

void BM_IdleMenu(benchmark::State& state) { IdleSecond(state, false, false); }
void BM_IdleQuestionOverMenu(benchmark::State& state) { IdleSecond(state, true, false); }
void BM_IdleQuestionOverMenuEveryFrame(benchmark::State& state) { IdleSecond(state, true, true); }
BENCHMARK(BM_IdleMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdleQuestionOverMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdleQuestionOverMenuEveryFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The real binary with its console on a pipe.
class Console {
 public:
    explicit Console(const fs::path& dataDir) {
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            close(in[1]);
            close(out[0]);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(VELQUOR_BINARY, VELQUOR_BINARY, "--headless", "--virtual-time", "--seed", "5",
                  "--control", "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Console() {
        if (to_) {
            (*this)("quit");
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    nlohmann::json operator()(const std::string& command) {
        if (!to_ || !from_) return nullptr;
        std::fputs((command + "\n").c_str(), to_);
        std::fflush(to_);
        std::string line;
        char buf[65536];
        while (std::fgets(buf, sizeof buf, from_)) {
            line += buf;
            if (line.back() == '\n') break;
        }
        return nlohmann::json::parse(line, nullptr, false);
    }

 private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

void BM_ConsoleClassicGame(benchmark::State& state) {
    const fs::path dir =
        fs::temp_directory_path() / ("velquor-idle-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        Console c(dir);
        if (!c("frames 3").is_object()) return state.SkipWithError("the game did not start");
        c("advance 2");
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            c("call GameLogic.SetGameMode(classic)");
            c("call MainMenu.NewGame");
            c("call GameUI.ShowTutorial(false)");
            c("advance 3");
            for (int q = 0; q < 15; ++q) {
                const nlohmann::json logic = c("state GameLogic");
                const int right = logic["state"]["correctAnswer"].get<int>();
                c("call GameLogic.ChooseAnswer(" + std::to_string(right) + ")");
                c("advance 4");
                c("call GameLogic.ContinueGame(false)");
                c("advance 3");
            }
            c("advance 5");
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            state.PauseTiming();
            c("call GameUI.GoMenu");
            c("advance 2");
            state.ResumeTiming();
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ConsoleClassicGame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
