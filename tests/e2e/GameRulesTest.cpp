// Plays whole games on the real binary through the automation console, as the unattended
// drivers do: the rules, the question packages, the stores and the scene wiring together.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The game as a child process, one console command at a time.
class Velquor {
 public:
    explicit Velquor(const fs::path& dataDir, const std::string& edition = "EN") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            FILE* devnull = std::fopen("/dev/null", "w");
            if (devnull) dup2(fileno(devnull), 2);
            close(in[1]);
            close(out[0]);
            execl(VELQUOR_BINARY, VELQUOR_BINARY, "--headless", "--virtual-time", "--seed", "3",
                  "--control", "--edition", edition.c_str(), "--data-dir", dataDir.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Velquor() {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    json operator()(const std::string& command) {
        if (!to_ || !from_) return json{{"ok", false}, {"error", "no process"}};
        std::fputs((command + "\n").c_str(), to_);
        std::fflush(to_);
        std::string line;
        char buf[8192];
        while (std::fgets(buf, sizeof buf, from_)) {
            line += buf;
            if (!line.empty() && line.back() == '\n') break;
        }
        return json::parse(line, nullptr, false);
    }
    json State(const std::string& component) { return (*this)("state " + component)["state"]; }

    // Answers the question on screen, right or wrong, and waits out the suspense.
    void Answer(bool right) {
        int c = State("GameLogic")["correctAnswer"].get<int>();
        int pick = right ? c : (c % 4) + 1;
        (*this)("call GameLogic.ChooseAnswer(" + std::to_string(pick) + ")");
        (*this)("advance 4");
    }

 private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

class GameRules : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        // A parameterised test's name holds a "/": one folder per case, not a nested one.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() /
              ("velquor-rules-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

enum class Ending { WinAtFifteen, WrongOnSix, TimeRunsOut, TakeMoneyAtFifteen };

struct GameCase {
    const char* edition;
    Ending ending;
    const char* bank;  // the bank total afterwards, as stored
};

// Plays to `rung` (answering every question before it right), from a new game in `mode`.
void PlayTo(Velquor& game, const char* mode, int rung) {
    game("frames 3");
    game(std::string("call GameLogic.SetGameMode(") + mode + ")");
    game("call MainMenu.NewGame");  // as the game-modes window starts it: the screen, then the game
    game("call GameUI.ShowTutorial(false)");  // the first game's tutorial, closed at once
    game("advance 3");
    for (int k = 1; k < rung; ++k) {
        json logic = game.State("GameLogic");
        ASSERT_EQ(logic["questionNo"], k);
        ASSERT_EQ(logic["currentQuestion"]["d"], k);  // question k has difficulty k
        game.Answer(true);
        game("call GameLogic.ContinueGame(false)");
        game("advance 3");
    }
}

std::string CaseName(const ::testing::TestParamInfo<GameCase>& info) {
    static const char* names[] = {"WinAtFifteen", "WrongOnSix", "TimeRunsOut",
                                  "TakeMoneyAtFifteen"};
    return std::string(info.param.edition) + names[static_cast<int>(info.param.ending)];
}

class GameEndings : public GameRules, public ::testing::WithParamInterface<GameCase> {};

TEST_P(GameEndings, PayWhatTheLadderSays) {
    const GameCase& c = GetParam();
    Velquor game(dir, c.edition);
    switch (c.ending) {
        case Ending::WinAtFifteen:
            PlayTo(game, "classic", 15);
            game.Answer(true);
            EXPECT_EQ(game.State("GameLogic")["wonMoney"], 3000000);
            {
                // One of the two firework effects goes off, with its own sounds.
                game("advance 1");
                const int fx = game.State("GameUI")["fireworksEffect"].get<int>();
                ASSERT_TRUE(fx == 1 || fx == 2);
                json sound = game.State("fireworksParticles" + std::to_string(fx) + "Sound");
                EXPECT_EQ(sound["OnBirthSound"], "FireworkBurst");
                EXPECT_EQ(sound["OnDeathSound"], "FireworkCrackle");
                EXPECT_GT(sound["_numberOfParticles"].get<int>(), 0) << "it heard the sparks";
            }
            break;
        case Ending::WrongOnSix:
            PlayTo(game, "classic", 6);
            game.Answer(false);
            game("advance 5");  // past the continue offer's countdown: the end buttons stay
            EXPECT_EQ(game.State("GameUI")["resultShown"], false);
            game("call GameLogic.GameOver");  // the end-game button
            break;
        case Ending::TimeRunsOut: {
            PlayTo(game, "time", 2);  // question 2 has been on screen for about 3 seconds
            game("advance 55");
            EXPECT_EQ(game.State("GameLogic")["answerNow"], true);
            game("advance 3");
            EXPECT_EQ(game.State("GameLogic")["answerNow"], false);
            game("advance 5");
            game("call GameLogic.GameOver");
            break;
        }
        case Ending::TakeMoneyAtFifteen:
            PlayTo(game, "classic", 15);
            game("call GameLogic.TakeMoney");
            game("advance 3");  // the right answer is shown, then the game ends
            break;
    }
    json ui = game.State("GameUI");
    EXPECT_EQ(ui["resultShown"], true);
    EXPECT_EQ(game("secure newHighscore")["value"], c.bank);
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, GameEndings,
                         ::testing::Values(GameCase{"EN", Ending::WinAtFifteen, "3000000"},
                                           GameCase{"EN", Ending::WrongOnSix, "5000"},
                                           GameCase{"EN", Ending::TimeRunsOut, "0"},
                                           GameCase{"EN", Ending::TakeMoneyAtFifteen, "1500000"},
                                           GameCase{"DE", Ending::WinAtFifteen, "3000000"},
                                           GameCase{"DE", Ending::WrongOnSix, "5000"},
                                           GameCase{"DE", Ending::TimeRunsOut, "0"},
                                           GameCase{"DE", Ending::TakeMoneyAtFifteen, "1500000"},
                                           GameCase{"RU", Ending::WinAtFifteen, "3000000"},
                                           GameCase{"RU", Ending::WrongOnSix, "5000"},
                                           GameCase{"RU", Ending::TimeRunsOut, "0"},
                                           GameCase{"RU", Ending::TakeMoneyAtFifteen, "1500000"}),
                         CaseName);
