/*
 * Turns what the rules report into view state and draws that state on the bound elements. A
 * presenter call changes plain fields such as answers, lifelines and timerText, then calls
 * Refresh, which pushes the fields to the elements; Update repeats this, so a late change still
 * reaches the screen. Presses come back through the actions of RegisterActions and go on to
 * logicScript. Windows such as the poll, the ladder and the result are parts with their own
 * drawing, steered from here. Bind must run before anything can be seen, and WriteState reports
 * the fields, not the elements.
 */
#include "game/GameUI.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "audio/SoundControl.h"
#include "engagement/AdsSingleton.h"
#include "game/GameLogic.h"
#include "game/ViewWrites.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/random.h"
#include "host/share.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "progression/AvatarHolder.h"
#include "progression/ProducerSingleton.h"

namespace {

constexpr std::string_view kTag = "GameUI";
// How long a big win's card has the screen before a level-up alert of the same game end.
constexpr float kBigWinAloneSeconds = 3.5f;
// A lifeline that waits for a video to load.
constexpr float kWaitingAlpha = 0.4f;

using view_writes::Localised;
using view_writes::SetEffect;
using view_writes::SetShown;
using view_writes::SetText;
using view_writes::SetUsable;
using view_writes::Trigger;
using view_writes::Window;

// The picture's name as WriteState reports it. The last return covers a value outside the enum,
// which then reads as the normal picture.
const char* PictureName(GameUI::AnswerPicture p) {
    switch (p) {
        case GameUI::AnswerPicture::Normal:
            return "normalButton";
        case GameUI::AnswerPicture::Pressed:
            return "pressedButton";
        case GameUI::AnswerPicture::Win:
            return "winButton";
        case GameUI::AnswerPicture::Loose:
            return "looseButton";
        case GameUI::AnswerPicture::Wrong:
            return "wrongButton";
    }
    return "normalButton";
}

// Answers are numbered 1 to 4 while the arrays start at 0. Callers check here before subtracting
// 1, because an answer number of 0 would otherwise become a huge size_t index.
bool ValidAnswer(int n) { return n >= 1 && n <= 4; }

// The style an answer button wears for its picture; its letter and its text wear the same
// name followed by "Letter" and "Text".
const char* PictureStyle(GameUI::AnswerPicture p) {
    // Normal leaves the switch and shares the last return with values outside the enum, so the
    // result always names a style.
    switch (p) {
        case GameUI::AnswerPicture::Pressed:
            return "gameAnswerPressed";
        case GameUI::AnswerPicture::Win:
            return "gameAnswerWin";
        case GameUI::AnswerPicture::Loose:
            return "gameAnswerLoose";
        case GameUI::AnswerPicture::Wrong:
            return "gameAnswerWrong";
        case GameUI::AnswerPicture::Normal:
            break;
    }
    return "gameAnswerNormal";
}

// Labels that carry a dictionary text, by element name and key.
constexpr std::pair<const char*, const char*> kLocalisedLabels[] = {
    {"continueButtonText", "continueLabel"},
    {"continueButton2Text", "continueLabel"},
    {"continueAdText", "continueLabel"},
    {"takeMoneyButtonText", "takeMoneyLabel"},
    {"takeMoneyButton2Text", "takeMoneyLabel"},
    {"endGameText", "endGame"},
    {"badQuestTitle", "badQuest"},
    {"badQuestHint", "whatsWrong"},
    {"badQuestSendText", "send"},
    {"badQuestCloseText", "closeLabel"},
    {"insuranceYesText", "yesLabel"},
    {"insuranceNoText", "noLabel"},
    {"takeMoneyYesText", "yesLabel"},
    {"takeMoneyNoText", "noLabel"},
    {"tutorialTitle", "howToPlayTitle"},
    {"tutorialCloseText", "closeLabel"},
    {"timeUpText", "timeUp"},
    {"dailyTitle", "dailyChallenge"},
    {"replayText", "newGame"},
    {"ladderTitle", "money"},
    {"mpLadderTitle", "money"},
    {"continueFbText", "shareFbLabel"},
    {"statsTitle", "statsTitle"},
    {"levelUpTitle", "levelUp"},
    {"levelAlertCloseText", "closeLabel"},
};

// Walks the tree depth first, the given element included, and appends each label it meets. The
// list holds plain pointers, so it is valid only as long as the tree it was collected from.
void CollectLabels(host::Element& e, std::vector<host::Label*>& out) {
    if (auto* label = dynamic_cast<host::Label*>(&e)) out.push_back(label);
    for (const auto& child : e.Children()) CollectLabels(*child, out);
}

}  // namespace

// Reads the rules' own flag at each call, so it turns false as soon as GoMenu clears it.
bool GameUI::Multiplayer() const { return logicScript.multiplayer; }

