#pragma once
// One quiz game: deals the question for the current rung, takes the player's answer (with
// an optional confirmation), checks it after a suspense pause, climbs the money ladder and
// ends the game by a wrong answer, an expired timer, taking the money or the last rung. At
// the end it counts the game, adds the prize to the stored totals, reports the scores, shows
// the result and lets the advertisement rotation decide what follows. With `multiplayer` set
// it carries a duel instead: it shows the questions the duel deals and hands every answer
// check to the duel.
//
// The answer timer is a routine on real time that recomputes the whole seconds left from
// an absolute UTC deadline once a second, so time spent with the app in the background
// counts against the player. Rewarded-video results arrive as flags (shouldContinueGame,
// forFiftyHint ...) that Update() serves once per frame.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/DuelLink.h"
#include "game/GamePresenter.h"
#include "game/NoSound.h"
#include "game/RoundState.h"
#include "host/clock.h"
#include "host/component.h"
#include "host/routines.h"
#include "questions/Quest.h"

namespace host {
class Engine;
class Random;
}  // namespace host
class AdsSingleton;
class SoundControl;

class GameLogic : public host::Component {
 public:
    // The rules' operations by name ("GameLogic.ChooseAnswer(2)"), for the screen's
    // controls, the console and the unattended drivers.
    void RegisterActions(host::Engine& engine);

    GamePresenter* uiScript = &GamePresenter::None();
    DuelLink* mpLogic = &DuelLink::None();
    std::string gameMode;
    int32_t questionNo = 0;
    int32_t curQuestId = 0;
    int32_t passedQuestion = 0;
    int32_t choosenAnswer = 0;
    int32_t correctAnswer = 0;
    bool secondChance = false;
    int32_t secondChanceChoosenAnswer = 0;
    std::string questStr;
    int32_t curMoney = 0;
    int32_t savedMoney = 0;
    int32_t wonMoney = 0;
    int32_t answerTime = 0;
    host::RoutineHandle timerRoutine;
    host::RoutineHandle checkAnswerRoutine;
    host::TimePoint questionShouldBeAnsweredTime{};
    SoundControl* soundScript = &NoSound();
    int32_t tillNextVideo = 2;
    bool lastAdInterstitial = false;
    bool myAdInterstitialShowed = false;
    int32_t usedZalHint = 0;
    int32_t usedChanceHint = 0;
    int32_t usedFiftyHint = 0;
    int32_t usedCallHint = 0;
    bool usedVideoAdHint = false;
    bool answerNow = false;
    bool tookMoney = false;
    bool multiplayer = false;
    std::shared_ptr<Quest> currentQuestion;
    int32_t timeLeftToAnswer = 0;
    int32_t tempChoosenAnswer = 0;
    bool shouldContinueGame = false;
    bool forFiftyHint = false;
    bool forZalHint = false;
    bool forCallHint = false;
    bool forChanceHint = false;
    bool forReplaceHint = false;
    bool forFreezeHint = false;
    // Which answers and lifelines can be used now, and the last poll.
    RoundState round;

    void Start() override;
    void Update() override;
    void WriteState(nlohmann::json& out) const override;

    // Game flow.
    void SetGameMode(std::string gameModeStr);
    void NewGame(bool multiplayerMatch);
    void NewGameNonDaily();
    void ChooseQuestion();
    void GetQuestionById(int32_t questId);
    void LoadQuestion();
    void DisplayQuestion();
    void ChooseAnswer(int answerNo);
    void AgreedAnswer(int tempAnswer);
    // The confirmation popup was closed without confirming: the answers open again.
    void InsuranceClosed();
    void StartTickToCheckAnswers(bool testMode);
    void ContinueGame(bool animated);
    void UseRewardedVideoToContinue();
    void ShowTakeMoneyAlert();
    void TakeMoney();
    void ShowEndGame(bool showContinue);
    void GameOver();
    void SaveHighscore(int32_t moneyToSave);
    void CheckToShowVideo();
    void ShowLeaderboard();
    void LikeQuestion(int like);
    void SendBadQuestion();
    void StopTimer();
    void StopCheckAnswer();
    void HintEye(int answerNo, int avatarId);
    int32_t GetMoneyForQuestion(int questNo) const;
    int32_t GetSafeMoneyForQuestion(int questNo) const;
    void SetMoney(int question);
    int GetDayNo() const;

    // Answer timer.
    void StartTimer();
    host::Routine AnswerTick();

    // Lifelines.
    void UseHintFiftyFifty();
    void UseHintZal();
    void UseHintCall();
    void UseHintSecondChance();
    void UseHintReplaceQuestion();
    void UseHintFreezeTimer();
    void UseHintEye();
    void FiftyFifty();
    void ZalHint();
    void CallFriend();
    void SecondChance();
    void ReplaceQuestion();
    void FreezeTimer();
    void SetChanceButtonMode();
    void ActivateHintsButton();
    void HideLifelinesOnAnswers();

    // The rules on their own, for the presenter and for tests.
    //
    // Moves every answer off its stored position (one of the 6 cyclic orders, each equally
    // likely: j is drawn from 0..i-1, never i), writes the new order and `c` back into the
    // record and returns the new `c`.
    static int32_t ShuffleAnswers(Quest& quest, host::Random& random);
    // The wrong answers fifty-fifty takes away, ascending: all but one random wrong answer.
    static std::vector<int> FiftyFiftyAnswersToRemove(int correctAnswer, host::Random& random);
    // The audience poll's shares of answers 1..4. `usable[i]` tells whether answer i+1 can
    // still be chosen; the shares add up to 100 whenever a wrong answer is usable.
    static std::array<int, 4> ZalShares(int correctAnswer, int questionNo,
                                        const std::array<bool, 4>& usable, host::Random& random);
    // Whole seconds from `now` to `deadline`, never below 0.
    static int32_t SecondsLeft(host::TimePoint now, host::TimePoint deadline);

    bool TwelveRungs() const { return multiplayer || gameMode == "original"; }
    int LastRung() const { return TwelveRungs() ? 12 : 15; }

 private:
    host::Routine CheckAnswer(bool testMode);
    void AfterRightAnswer();
    // Which answers can be chosen, in the rules and on screen.
    void ActivateAnswers(bool activate, int exceptAnswer, bool stayAnimation);
    void TimeIsUp();
    void RestartTick();
    // Sends the first failing record check as a question report; false when there is no
    // record at all.
    bool CheckRecord(const Quest* quest, std::string_view context);
    void EndWithoutQuestion();
    void PresentQuestion();
    void ReportBadQuestion(const std::string& comment, int questionId);
    void UsedClue(const char* name);
    bool TimedMode() const { return gameMode == "time" || gameMode == "daily"; }

    // The result of this game has been settled: a second GameOver pays nothing again.
    bool gameFinished_ = false;

    // A rewarded video pays for the question it was bought on. Every question loaded in this
    // run of the app is counted; asking for a video notes the count (and the question's
    // number, for the log), and a result arriving once another question is up is dropped.
    void NoteRewardVideo(AdsSingleton& ads);
    bool RewardStillFits(const char* what);
    int64_t questionsLoaded_ = 0;
    int64_t videoBoughtOnLoad_ = -1;
    int32_t videoBoughtOnQuestion_ = 0;
};
