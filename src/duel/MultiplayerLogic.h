#pragma once
// The duel against the bot: its state as the game flow sees it. The game flow reads the
// connection flag and the time to take off a question after a reconnection, marks the
// player's answer, asks once a second whether both sides have answered, and hands every
// answer check and a taken-money ending to the duel. The offline action queue is kept here;
// the search, the bot, the judging and the endings come with the duel itself.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "game/DuelLink.h"
#include "host/component.h"

class GameLogic;

class MultiplayerLogic : public host::Component, public DuelLink {
 public:
    GameLogic* logicScript = nullptr;

    std::string mpStatus;
    int32_t playersNo = 2;
    bool masterOfTheGame = true;
    int32_t answeredPlayers = 0;
    bool botAnswered = false;
    int32_t botAnswer = 0;
    int32_t playerLives = 2;
    int32_t playerWonMoney = 0;
    std::vector<std::string> offlineQueue;

    // What the duel was last asked by the game flow, until the duel acts on it.
    int32_t lastSentQuestionId = 0;
    int32_t lastSentDifficulty = 0;
    int checkAllPlayersAnsweredCalls = 0;
    int checkAnswersCalls = 0;
    int quitMpCalls = 0;
    int32_t lastWhowWon = -1;
    std::string lastWinCause;

    void WriteState(nlohmann::json& out) const override;

    void SendQuestionNo(int32_t questionNo, int32_t difficulty) override;
    void AddToQueue(std::string actionName) override;
    void CheckAllPlayersAnswered() override;
    void CheckAnswers() override;
    void QuitMp(int32_t whowWon, std::string winCause, bool answeredLastQuestionRight) override;
};