// Finds the screen's elements by name and keeps pointers to them, then fills in texts and draws
// the present view state. Calling it again for a rebuilt screen replaces the old pointers, and the
// new elements take on the state the game already has.
void GameUI::Bind(host::Binder& b) {
    Elements& el = elements;
    el.root = b.Bind<host::Element>("Game");
    el.screenAnimator = b.BindAnimator("Game");
    el.gameAnimator = b.BindAnimator("questBlock");
    el.scoreText = b.Bind<host::Label>("scoreText");
    el.scorePill = b.Bind<host::Element>("scorePill");
    el.questionNoText = b.Bind<host::Label>("questionNoText");
    el.questionText = b.Bind<host::Label>("questionText");
    el.safeIconObj = b.Bind<host::Element>("safeIconObj");
    el.rightAnswersPercent = {b.Bind<host::Label>("rightAnswersPercent"),
                              b.Bind<host::Label>("rightAnswersPercent2"),
                              b.Bind<host::Label>("rightAnswersPercent3")};
    // The letter builds the element names: index 1 gives "answerB", and from it "answerBButton",
    // "answerBText" and so on. Answer number 2 of the rules is this same index 1.
    static constexpr const char* kLetters[] = {"A", "B", "C", "D"};
    for (size_t i = 0; i < 4; ++i) {
        const std::string n = std::string("answer") + kLetters[i];
        AnswerElements& a = el.answers[i];
        a.button = b.Bind<host::Button>(n + "Button");
        a.text = b.Bind<host::Label>(n + "Text");
        a.animator = b.BindAnimator(n + "Button");
        a.percentObj = b.Bind<host::Element>(n + "PercentObj");
        a.percentImage = b.Bind<host::Image>(n + "PercentImage");
        a.percentText = b.Bind<host::Label>(n + "PercentText");
        a.brainoiObj = b.Bind<host::Element>(n + "BrainoiObj");
        a.avatarObj = b.Bind<host::Element>(n + "AvatarObj");
        a.avatarImage = b.Bind<host::Image>(n + "AvatarImage");
        a.mark = b.Bind<host::Element>(n + "Mark");
        a.tick = b.Bind<host::Element>(n + "Tick");
        a.cross = b.Bind<host::Element>(n + "Cross");
        a.lock = b.Bind<host::Element>(n + "Lock");
    }
    // The order is that of Slot and of the lifelines array: fifty, zal, call, chance. Refresh
    // takes index 3 as the chance button and WriteState names the slots in the same order, so the
    // lists must change together.
    static constexpr std::pair<const char*, const char*> kSlots[] = {
        {"fiftyButton", "Fifty"},
        {"zalButton", "Zal"},
        {"callButton", "Call"},
        {"secondChanceButton", "Chance"}};
    for (size_t i = 0; i < 4; ++i) {
        el.lifelines[i].button = b.Bind<host::Button>(kSlots[i].first);
        el.lifelines[i].noSign = b.Bind<host::Element>(std::string("noSign") + kSlots[i].second);
        el.lifelines[i].videoIcon =
            b.Bind<host::Element>(std::string("videoIcon") + kSlots[i].second);
    }
    el.lifelinesRow = b.Bind<host::Element>("lifelinesRow");
    el.chanceButtonImage = b.Bind<host::Element>("chanceButtonImage");
    // The returned pointers are not kept: Refresh walks the children of chanceButtonImage and
    // picks the one to show by its name.
    for (const char* sprite :
         {"secondChanceSprite", "replaceQuestionSprite", "freezeTimerSprite", "eyeSprite"})
        b.Bind<host::Element>(std::string("chanceButtonImage/") + sprite);
    el.secondChanceImage = b.Bind<host::Element>("secondChanceImage");
    poll.Bind(b);
    call.Bind(b);
    el.gameIconObj = b.Bind<host::Element>("gameIconObj");
    el.mpInGameUI = b.Bind<host::Element>("mpInGameUI");
    // The order matters to the two lines below, which take the tutorial button as index 2 and the
    // share button as index 3. Refresh makes the four usable as a group but shows or hides these
    // two on their own.
    el.topButtons = {b.Bind<host::Button>("menuButton"), b.Bind<host::Button>("moneyButton"),
                     b.Bind<host::Button>("tutorialButton"), b.Bind<host::Button>("shareButton")};
    el.faqButtonObj = el.topButtons[2];
    el.shareButtonObj = el.topButtons[3];
    el.timerObj = b.Bind<host::Element>("timerObj");
    el.timerAnimator = b.BindAnimator("timerObj");
    el.timerImage = b.Bind<host::Image>("timerImage");
    el.timerText = b.Bind<host::Label>("timerText");
    el.multiplayerTimerObj = b.Bind<host::Element>("multiplayerTimerObj");
    el.multiplayerTimerImage = b.Bind<host::Image>("multiplayerTimerImage");
    el.multiplayerTimerText = b.Bind<host::Label>("multiplayerTimerText");
    el.timeUpBanner = b.Bind<host::Element>("timeUpBanner");
    endButtons.Bind(b);
    takeMoney.Bind(b);
    ladder.Bind(b);
    result.Bind(b);
    badQuestion.Bind(b);
    el.insurancePopup = b.BindAnimator("insurancePopup");
    el.insuranceText = b.Bind<host::Label>("insuranceText");
    tutorial.Bind(b);
    reader.Bind(b);
    el.dailyChallengeNotice = b.BindAnimator("dailyChallengeNotice");
    el.dailyRulesText = b.Bind<host::Label>("dailyRulesText");
    el.dailyCloseText = b.Bind<host::Label>("dailyCloseText");
    el.confettiAnimation = b.Bind<host::ParticleEffect>("confettiAnimation");
    el.snowAnimation = b.Bind<host::ParticleEffect>("snowAnimation");

    // Labels from an earlier screen must go before the new tree is collected, or LoadLangValues
    // would write through old pointers. This also drops what BindWindows added, so BindWindows has
    // to follow Bind.
    el.labels.clear();
    if (el.root) CollectLabels(*el.root, el.labels);
    drawnPicture_ = {};
    drawnPercentYellow_ = {};
    // An empty optional differs from every tension state, so the Refresh below styles the new
    // timer elements even if the tension itself has not changed.
    drawnTension_.reset();
    LoadLangValues();
    Refresh();
}

// Hand the blocks over before Bind. The drawing code notes a picture or tension as drawn even when
// its style is unknown, so blocks that come later show only at the next change.
void GameUI::UseStyles(GameStyles::Blocks blocks) { styles_.Use(std::move(blocks)); }

// Adds the labels of the windows' separate tree to those Bind collected, then translates again,
// since the first pass could not reach them.
void GameUI::BindWindows(host::Binder& b) {
    stats.Bind(b);
    if (auto* windows = b.Bind<host::Element>("GameWindows"))
        CollectLabels(*windows, elements.labels);
    LoadLangValues();
}

// Gives the layout's buttons their handlers by name. The stored lambdas hold `this`, so this
// object must stay alive while the engine can still run them.
void GameUI::RegisterActions(host::Engine& engine) {
    // Clears the actions of an earlier registration first, so none is left that points to a former
    // screen object.
    engine.UnregisterActionsWithPrefix("GameUI.");
    using Args = std::vector<std::string>;
    // A missing argument means true, and only the exact text "false" means false; "0" counts as
    // true.
    auto flag = [](const Args& a) { return a.empty() || a[0] != "false"; };
    auto plain = [&](const char* name, void (GameUI::*op)()) {
        engine.RegisterAction(std::string("GameUI.") + name,
                              [this, op](const Args&) { (this->*op)(); });
    };
    auto withFlag = [&](const char* name, void (GameUI::*op)(bool)) {
        // `op` and `flag` are captured by value because both are gone once RegisterActions
        // returns, long before a press runs the action.
        engine.RegisterAction(std::string("GameUI.") + name,
                              [this, op, flag](const Args& a) { (this->*op)(flag(a)); });
    };
    plain("GoMenu", &GameUI::GoMenu);
    plain("ShowMoneyProgress", &GameUI::ShowMoneyProgress);
    plain("ContinueGame", &GameUI::ContinueGame);
    plain("HideMoneyAlert", &GameUI::HideMoneyAlert);
    plain("HideEndGameButton", &GameUI::HideEndGameButton);
    plain("InsuranceClosed", &GameUI::InsuranceClosed);
    plain("HideZal", &GameUI::HideZal);
    plain("HideCall", &GameUI::HideCall);
    plain("HideWin", &GameUI::HideWin);
    // Only the sign counts: "-1" and "-3" both turn one page back, while "2" or no argument turns
    // one page forward.
    engine.RegisterAction("GameUI.TurnTutorialPage", [this](const Args& a) {
        TurnTutorialPage(!a.empty() && a[0].rfind('-', 0) == 0 ? -1 : 1);
    });
    withFlag("ShowTutorial", &GameUI::ShowTutorial);
    withFlag("ShowBadQuestionAlert", &GameUI::ShowBadQuestionAlert);
    withFlag("ShowDailyChallengeNotice", &GameUI::ShowDailyChallengeNotice);
    withFlag("ShowGame", &GameUI::ShowGame);
}

