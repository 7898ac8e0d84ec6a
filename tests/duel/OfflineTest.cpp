#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "duel/DuelFixture.h"
#include "progression/GameStats.h"

namespace {

using duel_test::DuelScene;
using duel_test::Side;
using std::chrono::milliseconds;

// The calls made to the duel screen after the first `from`.
std::vector<std::string> CallsSince(const DuelScene& d, size_t from) {
    return {d.screen.calls.begin() + static_cast<long>(from), d.screen.calls.end()};
}

// A drop of ten seconds: the rules go on (the bot answers, questions are judged and dealt),
// every screen update waits in the queue (a question dealt offline is not shown, so the
// player cannot answer it yet), and when the connection returns the queue is replayed in
// order and the next question loses the time away beyond the estimate.
TEST(DuelOffline, ATenSecondDropIsQueuedAndReplayedInOrder) {
    DuelScene d;
    d.Begin();
    d.NoDeparture();
    d.Play(Side::Right, Side::Right);
    ASSERT_EQ(d.logic.questionNo, 2);

    // Question 2: both answer, then the connection drops before the duel judges it.
    d.BotAnswers(Side::Wrong);
    d.logic.ChooseAnswer(d.Answer(Side::Right));
    d.SetOnline(false);
    const size_t before = d.screen.calls.size();
    d.g.t.Advance(5.0);
    ASSERT_EQ(d.logic.questionNo, 3);
    EXPECT_EQ(d.mp.mpStatus, "bot thinking");
    EXPECT_FALSE(d.mp.hasInternet);
    EXPECT_TRUE(d.mp.countToDisconnectEnumRunning());
    // Both answered when it dropped: the next question was due after the check's pause.
    EXPECT_FLOAT_EQ(d.mp.timeLeftToNewQuestion, 1.3f);
    // Question 3, dealt offline: the bot answers, the player has nothing to tap yet.
    d.BotAnswers(Side::Right);
    EXPECT_FALSE(d.logic.answerNow);
    d.g.t.Advance(5.0);
    EXPECT_EQ(CallsSince(d, before), std::vector<std::string>{});
    EXPECT_EQ(d.mp.offlineQueue, (std::vector<std::string>{"AnimateOpponentLostLife",
                                                           "GivePlayerMoney2", "DisplayQuestion"}));

    d.SetOnline(true);
    d.g.t.Advance(2.0);
    EXPECT_TRUE(d.mp.hasInternet);
    EXPECT_FALSE(d.mp.countToDisconnectEnumRunning());
    EXPECT_TRUE(d.mp.offlineQueue.empty());
    EXPECT_TRUE(d.logic.answerNow);
    EXPECT_EQ(CallsSince(d, before),
              (std::vector<std::string>{"ShowMpAlert(false)", "AnimateOpponentLostLife(1)",
                                        "GivePlayerMoney(1500)"}));
    // Away about ten seconds against 1.3 expected: question 4 gets 30 s less the rest.
    const float subtract = d.mp.timeSubstractFromNewQuestion;
    EXPECT_GT(subtract, 8.0f);
    EXPECT_LT(subtract, 11.0f);
    d.logic.ChooseAnswer(d.Answer(Side::Wrong));
    for (int frame = 0; frame < 80 && !(d.logic.questionNo == 4 && d.mp.mpStatus == "bot thinking");
         ++frame)
        d.g.t.Advance(0.125);
    ASSERT_EQ(d.logic.questionNo, 4);
    EXPECT_EQ(
        CallsSince(d, before + 3),
        (std::vector<std::string>{"GiveOpponentMoney(2500)", "AnimateLocalPlayerLostLife(1)"}));
    const auto allowance = std::chrono::duration_cast<milliseconds>(
        d.logic.questionShouldBeAnsweredTime - d.g.t.clock.UtcNow());
    EXPECT_EQ(allowance, milliseconds((30 - int(subtract)) * 1000));
    EXPECT_EQ(d.mp.timeSubstractFromNewQuestion, 0.0f);
}

// Fifteen seconds without a connection lose the match at once, with the safe money and the
// cause "disconnected". A match that ends by its rules while offline stops the countdown, and
// its result, its record and its prize wait until the connection returns.
TEST(DuelOffline, OfflineEndings) {
    {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.PlayAll(3, Side::Right, Side::Right);
        d.SetOnline(false);
        // The next test of the connection notices the drop; the bot keeps thinking.
        d.mp.ThereIsInternet(false);
        d.g.t.Advance(14.0);
        EXPECT_TRUE(d.mp.MatchRunning());
        EXPECT_TRUE(d.mp.countToDisconnectEnumRunning());
        d.g.t.Advance(3.0);
        EXPECT_FALSE(d.mp.MatchRunning());
        EXPECT_EQ(d.screen.Named("ShowResultScreen"),
                  std::vector<std::string>{"ShowResultScreen(1," + d.Text("disconnected") +
                                           ",3500,false)"});
        EXPECT_EQ(d.Secure("newPlayerMoney"), "3500");
        EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 1);
        EXPECT_EQ(d.g.stats->numberOfMultiplayerWon, 0);
    }
    {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.PlayAll(3, Side::Right, Side::Right);
        d.PlayAll(2, Side::Right, Side::Wrong);
        d.BotAnswers(Side::Right);
        d.logic.ChooseAnswer(d.Answer(Side::Wrong));
        d.SetOnline(false);
        d.g.t.Advance(5.0);
        EXPECT_FALSE(d.mp.countToDisconnectEnumRunning());
        EXPECT_EQ(d.mp.mpStatus, "");
        EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 0);
        EXPECT_EQ(d.Secure("newPlayerMoney"), "<absent>");
        EXPECT_EQ(d.screen.Named("ShowResultScreen").size(), 0u);
        ASSERT_FALSE(d.mp.offlineQueue.empty());
        EXPECT_EQ(d.mp.offlineQueue.back(), "ShowResultScreen1" + d.Text("noMoreLives"));
        d.g.t.Advance(30.0);
        EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 0);
        // Back online: the match has ended, so only the watchdog is left to notice it.
        d.SetOnline(true);
        d.mp.InternetConnectionEstablished();
        EXPECT_EQ(d.screen.Named("ShowResultScreen"),
                  std::vector<std::string>{"ShowResultScreen(1," + d.Text("noMoreLives") +
                                           ",3500,false)"});
        EXPECT_EQ(d.Secure("newPlayerMoney"), "3500");
        EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 1);
        EXPECT_FALSE(d.mp.MatchRunning());
    }
}

