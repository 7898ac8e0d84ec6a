#pragma once
// The game screen presenter. GameLogic drives it; a few operations are bound to screen
// controls and call back into GameLogic. Each operation first records what it was asked to
// show (the question, the answer buttons' pictures and usability, the timer, the lifeline
// slots, which windows are open and with what) in public fields that tests and the console
// read, then writes the bound screen elements from that record, so the two never disagree.
// Windows open and close through their animators' named triggers; each window is a presenter
// of its own (LadderWindow, PollWindow ...) that GameUI owns, binds and delegates to, keeping
// the operations the rules and the layout's buttons call. It holds no game rule:
// GameLogic decides (which answers fifty-fifty takes away, the poll's shares, which slots
// open again) and tells it what to show.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/BadQuestionWindow.h"
#include "game/CallWindow.h"
#include "game/EndButtons.h"
#include "game/GamePresenter.h"
#include "game/GameStyles.h"
#include "game/LadderWindow.h"
#include "game/MenuScreen.h"
#include "game/NoSound.h"
#include "game/PollWindow.h"
#include "game/QuestionReader.h"
#include "game/ResultWindow.h"
#include "game/StatsWindows.h"
#include "game/TakeMoneyWindow.h"
#include "game/TimerTension.h"
#include "game/TutorialWindow.h"
#include "host/component.h"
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
        // The state's mark beside the colour: a lock while it waits, a tick, a cross.
        host::Element* mark = nullptr;
        host::Element* tick = nullptr;
        host::Element* cross = nullptr;
        host::Element* lock = nullptr;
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
        host::Image* multiplayerTimerImage = nullptr;
        host::Label* multiplayerTimerText = nullptr;
        host::Element* timeUpBanner = nullptr;
        host::Animator* insurancePopup = nullptr;
        host::Label* insuranceText = nullptr;
        host::Animator* dailyChallengeNotice = nullptr;
        host::Label* dailyRulesText = nullptr;
        host::Label* dailyCloseText = nullptr;
        host::ParticleEffect* confettiAnimation = nullptr;
        host::ParticleEffect* snowAnimation = nullptr;
        // Every label of both layouts, for the edition's font.
        std::vector<host::Label*> labels;
        host::Element* root = nullptr;
    };
    Elements elements;
    // The windows, each with its own elements and record.
    LadderWindow ladder;  // with its rows, ladder.progressTableCells
    PollWindow poll;
    CallWindow call;
    TakeMoneyWindow takeMoney;
    EndButtons endButtons;
    ResultWindow result;
    BadQuestionWindow badQuestion;
    TutorialWindow tutorial;
    QuestionReader reader;
    StatsWindows stats;

    explicit GameUI(GameLogic& logic) : logicScript(logic) {}

    // Links, set with the scene. The rules are always there: the scene builder creates the
    // presenter with them.
    MenuScreen* menuUiScript = &MenuScreen::None();
    GameLogic& logicScript;
    SoundControl* soundScript = &NoSound();

    // State of the presenter itself.
    bool canShowQuestAnimation = false;
    bool gameWindowShown = false;

    // Question.
    std::string questionNoText;
    std::string scoreText;
    std::string questionText;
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
    // Amber, then red with a tick a second, then "time's up", as the clock runs down.
    TimerTension tension;

    // Lifelines.
    bool lifeLinesShown = true;
    std::array<LifelineView, 4> lifelines;
    std::string chanceButtonSprite;
    // The chance button's action list: names as the console shows them, and what a press runs.
    std::vector<std::string> chanceButtonActions;
    std::function<void()> chanceButtonOnClick;
    bool secondChanceMarkShown = false;

    // Decorations chosen in the main menu, on once the game window has settled.
    bool snowShown = false;
    bool confettiShown = false;

    // The answer-confirmation popup and the daily challenge's notice: shown or hidden, and
    // the notice's two texts, with nothing else to them.
    bool insurancePopupShown = false;
    // The confirmation's question and the answer it is about ("B: Paris").
    std::string insuranceText;
    bool dailyChallengeNoticeShown = false;

    void WriteState(nlohmann::json& out) const override;
    void Update() override;
    void OnDestroy() override;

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
    // The styles of the "game" layout's load, for the states that restyle elements. Call
    // before Bind, whose first drawing applies them.
    void UseStyles(GameStyles::Blocks blocks);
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
    void TurnTutorialPage(int pages);
    void GoMenu();

    LifelineView& SlotView(Slot slot) { return lifelines[static_cast<size_t>(slot)]; }

 private:
    void MarkSlotUsed(Slot slot);
    void DrawLadder(int curQuestNo);
    void DrawAnswer(size_t i);
    void LoadLangValues();
    bool Multiplayer() const;

    // The layout's state styles, and the states last drawn with them: a style is applied
    // when the state changes, not on every refresh.
    GameStyles styles_;
    std::array<std::optional<AnswerPicture>, 4> drawnPicture_;
    std::array<std::optional<bool>, 4> drawnPercentYellow_;
    std::optional<TimerTension::State> drawnTension_;
};
