#include "game/GameUI.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "audio/SoundControl.h"
#include "engagement/AdsSingleton.h"
#include "game/GameLogic.h"
#include "game/MoneyFormatter.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/random.h"
#include "localisation/Localisation.h"
#include "menu/MenuUI.h"
#include "online/MainAnalytics.h"

namespace {

constexpr std::string_view kTag = "GameUI";

std::string Localised(std::string_view key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

std::string ReplaceAmount(std::string text, int32_t amount) {
    const std::string money = MoneyFormatter::GetMoneyString(amount);
    if (auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, money);
    else
        text += (text.empty() ? "" : " ") + money;
    return text;
}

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

bool ValidAnswer(int n) { return n >= 1 && n <= 4; }

}  // namespace

void GameUI::ShowGame(bool multiplayer) {
    likeButtonsShown = false;
    const bool daily = logicScript && logicScript->gameMode == "daily" && !multiplayer;
    host::Prefs* prefs = GetHost().prefs;
    if (!daily) {
        dailyChallengeNoticeShown = false;
        if (prefs && prefs->HasKey("tutorialShown")) {
            tutorialShown = false;
        } else {
            if (prefs) prefs->SetInt("tutorialShown", 1);
            firstTimeTutorial = true;
            tutorialShown = true;
        }
        ShowLifeLines(true);
    } else {
        tutorialShown = false;
        ShowDailyChallengeNotice(true);
        ShowLifeLines(false);
    }
    HideLifelinesOnAnswers();
    ShowMenuMoneyButtons(true);
    ShowTimer(multiplayer);
    gameWindowShown = true;
    canShowQuestAnimation = false;
    gameWindowTrigger = "Show";
    Invoke("CanShowAnim", 3.0f, [this] { CanShowAnim(); });
}

void GameUI::CanShowAnim() { canShowQuestAnimation = true; }

void GameUI::ShowTimer(bool multiplayer) {
    multiplayerPanelShown = multiplayer;
    if (multiplayer) {
        timerShown = true;
        gameIconShown = false;
        return;
    }
    const std::string mode = logicScript ? logicScript->gameMode : std::string();
    timerShown = mode == "daily" || mode == "time";
    gameIconShown = !timerShown;
}

void GameUI::ShowQuestion(const std::string& question, const std::string& answer1,
                          const std::string& answer2, const std::string& answer3,
                          const std::string& answer4) {
    questionText = question;
    questionZalText = question;
    answers[0].text = answer1;
    answers[1].text = answer2;
    answers[2].text = answer3;
    answers[3].text = answer4;
    const bool multiplayer = logicScript && logicScript->multiplayer;
    const host::Prefs* prefs = GetHost().prefs;
    const bool animated = multiplayer || !prefs || prefs->GetInt("progressAnimation", 1) == 1;
    if (!animated)
        gameWindowTrigger = "StayQuestion";
    else if (canShowQuestAnimation)
        gameWindowTrigger = "ShowQuest";
}

void GameUI::SetQuestionNo(int questNo) {
    const bool twelve = logicScript && logicScript->TwelveRungs();
    questionNoText = std::to_string(questNo) + (twelve ? " / 12" : " / 15");
    scoreText =
        MoneyFormatter::GetMoneyString(logicScript ? logicScript->GetMoneyForQuestion(questNo) : 0);
}

void GameUI::ShowRightAnswersPercent(const std::string& rightPercent) {
    rightAnswersPercent = rightPercent + "% " + Localised("rightAnswered");
}

void GameUI::ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation) {
    for (int i = 0; i < 4; ++i) {
        AnswerView& answer = answers[static_cast<size_t>(i)];
        if (i + 1 != exceptBtnNo) {
            answer.picture = AnswerPicture::Normal;
            answer.interactable = activate;
        }
        if (activateStayAnimation) answer.animation = "Stay";
    }
}

void GameUI::HighlightAnswer(int answerNo, int secondAnswer) {
    ActivateButtons(false, secondAnswer, false);
    if (ValidAnswer(answerNo))
        answers[static_cast<size_t>(answerNo - 1)].picture = AnswerPicture::Pressed;
}

void GameUI::ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance) {
    if (ValidAnswer(rightAnswer))
        answers[static_cast<size_t>(rightAnswer - 1)].picture = AnswerPicture::Win;
    if (ValidAnswer(choosenAnswer) && choosenAnswer != rightAnswer)
        answers[static_cast<size_t>(choosenAnswer - 1)].picture =
            secondChance ? AnswerPicture::Wrong : AnswerPicture::Loose;
}

