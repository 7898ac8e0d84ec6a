// The unattended game loop on the testing host: deal, answer right, check in test mode (no
// suspense pauses), continue, and a new game after the fifteenth rung. Every question goes
// through the real pick, its seen counter, the statistics and the presenter, so the figure
// is how many questions a scripted player gets through per second.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchFolder.h"
#include "audio/SoundControl.h"
#include "duel/MultiplayerLogic.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/log.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "menu/MenuUI.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "online/MainAnalytics.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "questions/Quest.h"
#include "questions/QuestionsHolder.h"
#include "support/GameWiring.h"

namespace {

// Error lines logged while it lives: a loop that runs fast because it fails proves nothing.
class ErrorCount {
 public:
    ErrorCount() {
        id_ = host::Log::AddSink([this](host::LogLevel level, const std::string&) {
            if (level == host::LogLevel::Error) errors_.fetch_add(1, std::memory_order_relaxed);
        });
    }
    ~ErrorCount() { host::Log::RemoveSink(id_); }
    ErrorCount(const ErrorCount&) = delete;
    ErrorCount& operator=(const ErrorCount&) = delete;
    int Errors() const { return errors_.load(); }

 private:
    int id_ = 0;
    std::atomic<int> errors_{0};
};

// The game scene wired as the game wires it, with the shipped English bank.
struct LoopScene : game_wiring::GameParts {
    LoopScene() {
        t.clock.SetFrameStep(0.125);
        ok = game_wiring::PrepareHost(t).empty();
        t.NewScene("Game", [this](host::Scene& s) { Wire(s); });

        std::ifstream file(std::string(VELQUOR_SOURCE_DATA_DIR) + "/Databases/EN.json",
                           std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        std::optional<QuestJson> db = QuestJson::Parse(text.str(), error);
        ok = ok && db && !db->questions.empty();
        if (db) bank->questions = std::move(*db);
        // Start, then let the ad manager load its first interstitial and video.
        t.Advance(1.5);
    }

    testing::TestHost t;
    bool ok = false;
};

// A fresh preferences file for the desktop-store variant, removed with its journal.
class TempPrefsFile {
 public:
    std::string Path() const { return folder_.File("prefs.db"); }

 private:
    BenchFolder folder_{"velquor-loop"};
};

// range(0): 0 plays on the testing host's in-memory store, 1 on the desktop SQLite store,
// which makes every flush the game asks for a durable transaction.
void BM_UnattendedClassicGame(benchmark::State& state) {
    host::Log::SetStderr(false);
    {
        LoopScene g;
        if (!g.ok) {
            state.SkipWithError("the scene or the English bank did not load");
            host::Log::SetStderr(true);
            return;
        }
        TempPrefsFile file;
        std::unique_ptr<desktop::SqlitePrefs> disk;
        if (state.range(0) == 1) {
            disk = std::make_unique<desktop::SqlitePrefs>(file.Path());
            if (!disk->IsOpen()) {
                state.SkipWithError("the preferences file did not open");
                host::Log::SetStderr(true);
                return;
            }
            disk->SetString("language", "EN");
            disk->SetInt("tutorialShown", 1);
            disk->Save();
            g.t.Get().prefs = disk.get();
        }
        ErrorCount log;
        GameLogic& logic = *g.logic;
        logic.SetGameMode("classic");
        int64_t games = 0;
        int64_t questions = 0;
        for (auto _ : state) {
            if (!logic.answerNow) {
                // The last game is over (or none has started): one frame lets the ad
                // rotation and the services settle, as between games on a device.
                g.t.RunFrames(1);
                g.ui->ShowGame(false);
                logic.NewGame(false);
                ++games;
            }
            // The player's answer starts the check with its suspense pause; the unattended
            // driver replaces it with the check in test mode, which runs at once.
            logic.ChooseAnswer(logic.correctAnswer);
            logic.StartTickToCheckAnswers(true);
            logic.ContinueGame(false);
            ++questions;
        }
        state.SetItemsProcessed(questions);
        state.counters["games"] = static_cast<double>(games);
        state.counters["passed_in_last_game"] = logic.passedQuestion;
        state.counters["errors_logged"] = log.Errors();
        state.counters["seen_counter_quest1"] = g.t.Get().prefs->GetInt("quest1", 0);
        g.t.Get().prefs = g.t.prefs.get();
    }
    host::Log::SetStderr(true);
}
BENCHMARK(BM_UnattendedClassicGame)
    ->ArgName("sqlite_store")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
