#include "duel/MultiplayerLogic.h"

#include <nlohmann/json.hpp>
#include <utility>

void MultiplayerLogic::SendQuestionNo(int32_t questionNo, int32_t difficulty) {
    lastSentQuestionId = questionNo;
    lastSentDifficulty = difficulty;
}

void MultiplayerLogic::AddToQueue(std::string actionName) {
    offlineQueue.push_back(std::move(actionName));
}

void MultiplayerLogic::CheckAllPlayersAnswered() { ++checkAllPlayersAnsweredCalls; }

void MultiplayerLogic::CheckAnswers() { ++checkAnswersCalls; }

void MultiplayerLogic::QuitMp(int32_t whowWon, std::string winCause,
                              bool /*answeredLastQuestionRight*/) {
    ++quitMpCalls;
    lastWhowWon = whowWon;
    lastWinCause = std::move(winCause);
}

void MultiplayerLogic::WriteState(nlohmann::json& out) const {
    out["mpStatus"] = mpStatus;
    out["hasInternet"] = hasInternet;
    out["playersNo"] = playersNo;
    out["masterOfTheGame"] = masterOfTheGame;
    out["answeredPlayers"] = answeredPlayers;
    out["botAnswered"] = botAnswered;
    out["botAnswer"] = botAnswer;
    out["playerIsWaitingForPlayerToAnswer"] = playerIsWaitingForPlayerToAnswer;
    out["playerAnswered"] = playerAnswered;
    out["playerLives"] = playerLives;
    out["playerWonMoney"] = playerWonMoney;
    out["playerSafeMoney"] = playerSafeMoney;
    out["giveOnlySafeMoney"] = giveOnlySafeMoney;
    out["offlineQueue"] = offlineQueue;
    out["timeSubstractFromNewQuestion"] = timeSubstractFromNewQuestion;
}
