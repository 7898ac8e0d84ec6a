#pragma once
// A duel on the game scene as the game builds it (testing host, frames of 1/8 s), with the
// duel screen replaced by a recorder of what the rules asked it to show, and helpers that
// settle each question's answers: the bot's by hand (its thinking stopped), the player's by
// the game flow, as a tap would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duel/DuelScreen.h"
#include "duel/InternetChecker.h"
#include "duel/MultiplayerLogic.h"
#include "game/GameScene.h"
#include "host/reachability.h"
#include "platform/testing/FakePing.h"
#include "platform/testing/FakeReachability.h"

namespace duel_test {

// Every call, as "Name(args)".
class RecordingDuelScreen final : public DuelScreen {
 public:
    std::vector<std::string> calls;

    void ShowMpAlert(bool show) override { Flag("ShowMpAlert", show); }
    void ShowSearchingOpponents() override { calls.push_back("ShowSearchingOpponents()"); }
    void ShowNoInternet(bool showReconnect) override { Flag("ShowNoInternet", showReconnect); }
    void ShowReconnecting() override { calls.push_back("ShowReconnecting()"); }
    void LoadInGameUI() override { calls.push_back("LoadInGameUI()"); }
    void ShowOpponentUI(const std::string& nickname, int avatarId, int level) override {
        calls.push_back("ShowOpponentUI(" + nickname + "," + std::to_string(avatarId) + "," +
                        std::to_string(level) + ")");
    }
    void GivePlayerMoney(int32_t money) override { Note("GivePlayerMoney", money); }
    void GiveOpponentMoney(int32_t money) override { Note("GiveOpponentMoney", money); }
    void AnimateLocalPlayerLostLife(int32_t lives) override {
        Note("AnimateLocalPlayerLostLife", lives);
    }
    void AnimateOpponentLostLife(int32_t lives) override { Note("AnimateOpponentLostLife", lives); }
    void ShowOpponentUsedLifeline(int lifelineNo) override {
        Note("ShowOpponentUsedLifeline", lifelineNo);
    }
    void ShowOpponentLeftMatch() override { calls.push_back("ShowOpponentLeftMatch()"); }
    void ShowResultScreen(int32_t winner, const std::string& cause, int32_t money,
                          bool lastRight) override {
        calls.push_back("ShowResultScreen(" + std::to_string(winner) + "," + cause + "," +
                        std::to_string(money) + "," + (lastRight ? "true" : "false") + ")");
    }
    void CloseResultScreen() override { calls.push_back("CloseResultScreen()"); }

    // The calls whose name starts with `prefix`, in order.
    std::vector<std::string> Named(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

 private:
    void Note(const char* name, int64_t v) {
        calls.push_back(std::string(name) + "(" + std::to_string(v) + ")");
    }
    void Flag(const char* name, bool v) {
        calls.push_back(std::string(name) + "(" + (v ? "true" : "false") + ")");
    }
};

// What one side does on a question.
enum class Side { Right, Wrong, None };

struct DuelScene {
    game_test::GameScene g{
        3, [](testing::TestHost& t) { t.settings.Set("ping.target", "192.0.2.1"); }};
    RecordingDuelScreen screen;
    MultiplayerLogic& mp = *g.mp;
    GameLogic& logic = *g.logic;

    // The watchdog is left out unless asked for: the rules' own connection test and
    // countdown are what these tests are about.
    explicit DuelScene(bool watchdog = false) {
        mp.mpUIScript = &screen;
        if (!watchdog) g.watchdog->mpLogic = nullptr;
    }

    // The network as both the reachability service and the ping see it.
    void SetOnline(bool online) {
        g.t.reachability->SetStatus(online ? host::ReachabilityStatus::Verified
                                           : host::ReachabilityStatus::NotReachable);
        g.t.ping->SetConnected(online);
    }

    // The menu's DUEL, then the search's wait: the match has just dealt question 1.
    void Begin() {
        mp.StartMP();
        for (int frame = 0; frame < 100 && !mp.MatchRunning(); ++frame) g.t.Advance(0.125);
        ASSERT_TRUE(mp.MatchRunning()) << mp.mpStatus;
        ASSERT_EQ(logic.questionNo, 1);
    }
    // The bot's planned departure, set after the search drew it.
    void NoDeparture() {
        mp.shouldQuit = false;
        mp.questWhenQuit = 0;
    }

    int Answer(Side side) const {
        if (side == Side::Right) return logic.correctAnswer;
        if (side == Side::Wrong) return logic.correctAnswer % 4 + 1;
        return 0;
    }
    // The bot's answer to the question on screen, instead of its own thinking.
    void BotAnswers(Side side) {
        mp.StopBotThinking();
        if (side == Side::None) return;
        mp.botAnswer = Answer(side);
        mp.botAnswered = true;
        mp.mpStatus = "bot answered";
    }
    // Both sides' answers to the question on screen, then time enough for the judging and
    // the pause before the next question (a question a side leaves unanswered runs its 30 seconds).
    void Play(Side bot, Side player) {
        BotAnswers(bot);
        if (player != Side::None) logic.ChooseAnswer(Answer(player));
        g.t.Advance(player == Side::None || bot == Side::None ? 33.0 : 5.0);
    }
    void PlayAll(int questions, Side bot, Side player) {
        for (int i = 0; i < questions && mp.MatchRunning(); ++i) Play(bot, player);
    }

    std::string Secure(const char* key) const { return g.Secure(key); }
    std::string Text(const char* key) const {
        return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : key;
    }
};

}  // namespace duel_test
