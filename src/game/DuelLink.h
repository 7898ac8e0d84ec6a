#pragma once
// What the game flow sees of a duel: the connection flag, the player's answer marks, the
// player's money and safe money and the time to take off a question after a reconnection, and the
// calls that hand a dealt question, an answer check or an ending to the duel. The duel lives on a
// higher floor and implements this; a game with no duel wired talks to None().

#include <cstdint>
#include <string>

class DuelLink {
 public:
    virtual ~DuelLink() = default;

    bool hasInternet = false;
    bool playerIsWaitingForPlayerToAnswer = false;
    bool playerAnswered = false;
    int32_t playerWonMoney = 0;
    int32_t playerSafeMoney = 0;
    bool giveOnlySafeMoney = false;
    float timeSubstractFromNewQuestion = 0;

    virtual void SendQuestionNo(int32_t questionNo, int32_t difficulty) = 0;
    virtual void AddToQueue(std::string actionName) = 0;
    virtual void CheckAllPlayersAnswered() = 0;
    virtual void CheckAnswers() = 0;
    virtual void QuitMp(int32_t whowWon, std::string winCause, bool answeredLastQuestionRight) = 0;

    // The do-nothing duel of games that have none, shared by all of them: nothing reads its
    // fields outside a duel.
    static DuelLink& None();
};
