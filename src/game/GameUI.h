#pragma once
// The game screen presenter. GameLogic drives it; a few operations are bound to screen
// controls and call back into GameLogic. Each operation first records what it was asked to
// show (the question, the answer buttons' pictures and usability, the timer, the lifeline
// slots, which windows are open and with what) in public fields that tests and the console
// read, then writes the bound screen elements from that record, so the two never disagree.
// Windows open and close through their animators' named triggers. It holds no game rule:
// GameLogic decides (which answers fifty-fifty takes away, the poll's shares, which slots
// open again) and tells it what to show.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/GamePresenter.h"
#include "game/GameStyles.h"
#include "game/LadderWindow.h"
#include "game/MenuScreen.h"
#include "game/NoSound.h"
#include "host/component.h"
#include "host/routines.h"
#include "host/screen.h"

namespace host {
class Animator;
class Binder;
class Engine;
}  // namespace host

class GameLogic;
class GameStats;
class SoundControl;

class GameUI : public host::Component, public GamePresenter {
 public:
    enum class AnswerPicture { Normal, Pressed, Win, Loose, Wrong };
    using Slot = LifelineSlot;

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

    // The screen elements, bound by name from the "game" and "game_windows" layouts. Left
    // unbound (a scene built without the layouts) the presenter only records.
    struct AnswerElements {
        host::Button* button = nullptr;
        host::Label* text = nullptr;
        host::Animator* animator = nullptr;
        host::Element* percentObj = nullptr;
        host::Image* percentImage = nullptr;
        host::Label* percentText = nullptr;
        host::Element* brainoiObj = nullptr;
        host::Element* avatarObj = nullptr;
        host::Image* avatarImage = nullptr;
    };
    struct LifelineElements {
        host::Button* button = nullptr;
        host::Element* noSign = nullptr;
        host::Element* videoIcon = nullptr;
    };
    struct Elements {
        host::Label* scoreText = nullptr;
        host::Label* questionNoText = nullptr;
        host::Label* questionText = nullptr;
        host::Element* safeIconObj = nullptr;
        std::array<host::Label*, 3> rightAnswersPercent{};
        std::array<AnswerElements, 4> answers;
        std::array<LifelineElements, 4> lifelines;
        host::Element* lifelinesRow = nullptr;
        host::Element* chanceButtonImage = nullptr;
        host::Element* secondChanceImage = nullptr;
        std::array<host::Image*, 4> zalBars{};
        std::array<host::Label*, 4> zalLabels{};
        host::Label* questionZalText = nullptr;
        host::Button* zalOkButton = nullptr;
        host::Label* callQuestText = nullptr;
        host::Label* callText = nullptr;
        host::Label* callAnswerText = nullptr;
        host::Button* callOkButton = nullptr;
        host::ParticleEffect* callParticles = nullptr;
        host::Animator* gameAnimator = nullptr;    // the question and answers
        host::Animator* screenAnimator = nullptr;  // the whole game screen
        host::Element* gameIconObj = nullptr;
        host::Element* mpInGameUI = nullptr;
        host::Element* shareButtonObj = nullptr;
        host::Element* faqButtonObj = nullptr;
        host::Element* scorePill = nullptr;
        std::array<host::Button*, 4> topButtons{};  // menu, money, tutorial, share
        host::Element* timerObj = nullptr;
        host::Animator* timerAnimator = nullptr;
        host::Image* timerImage = nullptr;
        host::Label* timerText = nullptr;
        host::Element* multiplayerTimerObj = nullptr;
        host::Animator* endGameButtonAnimator = nullptr;
        host::Animator* badQuestButtonAnimator = nullptr;
        host::Animator* continueGameAdAnimator = nullptr;
        host::Animator* continueGameFbAnimator = nullptr;
        host::Element* continueGameTimerObj = nullptr;
        host::Label* continueGameTimerText = nullptr;
        host::Element* likeHolder = nullptr;
        std::array<host::Button*, 3> likeButtons{};
        std::array<host::Button*, 3> dislikeButtons{};
        host::Animator* takeMoneyAnimator = nullptr;
        host::Label* takeMoneyText = nullptr;
        host::Animator* alertAnimator = nullptr;
        host::Button* replayButton = nullptr;
        host::Label* winText = nullptr;
        host::Image* winImage = nullptr;
        host::Image* winImageCore = nullptr;
        host::Label* winImageMark = nullptr;
        host::Element* winImageStar = nullptr;
        host::ParticleEffect* moneyParticles = nullptr;
        host::ParticleEffect* fireworksParticles1 = nullptr;
        host::ParticleEffect* fireworksParticles2 = nullptr;
        host::Label* quoteText = nullptr;
        host::Animator* badQuestWindowAnimator = nullptr;
        host::InputField* commentField = nullptr;
        host::Animator* insurancePopup = nullptr;
        host::Animator* tutorialWindow = nullptr;
        host::Animator* dailyChallengeNotice = nullptr;
        host::Label* dailyRulesText = nullptr;
        host::Label* dailyCloseText = nullptr;
        host::Animator* zalWindow = nullptr;
        host::Animator* callWindow = nullptr;
        host::ParticleEffect* confettiAnimation = nullptr;
        host::ParticleEffect* snowAnimation = nullptr;
        // Statistics window and level-up alert (game_windows).
        host::Animator* statsWindow = nullptr;
        std::array<host::Label*, 11> statsValues{};
        host::Animator* levelAlert = nullptr;
        host::Animator* newLevelAnimation = nullptr;
        host::Label* levelAlertLevel = nullptr;
        host::Label* levelAlertSpins = nullptr;
        // Every label of both layouts, for the edition's font.
        std::vector<host::Label*> labels;
        host::Element* root = nullptr;
    };
    Elements elements;
    // The ladder window, with its rows (ladder.progressTableCells).
    LadderWindow ladder;