void GameUI::ConnectStats(GameStats& gameStats, host::Engine& engine) {
    stats.Connect(gameStats, engine);
}

// Writes the dictionary's texts into the labels and picks the font family for the language. It can
// run again at any time, as ShowGame does, so a language changed between games is picked up.
void GameUI::LoadLangValues() {
    if (!Localisation::_instance) return;
    const Localisation& loc = *Localisation::_instance;
    for (const auto& [name, key] : kLocalisedLabels) {
        host::Label* label = nullptr;
        // The loop does not stop at a match, so if two labels share a name the last one collected
        // gets the text.
        for (host::Label* l : elements.labels)
            if (l->Name() == name) label = l;
        if (!label) continue;
        std::string text = loc.GetLocalisedValue(key);
        // A key without a translation leaves the label with the text it already has, rather than
        // blanking it.
        if (!text.empty()) label->SetText(text);
    }
    // Greek and Russian need Lato; the other editions keep the layout's faces.
    const host::Font face = loc.GetLabelFont();
    const bool lato = face == host::Font::LatoBold || face == host::Font::LatoRegular;
    badQuestion.LoadLangValues(loc, lato);
    tutorial.LoadRules(loc);
    reader.LoadLangValues();
    // The swap runs both ways, bold for semi-bold and regular for medium, so going from Russian
    // back to a language without Lato restores the Montserrat faces on the same labels.
    for (host::Label* l : elements.labels) {
        if (lato && l->font == host::Font::MontserratSemiBold) l->font = host::Font::LatoBold;
        if (lato && l->font == host::Font::MontserratMedium) l->font = host::Font::LatoRegular;
        if (!lato && l->font == host::Font::LatoBold) l->font = host::Font::MontserratSemiBold;
        if (!lato && l->font == host::Font::LatoRegular) l->font = host::Font::MontserratMedium;
    }
    host::MarkDrawDirty();
}

// Draws one answer from its view state. It runs on every Refresh, so styles and animations are
// applied only when they differ from what is already there.
void GameUI::DrawAnswer(size_t i) {
    const AnswerView& a = answers[i];
    AnswerElements& el = elements.answers[i];
    SetText(el.text, a.text);
    if (el.button) {
        host::Button& b = *el.button;
        // A disabled button in its normal picture (a removed answer, or the others while one
        // is judged) is dimmed a little; every other picture is worn at full strength.
        if (drawnPicture_[i] != a.picture) {
            // Remembered per answer so that the style blocks, which are JSON text, are not applied
            // again on each redraw.
            drawnPicture_[i] = a.picture;
            // For a right answer the button wears "gameAnswerWin", the label bound as its text
            // "gameAnswerWinText", and any other label directly inside the button
            // "gameAnswerWinLetter".
            const std::string style = PictureStyle(a.picture);
            styles_.Apply(&b, style);
            for (const auto& child : b.Children()) {
                auto* label = dynamic_cast<host::Label*>(child.get());
                if (label) styles_.Apply(label, style + (label == el.text ? "Text" : "Letter"));
            }
        }
        SetUsable(&b, a.interactable);
    }
    // The mark's sign repeats the picture's meaning: a tick for Win, a cross for Loose and Wrong,
    // a lock for Pressed. In the normal picture the whole mark is hidden.
    const bool right = a.picture == AnswerPicture::Win;
    const bool wrong = a.picture == AnswerPicture::Loose || a.picture == AnswerPicture::Wrong;
    const bool waiting = a.picture == AnswerPicture::Pressed;
    SetShown(el.mark, right || wrong || waiting);
    SetShown(el.tick, right);
    SetShown(el.cross, wrong);
    SetShown(el.lock, waiting);
    // Triggered only while the animator is in another state; without the check each redraw would
    // start the same animation again.
    if (el.animator && !a.animation.empty() && el.animator->CurrentState() != a.animation)
        el.animator->SetTrigger(a.animation);
    // The poll's badges appear once its bars have finished climbing.
    SetShown(el.percentObj, a.percentShown && poll.BadgesShown());
    SetText(el.percentText, a.percentText);
    // The badge and its text change colour together, and only when the yellow flag flips, as it
    // does when a poll's winner is marked or cleared.
    if (el.percentImage && drawnPercentYellow_[i] != a.percentYellow) {
        drawnPercentYellow_[i] = a.percentYellow;
        styles_.Apply(el.percentImage,
                      a.percentYellow ? "gamePercentBackYellow" : "gamePercentBackBlue");
        // Light text on the blue badge, dark on the yellow one: both read at 4.5:1.
        styles_.Apply(el.percentText,
                      a.percentYellow ? "gamePercentTextYellow" : "gamePercentTextBlue");
    }
    SetShown(el.brainoiObj, a.brainoiShown);
    // A negative id stands for no avatar. The sprite is looked up only for ids from 0 up.
    SetShown(el.avatarObj, a.avatarId >= 0);
    if (el.avatarImage && a.avatarId >= 0)
        el.avatarImage->SetSprite(AvatarHolder::GetAvatar(a.avatarId));
}