void GameUI::ShowSafeIcon(int curQuestNo) {
    const bool twelve = logicScript && logicScript->TwelveRungs();
    safeIconShown = twelve ? (curQuestNo == 2 || curQuestNo == 7 || curQuestNo == 12)
                           : (curQuestNo == 5 || curQuestNo == 10 || curQuestNo == 15);
}

void GameUI::ShowMenuMoneyButtons(bool show) { topButtonsUsable = show; }

void GameUI::SetTimer(int seconds, int allSeconds) {
    timerText = std::to_string(seconds);
    timerFill = allSeconds > 0 ? static_cast<float>(seconds) / static_cast<float>(allSeconds) : 0;
}

void GameUI::SetUnlimitedTimer() {
    timerText = "\u221E";
    timerFill = 1.0f;
}

void GameUI::SetTimerStay() { timerTrigger = "Stay"; }

void GameUI::ActivateHintsButton() {
    if (!logicScript) return;
    const std::array<int32_t, 4> counters = {logicScript->usedFiftyHint, logicScript->usedZalHint,
                                             logicScript->usedCallHint,
                                             logicScript->usedChanceHint};
    for (size_t i = 0; i < lifelines.size(); ++i) {
        LifelineView& slot = lifelines[i];
        const int32_t used = counters[i];
        // A spent slot keeps what its last use left: disabled, with its used mark.
        if (logicScript->multiplayer ? used != 0 : used > 1) continue;
        slot.interactable = true;
        slot.usedMark = false;
        slot.videoIcon = !logicScript->multiplayer && used == 1;
    }
}

void GameUI::HideLifelinesOnAnswers() {
    for (AnswerView& answer : answers) {
        answer.percentYellow = false;
        answer.percentShown = false;
        answer.brainoiShown = false;
        answer.avatarId = -1;
    }
}

void GameUI::MarkSlotUsed(Slot slot) {
    LifelineView& view = SlotView(slot);
    view.interactable = false;
    view.usedMark = true;
    view.videoIcon = false;
}

void GameUI::UseFiftyFifty(int correctAnswer) {
    MarkSlotUsed(Slot::Fifty);
    host::Random* random = GetHost().random;
    if (!random) {
        host::Log::Error(kTag, "no random source: fifty-fifty removes nothing");
        return;
    }
    const std::vector<int> removed = GameLogic::FiftyFiftyAnswersToRemove(correctAnswer, *random);
    if (removed.size() != 2 && MainAnalytics::_instance)
        MainAnalytics::_instance->SendBadQuestion("[DEBUG] UseFiftyFifty| answers.Count != 2", 0);
    bool first = true;
    for (int answerNo : removed) {
        if (!ValidAnswer(answerNo)) continue;
        AnswerView& answer = answers[static_cast<size_t>(answerNo - 1)];
        answer.interactable = false;
        answer.animation = first ? "GoRight" : "GoLeft";
        first = false;
    }
}

void GameUI::UseZal(const std::array<int, 4>& shares) {
    MarkSlotUsed(Slot::Zal);
    zalShares = shares;
    zalWindowShown = true;
    // The bars grow frame by frame on screen; the badges end with the same result.
    const int highest = *std::max_element(shares.begin(), shares.end());
    for (size_t i = 0; i < answers.size(); ++i) {
        answers[i].percentShown = true;
        answers[i].percentText = std::to_string(shares[i]) + "%";
        answers[i].percentYellow = shares[i] == highest;
    }
}

void GameUI::UseCall(int correctAnswer) {
    MarkSlotUsed(Slot::Call);
    callWindowShown = true;
    callQuestText = logicScript ? logicScript->questStr : std::string();
    callText = Localisation::_instance ? Localisation::_instance->GetCallText() : std::string();
    static constexpr const char* kLetters[] = {"A", "B", "C", "D"};
    callAnswerText = ValidAnswer(correctAnswer) ? kLetters[correctAnswer - 1] : "A";
    Invoke("ShowBrainoi", 0.5f, [this, correctAnswer] {
        if (ValidAnswer(correctAnswer))
            answers[static_cast<size_t>(correctAnswer - 1)].brainoiShown = true;
    });
}

void GameUI::UseSecondChance() {
    MarkSlotUsed(Slot::Chance);
    secondChanceMarkShown = true;
}

void GameUI::UseReplaceQuestion() { MarkSlotUsed(Slot::Chance); }

void GameUI::UseFreezeTimer() {
    MarkSlotUsed(Slot::Chance);
    timerTrigger = "Freeze";
}