    // Links, set with the scene.
    MenuScreen* menuUiScript = &MenuScreen::None();
    GameLogic* logicScript = nullptr;
    SoundControl* soundScript = &NoSound();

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
    int fireworksEffect = 0;  // 1 or 2 while one plays, 0 for none

    // Decorations chosen in the main menu, on once the game window has settled.
    bool snowShown = false;
    bool confettiShown = false;

    // Small windows.
    bool badQuestWindowShown = false;
    std::string commentField;
    bool insurancePopupShown = false;
    bool tutorialShown = false;
    bool dailyChallengeNoticeShown = false;

    void WriteState(nlohmann::json& out) const override;
    void Update() override;

    // Fetches every element by name from the "game" tree (a binder rooted at it, since the
    // menu's screen shares some names); a missing one is an error of the binder. Call once,
    // after the layout is loaded.
    void Bind(host::Binder& binder);
    // The same for the "game_windows" tree: the statistics window and the level-up alert.
    void BindWindows(host::Binder& binder);
    // The operations the layouts' buttons name ("GameUI.GoMenu" ...), for taps and `press`.
    void RegisterActions(host::Engine& engine);
    // Draws the statistics window and the level-up alert for the statistics' view hooks,
    // and registers the windows' buttons ("GameStats.ShowStatsWindow" ...).
    void ConnectStats(GameStats& stats, host::Engine& engine);
    // Writes the bound elements from the recorded state.
    void Refresh();

    void ShowGame(bool multiplayer);
    void CanShowAnim();
    void ShowTimer(bool multiplayer);
    void ShowQuestion(const std::string& question, const std::string& answer1,
                      const std::string& answer2, const std::string& answer3,
                      const std::string& answer4) override;
    void SetQuestionNo(int questNo) override;
    void ShowRightAnswersPercent(const std::string& rightPercent) override;
    void ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation) override;
    void HighlightAnswer(int answerNo, int secondAnswer) override;
    void ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance) override;
    void ShowSafeIcon(int curQuestNo) override;
    void ShowMenuMoneyButtons(bool show) override;
    void SetTimer(int seconds, int allSeconds) override;
    void SetUnlimitedTimer() override;
    void SetTimerStay() override;

    void ActivateHintsButton(const std::array<bool, 4>& reopened,
                             const std::array<bool, 4>& videoIcon) override;
    void HideLifelinesOnAnswers() override;
    void UseFiftyFifty(const std::vector<int>& removedAnswers) override;
    void UseZal(const std::array<int, 4>& shares) override;
    void UseCall(int correctAnswer, const std::string& question) override;
    void UseSecondChance() override;
    void UseReplaceQuestion() override;
    void UseFreezeTimer() override;
    void UseEye() override;
    void ShowAvatarOnAnswerButton(int answerNo, int avatarId) override;
    void SetChanceButtonSprite(const std::string& gameMode, bool multiplayer) override;
    void BindChanceButton(std::vector<std::string> actions, std::function<void()> onClick) override;
    void AllowQuestAnimation() override;
    std::string BadQuestionComment() const override;
    void ShowLifeLines(bool show);
    void ShowSecondChanceMark(bool show) override;
    void HideZal();
    void HideCall();
    // Runs the chance button's bound action, as a tap on it would.
    void PressChanceButton();
    // What the screen shows, for tests: the rules keep their own record in GameLogic.
    bool IsAnswerInteractable(int answerNo) const;
    bool IsSlotUsable(Slot slot) const;

    void ShowProgress(bool animated, bool questionAnswered, bool multiplayer) override;
    void ShowMoneyProgress();
    void SetDividers(int curQuestNo, bool animated);
    void HideProgress();
    void ContinueGame();
    void ShowMoneyAlert(int32_t moneyTake) override;
    void HideMoneyAlert() override;

    void ShowEndGameButton(bool showContinue) override;
    void ShowEndButtons();
    void HideEndGameButtons() override;
    void HideEndGameButton();
    // Closes the continue-by-video offer while its video plays.
    void HideContinueOffer() override;
    void HideAllWindows() override;
    void ShowWin(bool loose, int32_t wonMoney, bool fireworks, bool multiplayer) override;
    void HideWin() override;

    void ShowBadQuestionAlert(bool show) override;
    void ActivateLikeButtons() override;
    void HideLikeButtons(int like) override;
    void ShowDailyChallengeNotice(bool show);
    void ShowInsurancePopup(bool show) override;
    void InsuranceClosed();
    void ShowTutorial(bool show);
    void GoMenu();

    LifelineView& SlotView(Slot slot) { return lifelines[static_cast<size_t>(slot)]; }

 private:
    host::Routine ContinueCountdown();
    void MarkSlotUsed(Slot slot);
    void DrawLadder(int curQuestNo);
    void DrawAnswer(size_t i);
    void LoadLangValues();
    bool Multiplayer() const;

    // The poll's bars climb one percent a frame; -1 when no poll runs.
    int zalCounter_ = -1;
    bool zalDone_ = false;
    // The layout's state styles, and the states last drawn with them: a style is applied
    // when the state changes, not on every refresh.
    GameStyles styles_;
    std::array<std::optional<AnswerPicture>, 4> drawnPicture_;
    std::array<std::optional<bool>, 4> drawnPercentYellow_;
    std::optional<int> drawnLikeChoice_;
    std::optional<bool> drawnResultLoose_;
};