// Draws the whole view state, whichever part has changed, so callers set their fields first and
// then call it once. It reads state and starts nothing in the rules. The ladder and the tutorial
// are not drawn here: DrawLadder and tutorial.Draw do that.
void GameUI::Refresh() {
    Elements& el = elements;
    SetText(el.questionNoText, questionNoText);
    SetText(el.scoreText, scoreText);
    SetText(el.questionText, questionText);
    poll.Refresh();
    for (host::Label* l : el.rightAnswersPercent) SetText(l, rightAnswersPercent);
    SetShown(el.safeIconObj, safeIconShown);
    for (size_t i = 0; i < answers.size(); ++i) DrawAnswer(i);

    // This must come before the share and tutorial buttons are shown or hidden below, which
    // settles their visibility for the mode.
    for (host::Button* b : el.topButtons) SetUsable(b, topButtonsUsable);
    SetShown(el.mpInGameUI, multiplayerPanelShown);
    SetShown(el.multiplayerTimerObj, multiplayerPanelShown);
    // A duel's seconds run in the ring between the two players' panels.
    SetShown(el.timerObj, timerShown && !multiplayerPanelShown);
    SetShown(el.gameIconObj, gameIconShown);
    // A question is shared where the device can share; in a duel the players' panels
    // take the top of the screen.
    SetShown(el.shareButtonObj, GetHost().share->IsAvailable() && !multiplayerPanelShown);
    SetShown(el.faqButtonObj, !multiplayerPanelShown);
    SetShown(el.scorePill, !multiplayerPanelShown);
    // Both timers get the same seconds and fill, and visibility alone decides which one the player
    // sees.
    for (host::Label* text : {el.timerText, el.multiplayerTimerText}) SetText(text, timerText);
    for (host::Image* ring : {el.timerImage, el.multiplayerTimerImage})
        if (ring) ring->SetFillAmount(timerFill);
    // Restyles the two rings and their texts only when the tension changes; the text's style is
    // the ring's name followed by "Text".
    if (drawnTension_ != tension.Current()) {
        drawnTension_ = tension.Current();
        const std::string ring(TimerTension::RingStyle(tension.Current()));
        styles_.Apply(el.timerImage, ring);
        styles_.Apply(el.timerText, ring + "Text");
        styles_.Apply(el.multiplayerTimerImage, ring);
        styles_.Apply(el.multiplayerTimerText, ring + "Text");
    }
    // "Time's up!" takes the place of the question's answer rate.
    const bool timeUp = tension.Current() == TimerTension::State::TimeUp;
    SetShown(el.timeUpBanner, timeUp);
    // Only the first of the three rate labels gives way to the banner; the other two keep their
    // text and visibility.
    SetShown(el.rightAnswersPercent[0], !timeUp);
    SetText(el.insuranceText, insuranceText);

    // The end bar takes the lifelines' place after a miss: they are not left tappable beneath.
    SetShown(el.lifelinesRow, lifeLinesShown && !endButtons.endButtonsShown);
    // A slot whose next use is a video waits, dimmed, while no video is loaded: its press
    // would show nothing.
    const bool videoReady = AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd();
    // Waiting for a video is worked out at each draw and not stored. A slot that is interactable
    // with a video icon is drawn unusable at alpha 0.4, and opens by itself on the first Refresh
    // after a video has loaded. A used slot keeps alpha 1 and shows its mark.
    for (size_t i = 0; i < lifelines.size(); ++i) {
        const bool waitsForVideo = lifelines[i].videoIcon && !videoReady;
        SetUsable(el.lifelines[i].button, lifelines[i].interactable && !waitsForVideo);
        if (host::Button* b = el.lifelines[i].button) {
            const float alpha = lifelines[i].interactable && waitsForVideo ? kWaitingAlpha : 1.0f;
            // Alpha is written straight to the button, so the redraw has to be asked for by hand,
            // and only when the value really changes.
            if (b->alpha != alpha) {
                b->alpha = alpha;
                host::MarkDrawDirty();
            }
        }
        SetShown(el.lifelines[i].noSign, lifelines[i].usedMark);
        SetShown(el.lifelines[i].videoIcon, lifelines[i].videoIcon);
    }
    // Shows the one child whose name matches and hides its siblings. While no sprite has been
    // chosen the layout's own picture stays.
    if (el.chanceButtonImage && !chanceButtonSprite.empty())
        for (const auto& child : el.chanceButtonImage->Children())
            SetShown(child.get(), child->Name() == chanceButtonSprite);
    // Listeners are rebuilt only when the list of names changes, not on each draw.
    if (host::Button* chance = el.lifelines[3].button;
        chance && chance->onClick.Names() != chanceButtonActions) {
        chance->onClick.RemoveAllListeners();
        for (const std::string& name : chanceButtonActions)
            chance->onClick.AddListener(name, [this] {
                // The callback is read at the moment of the press, so BindChanceButton can replace
                // it under the same names without touching the listeners.
                if (chanceButtonOnClick) chanceButtonOnClick();
            });
    }
    SetShown(el.secondChanceImage, secondChanceMarkShown);
    call.Refresh();
    takeMoney.Refresh();

    endButtons.Refresh(styles_);
    result.Refresh(styles_);
    badQuestion.Refresh();
    SetEffect(el.snowAnimation, snowShown);
    SetEffect(el.confettiAnimation, confettiShown);
}

// The bars climb before the draw, so the poll and the answer badges that wait for it are drawn
// from the same step.
void GameUI::Update() {
    poll.Climb();
    Refresh();
}

void GameUI::OnDestroy() { reader.Disconnect(); }

// Sets the screen up for a new game: notices and lifelines by mode, clean answers, the right
// timer, then the opening animation. The fields are settled first, so the windows and triggers at
// the end act on the new game's state and not on the last one's.
void GameUI::ShowGame(bool multiplayer) {
    endButtons.likeButtonsShown = false;
    // A duel is never treated as the daily challenge, even if gameMode still holds "daily" from an
    // earlier choice.
    const bool daily = logicScript.gameMode == "daily" && !multiplayer;
    if (!daily) {
        dailyChallengeNoticeShown = false;
        // The duel's clock runs from its first question: a tutorial over it would cost the
        // player the question. It waits for the first single-player game.
        if (multiplayer)
            tutorial.shown = false;
        else
            tutorial.ChooseForGame(*GetHost().prefs);
        ShowLifeLines(true);
    } else {
        // The daily challenge has its own notice, so the tutorial stays shut and the lifeline row
        // is hidden.
        tutorial.shown = false;
        ShowDailyChallengeNotice(true);
        ShowLifeLines(false);
    }
    HideLifelinesOnAnswers();
    ShowMenuMoneyButtons(true);
    ShowTimer(multiplayer);
    gameWindowShown = true;
    // Holds back the question animation while the window itself is opening. CanShowAnim lifts this
    // after three seconds, or AllowQuestAnimation does so earlier.
    canShowQuestAnimation = false;
    gameWindowTrigger = "Show";
    // The texts come before tutorial.Draw, because this call also loads the tutorial's rules in
    // the current language.
    LoadLangValues();
    tutorial.Draw();
    Window(elements.dailyChallengeNotice, dailyChallengeNoticeShown);
    Trigger(elements.screenAnimator, "Show");
    Trigger(elements.gameAnimator, "Show");
    Invoke("CanShowAnim", 3.0f, [this] { CanShowAnim(); });
    Refresh();
}

// Runs once the opening is over. It lets question animations play and starts the falling effect
// the player has chosen; "none", or any value other than "snow" and "confetti", shows neither.
void GameUI::CanShowAnim() {
    canShowQuestAnimation = true;
    const std::string animation = GetHost().prefs->GetString("animation", "none");
    snowShown = animation == "snow";
    confettiShown = animation == "confetti";
    Refresh();
}