void GameUI::UseEye() { MarkSlotUsed(Slot::Chance); }

void GameUI::ShowAvatarOnAnswerButton(int answerNo, int avatarId) {
    if (ValidAnswer(answerNo)) answers[static_cast<size_t>(answerNo - 1)].avatarId = avatarId;
}

void GameUI::SetChanceButtonSprite(const std::string& gameMode) {
    if (logicScript && logicScript->multiplayer)
        chanceButtonSprite = "eyeSprite";
    else if (gameMode == "classic" || gameMode == "daily")
        chanceButtonSprite = "secondChanceSprite";
    else if (gameMode == "original")
        chanceButtonSprite = "replaceQuestionSprite";
    else if (gameMode == "time")
        chanceButtonSprite = "freezeTimerSprite";
}

void GameUI::ShowLifeLines(bool show) { lifeLinesShown = show; }

void GameUI::ShowSecondChanceMark(bool show) { secondChanceMarkShown = show; }

void GameUI::HideZal() { zalWindowShown = false; }

void GameUI::HideCall() { callWindowShown = false; }

void GameUI::PressChanceButton() {
    if (!SlotView(Slot::Chance).interactable) return;
    if (chanceButtonOnClick) chanceButtonOnClick();
}

bool GameUI::IsAnswerInteractable(int answerNo) const {
    return ValidAnswer(answerNo) && answers[static_cast<size_t>(answerNo - 1)].interactable;
}

bool GameUI::IsSlotUsable(Slot slot) const {
    return lifelines[static_cast<size_t>(slot)].interactable;
}

void GameUI::ShowProgress(bool animated, bool questionAnswered, bool multiplayer) {
    SetDividers(logicScript ? logicScript->passedQuestion : 0, animated);
    progressShown = true;
    if (questionAnswered) gameWindowTrigger = "HideQuest";
    if (multiplayer) Invoke("ContinueGame", 2.0f, [this] { ContinueGame(); });
}

void GameUI::ShowMoneyProgress() {
    SetDividers(logicScript ? logicScript->questionNo : 0, false);
    progressShown = true;
}

void GameUI::SetDividers(int curQuestNo, bool /*animated*/) { progressQuestNo = curQuestNo; }

void GameUI::HideProgress() { progressShown = false; }

void GameUI::ContinueGame() {
    ShowMenuMoneyButtons(true);
    if (logicScript) logicScript->ContinueGame(true);
}

void GameUI::ShowMoneyAlert(int32_t moneyTake) {
    ShowMenuMoneyButtons(false);
    takeMoneyAmount = moneyTake;
    takeMoneyText = ReplaceAmount(Localised("takeMoneyQuestion"), moneyTake);
    takeMoneyShown = true;
}

void GameUI::HideMoneyAlert() {
    HideProgress();
    takeMoneyShown = false;
}

void GameUI::ShowEndGameButton(bool showContinue) {
    ShowMenuMoneyButtons(false);
    const bool videoReady = AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd();
    const bool continued = logicScript && logicScript->usedVideoAdHint;
    showButtonsRoutine.Stop();
    if (showContinue && !continued && videoReady) {
        continueOfferShown = true;
        continueGameTimerText = "3";
        showButtonsRoutine = StartCoroutine(ContinueCountdown());
        return;
    }
    ShowEndButtons();
}

host::Routine GameUI::ContinueCountdown() {
    for (int left = 3; left > 0; --left) {
        continueGameTimerText = std::to_string(left);
        co_await host::WaitRealtime{1.0f};
    }
    ShowEndButtons();
}

void GameUI::ShowEndButtons() {
    endButtonsShown = true;
    continueGameTimerText.clear();
    likeButtonsShown = true;
}

void GameUI::HideEndGameButtons() {
    showButtonsRoutine.Stop();
    ShowMenuMoneyButtons(true);
    endButtonsShown = false;
    continueOfferShown = false;
    continueGameTimerText.clear();
    likeButtonsShown = false;
}

void GameUI::HideEndGameButton() {
    HideEndGameButtons();
    if (logicScript) logicScript->GameOver();
}

void GameUI::HideContinueOffer() { continueOfferShown = false; }

void GameUI::HideAllWindows() {
    callWindowShown = false;
    zalWindowShown = false;
    progressShown = false;
    takeMoneyShown = false;
}

