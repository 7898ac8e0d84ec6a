#pragma once
// A duel that only notes what the game flow asks of it, for tests of the game flow's duel
// side without the bot and the judging behind it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/DuelLink.h"

namespace game_test {

struct SpyDuel final : DuelLink {
    int32_t lastSentQuestionId = 0;
    int32_t lastSentDifficulty = 0;
    int checkAllPlayersAnsweredCalls = 0;
    int checkAnswersCalls = 0;
    int quitMpCalls = 0;
    int32_t lastWhowWon = -1;
    std::string lastWinCause;
    std::vector<std::string> offlineQueue;

    void SendQuestionNo(int32_t questionNo, int32_t difficulty) override {
        lastSentQuestionId = questionNo;
        lastSentDifficulty = difficulty;
    }
    void AddToQueue(std::string actionName) override {
        offlineQueue.push_back(std::move(actionName));
    }
    void CheckAllPlayersAnswered() override { ++checkAllPlayersAnsweredCalls; }
    void CheckAnswers() override { ++checkAnswersCalls; }
    void QuitMp(int32_t whowWon, std::string winCause, bool) override {
        ++quitMpCalls;
        lastWhowWon = whowWon;
        lastWinCause = std::move(winCause);
    }
};

}  // namespace game_test