// Chooses what fills the timer's place. A duel always has a clock, drawn in its own ring because
// the multiplayer panel is shown; in single play "daily" and "time" show the timer, and other
// modes show the game icon instead.
void GameUI::ShowTimer(bool multiplayer) {
    multiplayerPanelShown = multiplayer;
    if (multiplayer) {
        timerShown = true;
        gameIconShown = false;
        Refresh();
        return;
    }
    const std::string& mode = logicScript.gameMode;
    timerShown = mode == "daily" || mode == "time";
    gameIconShown = !timerShown;
    Refresh();
}

// Takes in a new question and plays its entrance. Pictures and usability are left alone here:
// ActivateButtons resets those, and HideLifelinesOnAnswers removes the badges of the previous
// question.
void GameUI::ShowQuestion(const std::string& question, const std::string& answer1,
                          const std::string& answer2, const std::string& answer3,
                          const std::string& answer4) {
    questionText = question;
    poll.questionText = question;
    // Clears the tension of the previous question before Refresh reads it for the ring and the
    // "time's up" banner.
    tension.Reset();
    answers[0].text = answer1;
    answers[1].text = answer2;
    answers[2].text = answer3;
    answers[3].text = answer4;
    // A duel animates whatever the preference says; in single play only a stored value of 1, which
    // is also the default, does.
    const bool animated =
        logicScript.multiplayer || GetHost().prefs->GetInt("progressAnimation", 1) == 1;
    if (!animated)
        gameWindowTrigger = "StayQuestion";
    else if (canShowQuestAnimation)
        gameWindowTrigger = "ShowQuest";
    // There are three cases. Without animation the question stands at once, with animation allowed
    // it plays "ShowQuest", and during the first seconds of a game no trigger is sent, so the
    // window's own "Show" is not cut short.
    if (!animated || canShowQuestAnimation) Trigger(elements.gameAnimator, gameWindowTrigger);
    // The ring above a new question beats twice, then the screen is still while the
    // player thinks.
    if (elements.gameIconObj) Trigger(elements.gameIconObj->GetAnimator(), "Beat");
    // The reader gets its own copy of the answers, from which UseFiftyFifty later clears the
    // removed ones.
    reader.QuestionShown(question, {answer1, answer2, answer3, answer4});
    Refresh();
}

// Question 7 reads "7 / 12" on a twelve-rung ladder and "7 / 15" otherwise, with the prize for
// that question beside it.
void GameUI::SetQuestionNo(int questNo) {
    const bool twelve = logicScript.TwelveRungs();
    questionNoText = std::to_string(questNo) + (twelve ? " / 12" : " / 15");
    scoreText = MoneyFormatter::GetMoneyString(logicScript.GetMoneyForQuestion(questNo));
    Refresh();
}

// A value of "64" becomes "64% " and the translated phrase. The finished text is stored, so a
// change of language shows only with the next call.
void GameUI::ShowRightAnswersPercent(const std::string& rightPercent) {
    rightAnswersPercent = rightPercent + "% " + Localised("rightAnswered");
    Refresh();
}

// Puts the answers back to the normal picture and makes them usable or not. The excepted answer
// keeps both its picture and its usability, and a number outside 1 to 4 excepts none. The "Stay"
// animation goes to all four, the excepted one included.
void GameUI::ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation) {
    for (int i = 0; i < 4; ++i) {
        AnswerView& answer = answers[static_cast<size_t>(i)];
        if (i + 1 != exceptBtnNo) {
            answer.picture = AnswerPicture::Normal;
            answer.interactable = activate;
        }
        if (activateStayAnimation) answer.animation = "Stay";
    }
    Refresh();
}

// Shows the chosen answer as locked in. With answerNo 3 and secondAnswer 1, answers 2, 3 and 4 are
// disabled and set to normal, answer 1 keeps the look it had, and then 3 turns to Pressed. The
// order matters: ActivateButtons would wipe the pressed picture if it came last.
void GameUI::HighlightAnswer(int answerNo, int secondAnswer) {
    reader.Answered();
    ActivateButtons(false, secondAnswer, false);
    if (ValidAnswer(answerNo))
        answers[static_cast<size_t>(answerNo - 1)].picture = AnswerPicture::Pressed;
    Refresh();
}

// With choosenAnswer 2 and rightAnswer 4, answer 4 turns to Win and 2 to Loose, or to Wrong while
// the second chance applies. If both are 2 only Win is set. A rightAnswer outside 1 to 4 marks the
// miss without revealing the solution.
void GameUI::ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance) {
    reader.Answered();
    if (ValidAnswer(rightAnswer))
        answers[static_cast<size_t>(rightAnswer - 1)].picture = AnswerPicture::Win;
    if (ValidAnswer(choosenAnswer) && choosenAnswer != rightAnswer)
        answers[static_cast<size_t>(choosenAnswer - 1)].picture =
            secondChance ? AnswerPicture::Wrong : AnswerPicture::Loose;
    Refresh();
}

void GameUI::ShowSafeIcon(int curQuestNo) {
    const bool twelve = logicScript.TwelveRungs();
    // The safe questions are 2, 7 and 12 on the twelve-rung ladder and 5, 10 and 15 on the other,
    // the last rung included.
    safeIconShown = twelve ? (curQuestNo == 2 || curQuestNo == 7 || curQuestNo == 12)
                           : (curQuestNo == 5 || curQuestNo == 10 || curQuestNo == 15);
    Refresh();
}

void GameUI::ShowMenuMoneyButtons(bool show) {
    topButtonsUsable = show;
    Refresh();
}

void GameUI::SetTimer(int seconds, int allSeconds) {
    // tension.Update stands first so that the tension follows the clock even when no sound object
    // is set. The sound plays only on the ticks for which Update returns true.
    if (tension.Update(seconds) && soundScript) soundScript->PlayLastSeconds();
    timerText = std::to_string(seconds);
    // With 15 of 60 seconds left the ring is filled to 0.25. A total of zero gives an empty ring
    // instead of a division by zero.
    timerFill = allSeconds > 0 ? static_cast<float>(seconds) / static_cast<float>(allSeconds) : 0;
    Refresh();
}

// For a question without a time limit: an infinity sign, a full ring and no tension.
void GameUI::SetUnlimitedTimer() {
    tension.Reset();
    timerText = "\u221E";
    timerFill = 1.0f;
    Refresh();
}

// The animator is triggered directly, so no Refresh is needed; timerTrigger only keeps the last
// trigger for WriteState.
void GameUI::SetTimerStay() {
    timerTrigger = "Stay";
    Trigger(elements.timerAnimator, "Stay");
}

// Slots that are not reopened keep their state, and their entry in videoIcon is ignored. A
// reopened one becomes interactable, loses its used mark and takes the given video icon.
void GameUI::ActivateHintsButton(const std::array<bool, 4>& reopened,
                                 const std::array<bool, 4>& videoIcon) {
    for (size_t i = 0; i < lifelines.size(); ++i) {
        if (!reopened[i]) continue;
        lifelines[i] = {true, false, videoIcon[i]};
    }
    Refresh();
}