// Both sides' third wrong answer on the same question while offline: the replay shows the
// player's win (the bot's departure is queued first), paid with the safe money only, since
// the player's loss had already cut the prize; the player's loss is dropped.
TEST(DuelOffline, BothOutOfflineReplayTheBotsDepartureFirst) {
    DuelScene d;
    d.Begin();
    d.NoDeparture();
    d.PlayAll(2, Side::Wrong, Side::Wrong);
    d.BotAnswers(Side::Wrong);
    d.logic.ChooseAnswer(d.Answer(Side::Wrong));
    d.SetOnline(false);
    d.g.t.Advance(5.0);
    EXPECT_EQ(
        d.mp.offlineQueue,
        (std::vector<std::string>{"BotQuitTheGame", "ShowResultScreen1" + d.Text("noMoreLives")}));
    // The match has ended: only the watchdog is left to notice the connection return.
    d.SetOnline(true);
    d.mp.InternetConnectionEstablished();
    EXPECT_EQ(
        d.screen.Named("ShowResultScreen"),
        std::vector<std::string>{"ShowResultScreen(0," + d.Text("opponentLeft") + ",0,false)"});
    EXPECT_EQ(d.g.stats->numberOfMultiplayerWon, 1);
    EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 1);
}

// The app in the background: pausing during the search cancels it; during a match the time
// away counts against the 15 seconds.
TEST(DuelOffline, PauseAndResume) {
    {
        DuelScene d;
        d.mp.StartMP();
        d.g.t.Engine().Pause(true);
        EXPECT_EQ(d.mp.mpStatus, "");
        EXPECT_FALSE(d.mp.findOpponentEnumRunning());
        d.g.t.Engine().Pause(false);
        d.g.t.Advance(12);
        EXPECT_FALSE(d.mp.MatchRunning());
    }
    struct Case {
        const char* name;
        milliseconds away;
        bool onlineOnReturn;
        bool lostAtOnce;
        bool lostAfterTwoSeconds;
    };
    const std::vector<Case> cases = {
        {"14.5 s, connection back", milliseconds(14500), true, false, false},
        {"14.5 s, still offline", milliseconds(14500), false, false, true},
        {"16 s", milliseconds(16000), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.g.t.Engine().Pause(true);
        EXPECT_FALSE(d.mp.hasInternet);
        EXPECT_FALSE(d.mp.countToDisconnectEnumRunning());
        d.SetOnline(c.onlineOnReturn);
        d.g.t.clock.ShiftWallClock(c.away);
        d.g.t.Engine().Pause(false);
        EXPECT_EQ(!d.mp.MatchRunning(), c.lostAtOnce);
        if (c.lostAtOnce) {
            EXPECT_EQ(d.screen.Named("ShowResultScreen"),
                      std::vector<std::string>{"ShowResultScreen(1," + d.Text("disconnected") +
                                               ",0,false)"});
            continue;
        }
        // A deadline one second ahead: lost at the countdown's second test, 1.5 s later.
        d.g.t.Advance(1.0);
        EXPECT_TRUE(d.mp.MatchRunning());
        d.g.t.Advance(1.0);
        EXPECT_EQ(d.mp.mpStatus.empty(), c.lostAfterTwoSeconds);
        EXPECT_EQ(d.mp.hasInternet, c.onlineOnReturn);
    }
}

}  // namespace
