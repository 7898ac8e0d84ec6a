// The local ad provider's videos on the real game through the console: a lost game continued
// by a video, the game beneath taking no press meanwhile, and the settings that decide
// whether a video is there at all.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"

namespace fs = std::filesystem;
using e2e::PlayTo;
using e2e::Velquor;
using nlohmann::json;

namespace {

// Gives each test a directory of its own, named from the process id and the test's name, so test
// processes running side by side never share saved data or a stderr.txt.
class AdsConsole : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-ads-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so an earlier run that was killed may have left this same
        // directory behind; removing a path that does not exist is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT too. The game is a local of the test body, so it is destroyed
    // before its directory goes.
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

TEST_F(AdsConsole, ALostGameIsContinuedByAVideoWatchedToTheEnd) {
    Velquor game(dir / "data", dir / "stderr.txt");
    PlayTo(game, "classic", 3);
    game.Answer(false);
    ASSERT_EQ(game.State("GameLogic")["answerNow"], false);
    // Kept from before the video, so that the question and the money after the continue can be
    // compared with those of the loss.
    const json lost = game.State("GameLogic");

    json r = game("press GameLogic.UseRewardedVideoToContinue");
    ASSERT_EQ(r["ok"], true) << r.dump();
    // Stops partway through the video: it still covers the game at 3.5 seconds and is gone after 2
    // more, at 5.5.
    game("advance 3.5");
    json ads = game.State("AdsOverlay");
    ASSERT_EQ(ads["showing"], "rewardedVideo") << ads.dump();
    EXPECT_EQ(ads["covering"], true);
    // The continue offer's countdown has ended beneath the video, but its end-game button
    // cannot be pressed there.
    r = game("press GameUI.HideEndGameButton");
    EXPECT_EQ(r["ok"], false) << r.dump();
    // The refused press must also have had no effect.
    EXPECT_EQ(game.State("GameUI")["resultShown"], false);

    game("advance 2");
    json logic = game.State("GameLogic");
    EXPECT_EQ(game.State("AdsOverlay")["covering"], false);
    EXPECT_EQ(logic["usedVideoAdHint"], true);
    EXPECT_EQ(logic["answerNow"], true);
    EXPECT_EQ(logic["questionNo"], 3) << "the same rung again";
    EXPECT_NE(logic["curQuestId"], lost["curQuestId"]) << "a fresh question";
    EXPECT_EQ(logic["curMoney"], lost["curMoney"]) << "the money reached stands";

    // Answered right, the game goes on; a second loss offers no second continue.
    game.Answer(true);
    game("call GameLogic.ContinueGame(false)");
    game("advance 3");
    ASSERT_EQ(game.State("GameLogic")["questionNo"], 4);
    game.Answer(false);
    r = game("press GameLogic.UseRewardedVideoToContinue");
    EXPECT_EQ(r["ok"], false) << "the offer is not shown again: " << r.dump();
    game.Quit();
}

TEST_F(AdsConsole, ALifelineVideoPaysTheQuestionBeneathWhichTakesNoPressMeanwhile) {
    Velquor game(dir / "data", dir / "stderr.txt");
    PlayTo(game, "classic", 1);
    ASSERT_EQ(game("press GameLogic.UseHintFiftyFifty")["ok"], true);  // free on question 1
    game.Answer(true);
    game("call GameLogic.ContinueGame(false)");
    game("advance 3");
    ASSERT_EQ(game.State("GameLogic")["questionNo"], 2);

    ASSERT_EQ(game("press GameLogic.UseHintFiftyFifty")["ok"], true);
    // The same right answer is pressed twice, under the video and after it, so the cover alone
    // accounts for the different replies.
    const int right = game.State("GameLogic")["correctAnswer"].get<int>();
    json r = game("press GameLogic.ChooseAnswer(" + std::to_string(right) + ")");
    EXPECT_EQ(r["ok"], false) << r.dump();
    // The default keeps a reply without an error text a plain failed expectation instead of an
    // exception.
    EXPECT_NE(r.value("error", "").find("covered"), std::string::npos) << r.dump();
    game("advance 5.5");
    json logic = game.State("GameLogic");
    EXPECT_EQ(logic["questionNo"], 2);
    EXPECT_EQ(logic["usedFiftyHint"], 2) << "paid on the question it was bought on";
    EXPECT_EQ(logic["answerNow"], true);
    r = game("press GameLogic.ChooseAnswer(" + std::to_string(right) + ")");
    EXPECT_EQ(r["ok"], true) << r.dump();
    game.Quit();
}

TEST_F(AdsConsole, WithoutFillNoVideoIsOfferedAndTheGameEndsAtOnce) {
    // Passed at launch, so no question is ever played with a video on hand.
    Velquor game(dir / "data", dir / "stderr.txt", "EN", {"--set", "ads.fillRate=0"});
    PlayTo(game, "classic", 2);
    EXPECT_EQ(game.State("AdsSingleton")["canShowRewardedAd"], false);
    EXPECT_EQ(game.State("AdsOverlay")["bannerShown"], false);
    game.Answer(false);
    json r = game("press GameLogic.UseRewardedVideoToContinue");
    EXPECT_EQ(r["ok"], false) << r.dump();
    // The button refused beneath the video in the first test is accepted here with no advance
    // after the loss, since no offer has to run out first.
    r = game("press GameUI.HideEndGameButton");
    EXPECT_EQ(r["ok"], true) << r.dump();
    game("advance 1");
    EXPECT_EQ(game.State("GameUI")["resultShown"], true);
    game.Quit();
}