// Takes the poll badges, the call's mark and the avatars off the answers. It does not bring back
// answers removed by fifty-fifty; ActivateButtons does that.
void GameUI::HideLifelinesOnAnswers() {
    for (AnswerView& answer : answers) {
        answer.percentYellow = false;
        answer.percentShown = false;
        answer.brainoiShown = false;
        answer.avatarId = -1;
    }
    Refresh();
}

// Common to all lifelines: the slot is shut and marked, and its video offer dropped, until
// ActivateHintsButton opens it again.
void GameUI::MarkSlotUsed(Slot slot) {
    LifelineView& view = SlotView(slot);
    view.interactable = false;
    view.usedMark = true;
    view.videoIcon = false;
    Refresh();
}

void GameUI::UseFiftyFifty(const std::vector<int>& removedAnswers) {
    MarkSlotUsed(Slot::Fifty);
    // Tells the two sliding directions apart. For removed answers 2 and 4, answer 2 goes right and
    // 4 goes left; an invalid number is skipped without using up the first place.
    bool first = true;
    for (int answerNo : removedAnswers) {
        if (!ValidAnswer(answerNo)) continue;
        AnswerView& answer = answers[static_cast<size_t>(answerNo - 1)];
        answer.interactable = false;
        answer.animation = first ? "GoRight" : "GoLeft";
        // The reader must not read out an answer that is no longer on offer.
        reader.answers[static_cast<size_t>(answerNo - 1)].clear();
        first = false;
    }
    Refresh();
}

void GameUI::UseZal(const std::array<int, 4>& shares) {
    MarkSlotUsed(Slot::Zal);
    // The bars grow frame by frame on screen; the badges end with the same result.
    const int highest = *std::max_element(shares.begin(), shares.end());
    // Answers that tie for the highest share are all yellow: shares of 40, 40, 15 and 5 colour the
    // first two. The badges are switched on here, but DrawAnswer holds them back until
    // poll.BadgesShown() is true.
    for (size_t i = 0; i < answers.size(); ++i) {
        answers[i].percentShown = true;
        answers[i].percentText = std::to_string(shares[i]) + "%";
        answers[i].percentYellow = shares[i] == highest;
    }
    poll.Open(shares);
    Refresh();
}

void GameUI::UseCall(int correctAnswer, const std::string& question) {
    MarkSlotUsed(Slot::Call);
    call.Open(correctAnswer, question);
    // The mark on the answer follows half a second after the call window opens. The answer number
    // is captured by value because the parameter is gone by then. A number outside 1 to 4 opens
    // the window but marks nothing.
    Invoke("ShowBrainoi", 0.5f, [this, correctAnswer] {
        if (ValidAnswer(correctAnswer))
            answers[static_cast<size_t>(correctAnswer - 1)].brainoiShown = true;
        Refresh();
    });
    Refresh();
}

void GameUI::UseSecondChance() {
    MarkSlotUsed(Slot::Chance);
    secondChanceMarkShown = true;
    Refresh();
}

// The chance slot is shared by second chance, question replacement, timer freeze and the eye, so
// each of them marks the same slot. The replaced question's text is not set here; it comes through
// ShowQuestion.
void GameUI::UseReplaceQuestion() { MarkSlotUsed(Slot::Chance); }

// Only the timer's look changes here; the seconds shown remain whatever SetTimer last reported.
void GameUI::UseFreezeTimer() {
    MarkSlotUsed(Slot::Chance);
    timerTrigger = "Freeze";
    Trigger(elements.timerAnimator, "Freeze");
}

void GameUI::UseEye() { MarkSlotUsed(Slot::Chance); }

// The avatar stays on the answer until HideLifelinesOnAnswers sets the id back to -1.
void GameUI::ShowAvatarOnAnswerButton(int answerNo, int avatarId) {
    if (ValidAnswer(answerNo)) answers[static_cast<size_t>(answerNo - 1)].avatarId = avatarId;
    Refresh();
}

// Stores the names and the callback without a redraw. The callback counts from the next press,
// while new names reach the button at the next Refresh.
void GameUI::BindChanceButton(std::vector<std::string> actions, std::function<void()> onClick) {
    chanceButtonActions = std::move(actions);
    chanceButtonOnClick = std::move(onClick);
}

void GameUI::AllowQuestAnimation() { canShowQuestAnimation = true; }

std::string GameUI::BadQuestionComment() const { return badQuestion.commentField; }

// The duel is tested first, so it gets the eye whatever the mode is. A mode not listed here leaves
// the previous sprite in place.
void GameUI::SetChanceButtonSprite(const std::string& gameMode, bool multiplayer) {
    if (multiplayer)
        chanceButtonSprite = "eyeSprite";
    else if (gameMode == "classic" || gameMode == "daily")
        chanceButtonSprite = "secondChanceSprite";
    else if (gameMode == "original")
        chanceButtonSprite = "replaceQuestionSprite";
    else if (gameMode == "time")
        chanceButtonSprite = "freezeTimerSprite";
    Refresh();
}

void GameUI::ShowLifeLines(bool show) {
    lifeLinesShown = show;
    Refresh();
}

void GameUI::ShowSecondChanceMark(bool show) {
    secondChanceMarkShown = show;
    Refresh();
}

void GameUI::HideZal() { poll.Hide(); }

void GameUI::HideCall() { call.Hide(); }

// Runs the chance action without going through the button element, so it has to check for itself
// that the slot is open.
void GameUI::PressChanceButton() {
    if (!SlotView(Slot::Chance).interactable) return;
    if (chanceButtonOnClick) chanceButtonOnClick();
}

bool GameUI::IsAnswerInteractable(int answerNo) const {
    return ValidAnswer(answerNo) && answers[static_cast<size_t>(answerNo - 1)].interactable;
}

// Answers from the stored view state, so a slot that Refresh dims while its video loads still
// counts as usable here.
bool GameUI::IsSlotUsable(Slot slot) const {
    return lifelines[static_cast<size_t>(slot)].interactable;
}

// Opens the ladder between questions at the last rung passed, unlike ShowMoneyProgress, which
// marks the current question. The dividers are set before the window opens, so it never appears
// with an old marker.
void GameUI::ShowProgress(bool animated, bool questionAnswered, bool multiplayer) {
    SetDividers(logicScript.passedQuestion, animated);
    ladder.Open(multiplayer, !multiplayer, !multiplayer);
    if (questionAnswered) {
        gameWindowTrigger = "HideQuest";
        Trigger(elements.gameAnimator, "HideQuest");
    }
    // A duel moves on by itself after two seconds. In single play ContinueGame runs when its
    // registered action is called.
    if (multiplayer) Invoke("ContinueGame", 2.0f, [this] { ContinueGame(); });
}