void GameUI::ShowWin(bool loose, int32_t wonMoney, bool fireworks, bool multiplayer) {
    quoteText.clear();
    resultLoose = loose;
    resultMoney = wonMoney;
    resultFireworks = !loose && fireworks;
    if (loose) {
        winText = ReplaceAmount(Localised("badWin"), wonMoney);
        quoteText = Localisation::_instance ? Localisation::_instance->GetQuote() : std::string();
        if (soundScript) soundScript->PlayClap();
    } else {
        winText = ReplaceAmount(Localised("goodWin"), wonMoney);
        if (!fireworks && soundScript) soundScript->PlayWin();
    }
    replayButtonShown = !multiplayer && !(logicScript && logicScript->gameMode == "daily");
    resultShown = true;
}

void GameUI::HideWin() {
    ShowMenuMoneyButtons(true);
    resultShown = false;
    replayButtonShown = true;
}

void GameUI::ShowBadQuestionAlert(bool show) {
    if (show) commentField.clear();
    badQuestWindowShown = show;
}

void GameUI::ActivateLikeButtons() {
    likeButtonsUsable = true;
    likeChoice = -1;
}

void GameUI::HideLikeButtons(int like) {
    likeChoice = like;
    likeButtonsUsable = false;
}

void GameUI::ShowDailyChallengeNotice(bool show) { dailyChallengeNoticeShown = show; }

void GameUI::ShowInsurancePopup(bool show) { insurancePopupShown = show; }

void GameUI::InsuranceClosed() {
    insurancePopupShown = false;
    ShowMenuMoneyButtons(true);
    ActivateButtons(true, 0, false);
}

void GameUI::ShowTutorial(bool show) {
    tutorialShown = show;
    if (!show && firstTimeTutorial) {
        firstTimeTutorial = false;
        host::Log::Info(kTag, "starting timer here");
        if (logicScript) logicScript->StartTimer();
    }
}

void GameUI::GoMenu() {
    if (soundScript) soundScript->StopGameSounds();
    if (logicScript) {
        logicScript->StopTimer();
        logicScript->StopCheckAnswer();
    }
    HideWin();
    HideEndGameButtons();
    gameWindowShown = false;
    gameWindowTrigger = "Hide";
    for (AnswerView& answer : answers) answer.animation = "Stay";
    if (menuUiScript) menuUiScript->LoadLangValue();
    if (logicScript) logicScript->multiplayer = false;
}

void GameUI::WriteState(nlohmann::json& out) const {
    out["gameWindowShown"] = gameWindowShown;
    out["canShowQuestAnimation"] = canShowQuestAnimation;
    out["firstTimeTutorial"] = firstTimeTutorial;
    out["questionNoText"] = questionNoText;
    out["scoreText"] = scoreText;
    out["questionText"] = questionText;
    out["rightAnswersPercent"] = rightAnswersPercent;
    out["safeIconShown"] = safeIconShown;
    out["gameWindowTrigger"] = gameWindowTrigger;
    nlohmann::json list = nlohmann::json::array();
    for (const AnswerView& a : answers) {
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
        out["lifelines"][kSlots[i]] = {{"interactable", lifelines[i].interactable},
                                       {"usedMark", lifelines[i].usedMark},
                                       {"videoIcon", lifelines[i].videoIcon}};
    }
    out["chanceButtonSprite"] = chanceButtonSprite;
    out["chanceButtonActions"] = chanceButtonActions;
    out["secondChanceMarkShown"] = secondChanceMarkShown;
    out["zalWindowShown"] = zalWindowShown;
    out["zalShares"] = zalShares;
    out["callWindowShown"] = callWindowShown;
    out["callAnswerText"] = callAnswerText;
    out["progressShown"] = progressShown;
    out["takeMoneyShown"] = takeMoneyShown;
    out["takeMoneyAmount"] = takeMoneyAmount;
    out["endButtonsShown"] = endButtonsShown;
    out["continueOfferShown"] = continueOfferShown;
    out["continueGameTimerText"] = continueGameTimerText;
    out["likeButtonsShown"] = likeButtonsShown;
    out["likeButtonsUsable"] = likeButtonsUsable;
    out["resultShown"] = resultShown;
    out["resultLoose"] = resultLoose;
    out["resultMoney"] = resultMoney;
    out["replayButtonShown"] = replayButtonShown;
    out["winText"] = winText;
    out["badQuestWindowShown"] = badQuestWindowShown;
    out["insurancePopupShown"] = insurancePopupShown;
    out["tutorialShown"] = tutorialShown;
    out["dailyChallengeNoticeShown"] = dailyChallengeNoticeShown;
}
