#pragma once
// What the game's rules tell the screen: every call GameLogic makes on its presenter. The
// rules never ask the presenter anything about the game; they only report what to show.
// GameUI implements it; a game with no screen wired talks to None(), which shows nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/RoundState.h"

class GamePresenter {
 public:
    virtual ~GamePresenter() = default;

    // The question.
    virtual void SetQuestionNo(int questNo) = 0;
    virtual void ShowRightAnswersPercent(const std::string& rightPercent) = 0;
    virtual void ShowQuestion(const std::string& question, const std::string& answer1,
                              const std::string& answer2, const std::string& answer3,
                              const std::string& answer4) = 0;
    virtual void ShowSafeIcon(int curQuestNo) = 0;
    // A tap on an answer lets the question animation play even before the window settled.
    virtual void AllowQuestAnimation() = 0;

    // The answer buttons.
    virtual void ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation) = 0;
    virtual void HighlightAnswer(int answerNo, int secondAnswer) = 0;
    virtual void ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance) = 0;
    virtual void ShowMenuMoneyButtons(bool show) = 0;

    // The timer.
    virtual void SetTimer(int seconds, int allSeconds) = 0;
    virtual void SetUnlimitedTimer() = 0;
    virtual void SetTimerStay() = 0;

    // The lifelines. `reopened[i]` slots are enabled again with their used mark hidden;
    // `videoIcon[i]` tells which of those offer their next use through a video.
    virtual void ActivateHintsButton(const std::array<bool, 4>& reopened,
                                     const std::array<bool, 4>& videoIcon) = 0;
    virtual void HideLifelinesOnAnswers() = 0;
    virtual void UseFiftyFifty(const std::vector<int>& removedAnswers) = 0;
    virtual void UseZal(const std::array<int, 4>& shares) = 0;
    virtual void UseCall(int correctAnswer, const std::string& question) = 0;
    virtual void UseSecondChance() = 0;
    virtual void UseReplaceQuestion() = 0;
    virtual void UseFreezeTimer() = 0;
    virtual void UseEye() = 0;
    virtual void ShowSecondChanceMark(bool show) = 0;
    virtual void ShowAvatarOnAnswerButton(int answerNo, int avatarId) = 0;
    // The chance button's actions, by the names the console shows, and what a press runs.
    virtual void BindChanceButton(std::vector<std::string> actions,
                                  std::function<void()> onClick) = 0;
    virtual void SetChanceButtonSprite(const std::string& gameMode, bool multiplayer) = 0;

    // Windows.
    virtual void ShowInsurancePopup(bool show) = 0;
    virtual void ShowProgress(bool animated, bool questionAnswered, bool multiplayer) = 0;
    virtual void ShowMoneyAlert(int32_t moneyTake) = 0;
    virtual void HideMoneyAlert() = 0;
    virtual void ShowEndGameButton(bool showContinue) = 0;
    virtual void HideEndGameButtons() = 0;
    virtual void HideContinueOffer() = 0;
    virtual void HideAllWindows() = 0;
    virtual void ShowWin(bool loose, int32_t wonMoney, bool fireworks, bool multiplayer) = 0;
    virtual void HideWin() = 0;
    virtual void ActivateLikeButtons() = 0;
    virtual void HideLikeButtons(int like) = 0;
    virtual void ShowBadQuestionAlert(bool show) = 0;
    // What the player wrote in the bad-question window; empty when nothing was written.
    virtual std::string BadQuestionComment() const = 0;

    // The screen of a game that has none, shared by all of them.
    static GamePresenter& None();
};