void GameUI::ShowMoneyProgress() {
    SetDividers(logicScript.questionNo, false);
    // In a duel too the player may take the money, which ends the match with the safe money.
    ladder.Open(Multiplayer(), true, true);
}

void GameUI::SetDividers(int curQuestNo, bool animated) {
    // A step still waiting from an earlier opening would otherwise move the marker to a rung that
    // belongs to that opening.
    CancelInvoke("LadderStep");
    ladder.progressQuestNo = curQuestNo;
    DrawLadder(curQuestNo);
    // The marker climbs to the next rung once the window is open, lighting a haven it passes.
    if (animated && curQuestNo < 15 && !Multiplayer())
        Invoke("LadderStep", 0.5f, [this, curQuestNo] {
            // After question 4 the marker is first drawn at rung 4 and half a second later at rung
            // 5, and progressQuestNo moves with it.
            ladder.progressQuestNo = curQuestNo + 1;
            DrawLadder(curQuestNo + 1);
        });
}

// Gathers what the ladder needs from the rules, so that the window itself does not depend on
// GameLogic. mpLogic is read only in a duel and must be set by then.
void GameUI::DrawLadder(int curQuestNo) {
    const GameLogic& logic = logicScript;
    LadderWindow::Facts facts;
    facts.multiplayer = logic.multiplayer;
    facts.original = logic.gameMode == "original";
    // A duel sums what each right answer pays; its safe money is its own.
    facts.curMoney = logic.multiplayer ? logic.mpLogic->playerWonMoney : logic.curMoney;
    facts.savedMoney = logic.multiplayer ? logic.mpLogic->playerSafeMoney : logic.savedMoney;
    facts.prize = [&logic](int rung) { return logic.GetMoneyForQuestion(rung); };
    ladder.Draw(curQuestNo, facts);
}

void GameUI::HideProgress() { ladder.HideIfOpen(); }

// The top buttons are freed before the rules go on, so anything the rules then decide about them
// has the last word.
void GameUI::ContinueGame() {
    ShowMenuMoneyButtons(true);
    logicScript.ContinueGame(true);
}

// The menu, money, tutorial and share buttons are shut while the player decides about the money.
void GameUI::ShowMoneyAlert(int32_t moneyTake) {
    ShowMenuMoneyButtons(false);
    takeMoney.Show(moneyTake);
    Refresh();
}

// Closes the ladder together with the alert. The top buttons are not freed here; ContinueGame,
// HideEndGameButtons and HideWin do that.
void GameUI::HideMoneyAlert() {
    HideProgress();
    takeMoney.Hide();
}

// After a miss, offers to continue for a video or goes straight to the end buttons. The offer
// needs three things at once: the caller allows it, usedVideoAdHint is still false in this game,
// and a video is ready now.
void GameUI::ShowEndGameButton(bool showContinue) {
    ShowMenuMoneyButtons(false);
    const bool videoReady = AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd();
    const bool continued = logicScript.usedVideoAdHint;
    // A countdown left from an earlier call must stop first, or it could bring up the end buttons
    // in the middle of the new offer.
    endButtons.showButtonsRoutine.Stop();
    if (showContinue && !continued && videoReady) {
        endButtons.OfferContinue();
        // The two callbacks let the countdown redraw the bar and replace the offer with the end
        // buttons. The handle is kept so that the next call can stop it.
        endButtons.showButtonsRoutine = StartCoroutine(
            endButtons.ContinueCountdown([this] { Refresh(); }, [this] { ShowEndButtons(); }));
        Refresh();
        return;
    }
    ShowEndButtons();
}

// Reached directly or from the countdown. The Refresh also takes the lifeline row away once the
// end buttons are up.
void GameUI::ShowEndButtons() {
    endButtons.Show();
    Refresh();
}

void GameUI::HideEndGameButtons() {
    ShowMenuMoneyButtons(true);
    endButtons.Hide();
    Refresh();
}

// Differs by one letter from HideEndGameButtons, which only clears the bar: this one also ends the
// game. The bar goes first, so that what GameOver shows is not covered by it.
void GameUI::HideEndGameButton() {
    HideEndGameButtons();
    logicScript.GameOver();
}

void GameUI::HideContinueOffer() { endButtons.HideContinueOffer(); }

// Closes the call, the poll, the ladder and the money alert. The result, tutorial, bad-question
// and insurance windows have their own calls and are left as they are.
void GameUI::HideAllWindows() {
    call.Hidden();
    poll.Hidden();
    ladder.Hidden();
    takeMoney.Hide();
    // Without this a waiting step would redraw the ladder after it has been closed.
    CancelInvoke("LadderStep");
}

// Shows the result card and decides how big the win is. It compares amounts, not questions: on
// twelve rungs the prize of the last rung is TopPrize and that of rung 2 or 7 is SafeHaven. A lost
// game or a duel has no big win. soundScript has to be set before this call.
void GameUI::ShowWin(bool loose, int32_t wonMoney, bool fireworks, bool multiplayer) {
    reader.Left();
    // A big win is the top prize or a safe haven's amount: the rungs the ladder marks.
    ResultWindow::BigWin big = ResultWindow::BigWin::None;
    if (!loose && !multiplayer) {
        const bool twelve = logicScript.TwelveRungs();
        const int last = logicScript.LastRung();
        if (wonMoney == logicScript.GetMoneyForQuestion(last)) {
            big = ResultWindow::BigWin::TopPrize;
        } else {
            for (int haven : twelve ? std::array<int, 2>{2, 7} : std::array<int, 2>{5, 10})
                if (wonMoney == logicScript.GetMoneyForQuestion(haven))
                    big = ResultWindow::BigWin::SafeHaven;
        }
    }
    result.Show(loose, wonMoney, fireworks, !multiplayer && logicScript.gameMode != "daily",
                *GetHost().random, *soundScript, big);
    if (big != ResultWindow::BigWin::None) {
        // The level-up alert of the same game end waits until the card has had its moment.
        stats.HoldLevelAlert();
        // The alert is let go after 3.5 seconds, or sooner if HideWin closes the card first.
        Invoke("ReleaseLevelAlert", kBigWinAloneSeconds, [this] { stats.ReleaseLevelAlert(); });
    }
    Refresh();
}

void GameUI::HideWin() {
    // Cancels the delayed release and releases at once, so closing the card early neither keeps
    // the alert waiting nor leaves a timer running into the next game. GoMenu comes through here
    // as well, even when no card is open.
    CancelInvoke("ReleaseLevelAlert");
    stats.ReleaseLevelAlert();
    ShowMenuMoneyButtons(true);
    result.Hide();
    Refresh();
}

void GameUI::ShowBadQuestionAlert(bool show) {
    badQuestion.Show(show);
    Refresh();
}

