#pragma once
// The duel against the bot: a short search for an "opponent", up to twelve questions dealt
// through the game flow, both answers judged (the bot's first), lives and money kept for both
// sides, the winner decided, the prize paid into the bank and the wallet, the duel recorded.
// The bot thinks, answers, uses lifelines and sometimes leaves by fixed tables; while the
// connection is down the rules go on and every screen update and ending waits in a queue of
// named actions, replayed when it returns; 15 seconds offline lose the match.
//
// Everything runs on the main thread in routines: the search and the pause before a question
// on game time, the bot's polling and the disconnect countdown on real time.

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "duel/BotProfile.h"
#include "duel/DuelScreen.h"
#include "game/DuelLink.h"
#include "host/clock.h"
#include "host/component.h"
#include "host/routines.h"

namespace host {
class Engine;
class Random;
}  // namespace host
class GameLogic;
class GameUI;
class SoundControl;

class MultiplayerLogic : public host::Component, public DuelLink {
 public:
    // The duel's operations by name ("MultiplayerLogic.CancelSearchForOpponents()"), for the
    // duel screen's controls and the console.
    void RegisterActions(host::Engine& engine);

    GameLogic* logicScript = nullptr;
    GameUI* gameUIScript = nullptr;
    DuelScreen* mpUIScript = &DuelScreen::None();
    SoundControl* soundScript = nullptr;
    // Lets the main menu take taps again (the menu floor is above this one).
    std::function<void()> menuCanPress;

    std::string mpStatus;
    host::RoutineHandle findOpponentEnum, botThinkingEnum, botAnswerEnum, loadNewQuestEnum;
    int32_t playersNo = 2;
    bool masterOfTheGame = true;
    int32_t answeredPlayers = 0;
    std::optional<BotProfile> firstBot;
    bool shouldQuit = false;
    int32_t questWhenQuit = 0;
    bool botAnswered = false;
    int32_t botAnswer = 0;
    bool botWillContinueThinking = false;
    host::TimePoint botShouldAnswerTime{};
    host::TimePoint botContinueThinkingAnswerTime{};
    bool botIsWaitingForPlayerToAnswer = false;
    int32_t playerLives = 2;

    // Offline play.
    std::vector<std::string> offlineQueue;
    host::TimePoint shouldBeDisconnectedTime{};
    static constexpr int32_t constTimeToDC = 15;
    host::RoutineHandle countToDisconnectEnum;
    host::TimePoint leavedApp{};
    float timeLeftToNewQuestion = 0;

    bool findOpponentEnumRunning() const { return findOpponentEnum.Running(); }
    bool botThinkingEnumRunning() const { return botThinkingEnum.Running(); }
    bool botAnswerEnumRunning() const { return botAnswerEnum.Running(); }
    bool loadNewQuestEnumRunning() const { return loadNewQuestEnum.Running(); }
    bool countToDisconnectEnumRunning() const { return countToDisconnectEnum.Running(); }
    // From the start of a match until its result is paid (which may wait for the connection).
    bool MatchRunning() const { return matchRunning_; }

    void OnApplicationPause(bool paused) override;
    void WriteState(nlohmann::json& out) const override;

    // The match.
    void StartMP();
    void SearchOpponents();
    void CancelSearchForOpponents();
    void CheckForQuestion();
    void SendQuestionNo(int32_t questionNo, int32_t difficulty) override;
    void CheckAllPlayersAnswered() override;
    void CheckAnswers() override;
    void WaitAndLoadQuestion();
    void QuitMp(int32_t whowWon, std::string winCause, bool answeredLastQuestionRight) override;
    void BotQuitTheGame();
    void CloseResult();

    // The bot.
    // What the bot will do about a question, drawn when it starts thinking: let the clock run
    // out, use a lifeline (0 fifty-fifty, 1 audience, 2 call, 3 eye), answer at random or
    // answer right, and after how many seconds.
    enum class BotPlan { RunOut, Lifeline, Random, Right };
    struct BotChoice {
        BotPlan plan = BotPlan::Right;
        int lifeline = -1;
        int seconds = 0;
    };
    static BotChoice ChooseBotPlan(int questDiff, const BotProfile& bot, host::Random& random);
    void CreateBot();
    bool BotShouldLoose() const;
    void StartBotAnswer(int questDiff);
    host::Routine BotThinks(int questDiff);
    void BotGiveRightAnswer();
    void BotGiveWrongAnswer();
    void BotGiveRandomAnswer(bool usedFifty);
    void BotWaitForPlayersAnswer();
    host::Routine BotAnswerAfterPlayer(int secondsToAnswer);
    void StopBotThinking();

    // Offline play and reconnection.
    bool ThereIsInternet(bool startedMp);
    void ReceivedNoInternet(bool fromPause);
    void InternetConnectionEstablished();
    void AddToQueue(std::string actionName) override;
    void StartQueue();
    void StartCountToDisconnect(int secondsToDc, bool useCustomSeconds);
    void StopCountToDisconnect();
    host::Routine WaitForInternet();
    void CancelReconnect();
    void Reconnect();

 private:
    host::Routine SearchRoutine();
    host::Routine LoadQuestionAfterPause();
    // Seconds (fractions kept) from now to `when`; negative once it has passed.
    double SecondsUntil(host::TimePoint when) const;
    // The check step's pause before a question is judged, by question number.
    static float CheckPause(int questionNo);
    int QuestionNo() const;
    std::string Localised(const char* key) const;

    // A match has started and its result is not paid yet; a paid result is never paid again.
    bool matchRunning_ = false;
    bool resultPaid_ = false;
};
