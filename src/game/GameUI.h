#pragma once
// The game screen presenter. GameLogic drives it; a few operations are bound to screen
// controls and call back into GameLogic. For now the screen is this state: what each
// operation was asked to show (the question, the answer buttons' pictures and usability,
// the timer, the lifeline slots, which windows are open and with what), kept in public
// fields that the screen draws from and that tests and the console read. It holds no game
// rule: where a lifeline needs one (which answers fifty-fifty takes away) it asks GameLogic.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/routines.h"

class GameLogic;
class MenuUI;
class SoundControl;

class GameUI : public host::Component {
 public:
    enum class AnswerPicture { Normal, Pressed, Win, Loose, Wrong };
    enum class Slot { Fifty = 0, Zal = 1, Call = 2, Chance = 3 };

    struct AnswerView {
        std::string text;
        bool interactable = false;
        AnswerPicture picture = AnswerPicture::Normal;
        std::string animation;  // last trigger: "Stay", "GoRight", "GoLeft"
        bool percentShown = false;
        bool percentYellow = false;  // percentBackYellow, else percentBackBlue
        std::string percentText;
        bool brainoiShown = false;  // the friend's figure
        int avatarId = -1;          // the opponent's avatar badge; -1 hidden
    };

    struct LifelineView {
        bool interactable = true;
        bool usedMark = false;
        bool videoIcon = false;
    };

    // Links, set with the scene.
    MenuUI* menuUiScript = nullptr;
    GameLogic* logicScript = nullptr;
    SoundControl* soundScript = nullptr;

    // State of the presenter itself.
    host::RoutineHandle showButtonsRoutine;
    bool canShowQuestAnimation = false;
    bool firstTimeTutorial = false;
    bool gameWindowShown = false;

    // Question.
    std::string questionNoText;
    std::string scoreText;
    std::string questionText;
    std::string questionZalText;
    std::string rightAnswersPercent;
    bool safeIconShown = false;
    std::string gameWindowTrigger;
    std::array<AnswerView, 4> answers;

    // Top of the screen.
    bool topButtonsUsable = true;
    bool timerShown = false;
    bool multiplayerPanelShown = false;
    bool gameIconShown = true;
    std::string timerText;
    float timerFill = 1.0f;
    std::string timerTrigger;

    // Lifelines.
    bool lifeLinesShown = true;
    std::array<LifelineView, 4> lifelines;
    std::string chanceButtonSprite;
    // The chance button's action list: names as the console shows them, and what a press runs.
    std::vector<std::string> chanceButtonActions;
    std::function<void()> chanceButtonOnClick;
    bool secondChanceMarkShown = false;
    bool zalWindowShown = false;
    std::array<int, 4> zalShares{};
    bool callWindowShown = false;
    std::string callQuestText;
    std::string callText;
    std::string callAnswerText;

    // Ladder and take-money windows.
    bool progressShown = false;
    int progressQuestNo = 0;
    bool takeMoneyShown = false;
    int32_t takeMoneyAmount = 0;
    std::string takeMoneyText;

    // End buttons after a lost question.
    bool endButtonsShown = false;
    bool continueOfferShown = false;
    std::string continueGameTimerText;
    bool likeButtonsShown = false;
    bool likeButtonsUsable = false;
    int likeChoice = -1;  // 1 like, 0 dislike, -1 none this question

    // Result screen.
    bool resultShown = false;
    bool resultLoose = false;
    int32_t resultMoney = 0;
    bool resultFireworks = false;
    bool replayButtonShown = true;
    std::string winText;
    std::string quoteText;

    // Small windows.
    bool badQuestWindowShown = false;
    std::string commentField;
    bool insurancePopupShown = false;
    bool tutorialShown = false;
    bool dailyChallengeNoticeShown = false;

    void WriteState(nlohmann::json& out) const override;

    void ShowGame(bool multiplayer);
    void CanShowAnim();
    void ShowTimer(bool multiplayer);
    void ShowQuestion(const std::string& question, const std::string& answer1,
                      const std::string& answer2, const std::string& answer3,
                      const std::string& answer4);
    void SetQuestionNo(int questNo);
    void ShowRightAnswersPercent(const std::string& rightPercent);
    void ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation);
    void HighlightAnswer(int answerNo, int secondAnswer);
    void ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance);
    void ShowSafeIcon(int curQuestNo);
    void ShowMenuMoneyButtons(bool show);
    void SetTimer(int seconds, int allSeconds);
    void SetUnlimitedTimer();
    void SetTimerStay();

    void ActivateHintsButton();
    void HideLifelinesOnAnswers();
    void UseFiftyFifty(int correctAnswer);
    void UseZal(const std::array<int, 4>& shares);
    void UseCall(int correctAnswer);
    void UseSecondChance();
    void UseReplaceQuestion();
    void UseFreezeTimer();
    void UseEye();
    void ShowAvatarOnAnswerButton(int answerNo, int avatarId);
    void SetChanceButtonSprite(const std::string& gameMode);
    void ShowLifeLines(bool show);
    void ShowSecondChanceMark(bool show);
    void HideZal();
    void HideCall();
    // Runs the chance button's bound action, as a tap on it would.
    void PressChanceButton();
    bool IsAnswerInteractable(int answerNo) const;
    bool IsSlotUsable(Slot slot) const;

    void ShowProgress(bool animated, bool questionAnswered, bool multiplayer);
    void ShowMoneyProgress();
    void SetDividers(int curQuestNo, bool animated);
    void HideProgress();
    void ContinueGame();
    void ShowMoneyAlert(int32_t moneyTake);
    void HideMoneyAlert();

    void ShowEndGameButton(bool showContinue);
    void ShowEndButtons();
    void HideEndGameButtons();
    void HideEndGameButton();
    // Closes the continue-by-video offer while its video plays.
    void HideContinueOffer();
    void HideAllWindows();
    void ShowWin(bool loose, int32_t wonMoney, bool fireworks, bool multiplayer);
    void HideWin();

    void ShowBadQuestionAlert(bool show);
    void ActivateLikeButtons();
    void HideLikeButtons(int like);
    void ShowDailyChallengeNotice(bool show);
    void ShowInsurancePopup(bool show);
    void InsuranceClosed();
    void ShowTutorial(bool show);
    void GoMenu();

    LifelineView& SlotView(Slot slot) { return lifelines[static_cast<size_t>(slot)]; }

 private:
    host::Routine ContinueCountdown();
    void MarkSlotUsed(Slot slot);
};