void GameUI::ActivateLikeButtons() {
    endButtons.likeButtonsUsable = true;
    // -1 means that neither button has been chosen yet.
    endButtons.likeChoice = -1;
    Refresh();
}

// Records the choice and makes the buttons unusable, so it cannot be given twice. Whether they are
// on screen is a separate flag, likeButtonsShown, which is not changed here.
void GameUI::HideLikeButtons(int like) {
    endButtons.likeChoice = like;
    endButtons.likeButtonsUsable = false;
    Refresh();
}

void GameUI::ShowDailyChallengeNotice(bool show) {
    dailyChallengeNoticeShown = show;
    // These two texts are fetched at each call instead of through the label table, so the notice
    // opens in the current language.
    SetText(elements.dailyCloseText, Localised("closeLabel"));
    SetText(elements.dailyRulesText, Localised("dailyRules"));
    Window(elements.dailyChallengeNotice, show);
}

// The text is built only when the popup opens; on closing it stays as it was, so it does not
// change while the window is leaving.
void GameUI::ShowInsurancePopup(bool show) {
    insurancePopupShown = show;
    if (show) {
        // The question names the answer it would lock in, so a slip of the finger shows.
        const int chosen = logicScript.tempChoosenAnswer;
        insuranceText = Localised("insuranceQuest");
        // With answer 3 chosen, a second line such as "C: Paris" follows the question. The leading
        // std::string makes each + join text instead of moving a pointer. With no valid choice the
        // question stands alone.
        if (ValidAnswer(chosen))
            insuranceText += std::string("\n") + "ABCD"[chosen - 1] + ": " +
                             answers[static_cast<size_t>(chosen - 1)].text;
        Refresh();
    }
    Window(elements.insurancePopup, show);
}

void GameUI::InsuranceClosed() { logicScript.InsuranceClosed(); }

void GameUI::TurnTutorialPage(int pages) { tutorial.Turn(pages); }

// The clock starts only when tutorial.Show returns true; otherwise the call ends here and the
// rules' timer is not touched.
void GameUI::ShowTutorial(bool show) {
    if (!tutorial.Show(show)) return;
    host::Log::Info(kTag, "starting timer here");
    logicScript.StartTimer();
}

// Leaves the game for the menu. The reader, the sounds, the timer and a pending answer check are
// stopped first, so that none of them acts on a screen that is already closing.
void GameUI::GoMenu() {
    reader.Left();
    soundScript->StopGameSounds();
    logicScript.StopTimer();
    logicScript.StopCheckAnswer();
    // Besides closing the card, this lets a level-up alert that was still held go ahead.
    HideWin();
    HideEndGameButtons();
    gameWindowShown = false;
    gameWindowTrigger = "Hide";
    Trigger(elements.gameAnimator, "Hide");
    Trigger(elements.screenAnimator, "Hide");
    // Answers that slid out through fifty-fifty are called back to their place, so the next game
    // does not begin with gaps.
    for (AnswerView& answer : answers) answer.animation = "Stay";
    snowShown = false;
    confettiShown = false;
    menuUiScript->LoadLangValue();
    // The flag must not outlive the duel, since Multiplayer() and the ladder read it to tell the
    // two kinds of game apart.
    logicScript.multiplayer = false;
    Refresh();
    // The menu is free again: it may greet the player with an offer.
    if (ProducerSingleton::_instance) ProducerSingleton::_instance->StartCheck();
}

// Writes the view state as JSON, including the state of the window parts, which add their keys to
// the same object, so names must not repeat between them. It reads fields and no elements, so it
// works without a bound screen. `out` has to be an object or null, as other JSON types cannot be
// indexed by name.
void GameUI::WriteState(nlohmann::json& out) const {
    out["gameWindowShown"] = gameWindowShown;
    out["readAloud"] = {{"available", reader.available},
                        {"speaking", reader.speaking},
                        {"auto", reader.AutoRead()},
                        {"text", reader.readText}};
    out["canShowQuestAnimation"] = canShowQuestAnimation;
    out["firstTimeTutorial"] = tutorial.firstTimeTutorial;
    out["questionNoText"] = questionNoText;
    out["scoreText"] = scoreText;
    out["questionText"] = questionText;
    out["rightAnswersPercent"] = rightAnswersPercent;
    out["safeIconShown"] = safeIconShown;
    out["gameWindowTrigger"] = gameWindowTrigger;
    nlohmann::json list = nlohmann::json::array();
    for (const AnswerView& a : answers) {
        // A list made only of pairs that begin with a string becomes a JSON object, so each answer
        // is an object with named fields. Their order in the array is answers 1 to 4.
        list.push_back({{"text", a.text},
                        {"interactable", a.interactable},
                        {"picture", PictureName(a.picture)},
                        {"animation", a.animation},
                        {"percentShown", a.percentShown},
                        {"percentText", a.percentText},
                        {"percentYellow", a.percentYellow},
                        {"brainoiShown", a.brainoiShown},
                        {"avatarId", a.avatarId}});
    }
    out["answers"] = list;
    out["topButtonsUsable"] = topButtonsUsable;
    out["timerShown"] = timerShown;
    out["timerText"] = timerText;
    out["timerFill"] = timerFill;
    out["timerTrigger"] = timerTrigger;
    out["lifeLinesShown"] = lifeLinesShown;
    static constexpr const char* kSlots[] = {"fifty", "zal", "call", "chance"};
    for (size_t i = 0; i < lifelines.size(); ++i) {
        // This is the stored state, so a slot that is dimmed for want of a video is still reported
        // as interactable, with videoIcon true.
        out["lifelines"][kSlots[i]] = {{"interactable", lifelines[i].interactable},
                                       {"usedMark", lifelines[i].usedMark},
                                       {"videoIcon", lifelines[i].videoIcon}};
    }
    out["chanceButtonSprite"] = chanceButtonSprite;
    out["chanceButtonActions"] = chanceButtonActions;
    out["secondChanceMarkShown"] = secondChanceMarkShown;
    poll.WriteState(out);
    call.WriteState(out);
    ladder.WriteState(out);
    takeMoney.WriteState(out);
    endButtons.WriteState(out);
    result.WriteState(out);
    out["snowShown"] = snowShown;
    out["confettiShown"] = confettiShown;
    out["badQuestWindowShown"] = badQuestion.shown;
    out["insurancePopupShown"] = insurancePopupShown;
    out["insuranceText"] = insuranceText;
    out["timerTension"] = TimerTension::Name(tension.Current());
    out["tutorialPage"] = tutorial.page;
    out["tutorialPages"] = tutorial.Pages();
    out["tutorialRules"] = tutorial.rules;
    out["levelAlertHeld"] = stats.LevelAlertHeld();
    out["tutorialShown"] = tutorial.shown;
    out["dailyChallengeNoticeShown"] = dailyChallengeNoticeShown;
}
