// Plays whole games on the real binary through the automation console, as the unattended
// drivers do: the rules, the question packages, the stores and the scene wiring together.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"

namespace fs = std::filesystem;
using e2e::PlayTo;
using e2e::Velquor;
using nlohmann::json;

namespace {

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
        fs::create_directories(dir);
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

std::string CaseName(const ::testing::TestParamInfo<GameCase>& info) {
    static const char* names[] = {"WinAtFifteen", "WrongOnSix", "TimeRunsOut",
                                  "TakeMoneyAtFifteen"};
    return std::string(info.param.edition) + names[static_cast<int>(info.param.ending)];
}

class GameEndings : public GameRules, public ::testing::WithParamInterface<GameCase> {};

TEST_P(GameEndings, PayWhatTheLadderSays) {
    const GameCase& c = GetParam();
    Velquor game(dir / "data", dir / "stderr.txt", c.edition);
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
