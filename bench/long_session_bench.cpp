// A long session as a player has it: the real game binary, driven through its automation
// console, plays game after game (600 by default) from the menu and back, and the process's
// peak resident memory is read from the kernel against the 150 MB target. Each game climbs
// to a rung drawn from a seeded source and then loses or wins, so the screens, the texts of
// thousands of questions and answers, the ladder and the result all pass through the
// renderer's caches.
//
// Headless always; in a window as well when DISPLAY is set (run it under xvfb-run). The
// number of games comes from VELQUOR_SESSION_GAMES.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "host/random.h"

namespace {

constexpr double kTargetMB = 150;

int Games() {
    const char* text = std::getenv("VELQUOR_SESSION_GAMES");
    const int n = text ? std::atoi(text) : 600;
    return n > 0 ? n : 600;
}

// A kB figure of /proc/<pid>/status ("VmHWM", "VmRSS") in MB; -1 when it cannot be read.
double StatusMB(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
    return -1;
}

// The game on the other end of two pipes, one command a line, one JSON answer a line.
class Console {
 public:
    Console(const std::string& dataDir, bool windowed) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::freopen("/dev/null", "w", stderr);
            std::vector<const char*> args = {VELQUOR_BINARY, "--virtual-time", "--seed",       "5",
                                             "--control",    "--data-dir",     dataDir.c_str()};
            if (!windowed) args.push_back("--headless");
            args.push_back(nullptr);
            execv(VELQUOR_BINARY, const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Console() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    pid_t Pid() const { return pid_; }

    nlohmann::json operator()(const std::string& command) {
        if (!to_ || !from_) return nlohmann::json{{"ok", false}};
        std::fputs((command + "\n").c_str(), to_);
        std::fflush(to_);
        std::string line;
        char buf[65536];
        while (std::fgets(buf, sizeof buf, from_)) {
            line += buf;
            if (line.back() == '\n') break;
        }
        if (line.empty()) return nlohmann::json{{"ok", false}, {"error", "the game has ended"}};
        return nlohmann::json::parse(line, nullptr, false);
    }
    nlohmann::json State(const std::string& component) {
        return (*this)("state " + component)["state"];
    }

    // Sends quit and waits for the exit; true when the game ended with status 0.
    bool Quit() {
        std::fputs("quit\n", to_);
        std::fclose(to_);
        to_ = nullptr;
        char buf[4096];
        while (std::fread(buf, 1, sizeof buf, from_) > 0) {
        }
        std::fclose(from_);
        from_ = nullptr;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

 private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

const char* const kModes[] = {"classic", "original", "time"};

// One game from the menu: right answers up to a drawn rung, then a wrong one (or the last
// rung won), the result, and back to the menu. False when the console stopped answering.
bool PlayOne(Console& game, host::PcgRandom& draw, int index) {
    const std::string mode = kModes[index % 3];
    const int rungs = mode == "original" ? 12 : 15;
    const int reach = draw.Range(1, rungs + 2);  // rungs + 1: the whole ladder is won
    game("call GameLogic.SetGameMode(" + mode + ")");
    if (!game("call MainMenu.NewGame")["ok"].get<bool>()) return false;
    if (index == 0) game("call GameUI.ShowTutorial(false)");
    game("advance 3");
    for (int k = 1; k <= rungs; ++k) {
        const nlohmann::json logic = game.State("GameLogic");
        if (!logic.is_object() || !logic.value("answerNow", false)) break;
        const int right = logic["correctAnswer"].get<int>();
        const bool answerRight = k < reach;
        game("call GameLogic.ChooseAnswer(" + std::to_string(answerRight ? right : right % 4 + 1) +
             ")");
        game("advance 4");
        if (!answerRight) {
            game("advance 5");  // past the continue offer's countdown
            game("call GameLogic.GameOver");
            break;
        }
        if (game.State("GameUI").value("resultShown", false)) break;
        game("call GameLogic.ContinueGame(false)");
        game("advance 3");
    }
    game("advance 2");
    game("call GameUI.GoMenu");
    return game("advance 2")["ok"].get<bool>();
}

void Session(benchmark::State& state, bool windowed) {
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under xvfb-run for the windowed session");
        return;
    }
    const int games = Games();
    for (auto _ : state) {
        BenchFolder folder(windowed ? "velquor-session-window" : "velquor-session");
        Console game(folder.File("data"), windowed);
        if (!game("frames 3")["ok"].get<bool>()) {
            state.SkipWithError("the game did not answer");
            return;
        }
        game("advance 3");
        const double menuMB = StatusMB(game.Pid(), "VmRSS");
        // The peak before any game: the start-up's own (the encrypted store's key is
        // stretched in 64 MiB while the first screens come up), which the games cannot lower.
        const double startPeakMB = StatusMB(game.Pid(), "VmHWM");
        host::PcgRandom draw(11);
        const auto start = std::chrono::steady_clock::now();
        int played = 0;
        double afterHundredMB = 0;
        for (; played < games; ++played) {
            if (!PlayOne(game, draw, played)) break;
            if (played + 1 == 100) afterHundredMB = StatusMB(game.Pid(), "VmRSS");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double peakMB = StatusMB(game.Pid(), "VmHWM");
        const double endMB = StatusMB(game.Pid(), "VmRSS");
        const bool clean = game.Quit();
        if (played < games || !clean) {
            state.SkipWithError(("the session stopped after " + std::to_string(played) + " games" +
                                 (clean ? "" : ", and the game did not exit cleanly"))
                                    .c_str());
            return;
        }
        state.counters["games"] = played;
        state.counters["menu_MB"] = menuMB;
        state.counters["start_peak_MB"] = startPeakMB;
        state.counters["after_100_games_MB"] = afterHundredMB;
        state.counters["end_MB"] = endMB;
        state.counters["peak_MB"] = peakMB;
        state.counters["target_MB"] = kTargetMB;
        state.counters["within_target"] = peakMB > 0 && peakMB < kTargetMB ? 1 : 0;
        state.counters["seconds_per_game"] = seconds / played;
    }
}

void BM_SessionHeadless(benchmark::State& state) { Session(state, false); }
BENCHMARK(BM_SessionHeadless)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SessionWindow(benchmark::State& state) { Session(state, true); }
BENCHMARK(BM_SessionWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
