#include "menu/BackAndQuit.h"

#include <nlohmann/json.hpp>

#include "game/GameUI.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "menu/MenuUI.h"

namespace {
constexpr const char* kTag = "BackAndQuit";

// Every window a back event can meet, with what closes it: the action of its own close or
// "no" control. An empty action asks whether to end the game instead: these windows are a
// step of the game (the ladder between questions, a lifeline still at work) with no way to
// put them away but playing on.
struct WindowClose {
    std::string_view window;
    std::string_view action;
};
constexpr WindowClose kWindows[] = {
    {"leaveGameWindow", "BackAndQuit.Cancel"},
    {"quitWindow", "BackAndQuit.Cancel"},
    {"achievementsWindow", "AchievementsWindow.Show(false)"},
    {"weeklyLeaderboardWindow", "LeaderboardUi.ShowLeaderboard(false)"},
    {"gcAlert", "LeaderboardsGP.HideGCAlert"},
    {"weeklyWindow", "LeaderboardsGP.ShowWeeklyWindow(false)"},
    {"avatarsShop", "AvatarHolder.ShowAvatarsSHop(false)"},
    {"levelAlert", "GameStats.ShowLevelAlertWindow(false)"},
    {"statsWindow", "GameStats.ShowStatsWindow(false)"},
    {"tutorialWindow", "GameUI.ShowTutorial(false)"},
    {"dailyChallengeNotice", "GameUI.ShowDailyChallengeNotice(false)"},
    {"insurancePopup", "GameUI.InsuranceClosed"},
    {"badQuestWindow", "GameUI.ShowBadQuestionAlert(false)"},
    {"takeMoneyWindow", "GameUI.HideMoneyAlert"},
    {"resultWindow", "GameUI.GoMenu"},
    {"endGameButtonObj", "GameUI.HideEndGameButton"},
    {"zalWindow", ""},
    {"callWindow", ""},
    {"progressWindow", ""},
    {"mpProgressWindow", ""},
    {"Game", ""},
    {"gameModsWindow", "MenuUI.ShowGameModsWindow(false)"},
    {"settingsWindow", "MenuUI.ShowSettingsWindow(false)"},
    {"langWindow", "MenuUI.HideLangMenu"},
    {"suggestQuestWindow", "MenuUI.ShowSuggestQuestion(false)"},
    {"badLocaleWindow", "MenuUI.ShowBadLocaleAlert(false)"},
    {"noAttemptsWindow", "MenuUI.ShowNoAttemptsWindow(false)"},
    {"rouletteWindow", "Roulette.CloseRouletteWindow"},
    {"roulettePrizeWindow", "Roulette.TakeReward"},
    {"skinMenu", "SkinsControl.HideSkinMenu"},
    // The start-up offers: the key takes a prize as its only button does, and puts the rate
    // prompt off as its later button does.
    {"installPrizeWindow", "ProducerSingleton.HidePrizeForInstall"},
    {"dailyRewardWindow", "DailyRewardSingleton.TakeReward"},
    {"rateWindow", "RateSingleton.ShowLaterRateUs"},
};

const WindowClose* Known(const host::Element& e) {
    for (const WindowClose& w : kWindows)
        if (w.window == e.Name()) return &w;
    return nullptr;
}

bool IsOpen(const host::Element& e) {
    const host::Animator* a = e.GetAnimator();
    return e.Active() && (!a || a->IsInState("Show") || a->IsInState("Stay"));
}

void Trigger(host::Animator* animator, bool show) {
    if (animator) animator->SetTrigger(show ? "Show" : "Hide");
}

// The last open window in drawing order: later layers and later siblings lie above.
host::Element* TopmostIn(host::Element& e) {
    if (!e.Active()) return nullptr;
    const auto& children = e.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (host::Element* found = TopmostIn(**it)) return found;
    return Known(e) && IsOpen(e) ? &e : nullptr;
}
}  // namespace

void BackAndQuit::Start() {
    backHandler_ = GetScene().GetEngine().AddBackHandler([this] { return Back(); });
}

void BackAndQuit::OnDestroy() {
    if (backHandler_) GetScene().GetEngine().RemoveBackHandler(backHandler_);
    backHandler_ = 0;
}

void BackAndQuit::Bind(host::Binder& bind) {
    leaveGameWindow = bind.BindAnimator("leaveGameWindow");
    quitWindow = bind.BindAnimator("quitWindow");
}

void BackAndQuit::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("BackAndQuit.");
    auto plain = [&](const char* name, void (BackAndQuit::*op)()) {
        engine.RegisterAction(std::string("BackAndQuit.") + name,
                              [this, op](const std::vector<std::string>&) { (this->*op)(); });
    };
    plain("AskLeaveGame", &BackAndQuit::AskLeaveGame);
    plain("LeaveGame", &BackAndQuit::LeaveGame);
    plain("AskQuit", &BackAndQuit::AskQuit);
    plain("Quit", &BackAndQuit::Quit);
    plain("Cancel", &BackAndQuit::Cancel);
    engine.RegisterAction("BackAndQuit.Back", [this](const std::vector<std::string>&) { Back(); });
}

host::Element* BackAndQuit::TopmostWindow() const {
    const auto& layers = GetScene().Root().Children();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (host::Element* found = TopmostIn(**it)) return found;
    return nullptr;
}

bool BackAndQuit::Back() {
    host::Element* top = TopmostWindow();
    // The game screen may be drawn without a layout (a windowless host): its record decides.
    if (!top && gameUi && gameUi->gameWindowShown) {
        lastBack = "askLeaveGame";
        AskLeaveGame();
        return true;
    }
    if (!top) {
        lastBack = "askQuit";
        AskQuit();
        return true;
    }
    const WindowClose* close = Known(*top);
    if (close->action.empty()) {
        lastBack = "askLeaveGame";
        // Asked from within the game, the question is asked even at the end buttons.
        leaveGameAsked = true;
        Trigger(leaveGameWindow, true);
        return true;
    }
    lastBack = std::string(top->Name());
    std::string error;
    if (!GetScene().GetEngine().CallAction(close->action, &error))
        host::Log::Error(kTag, "back on " + lastBack + ": " + error);
    return true;
}

bool BackAndQuit::GameUnderWay() const {
    return gameUi && gameUi->gameWindowShown && !gameUi->result.shown;
}

void BackAndQuit::AskLeaveGame() {
    if (!GameUnderWay()) {
        if (gameUi) gameUi->GoMenu();
        return;
    }
    leaveGameAsked = true;
    Trigger(leaveGameWindow, true);
}

void BackAndQuit::LeaveGame() {
    leaveGameAsked = false;
    Trigger(leaveGameWindow, false);
    if (gameUi) gameUi->GoMenu();
}

void BackAndQuit::AskQuit() {
    quitAsked = true;
    Trigger(quitWindow, true);
}

void BackAndQuit::Quit() {
    quitAsked = false;
    Trigger(quitWindow, false);
    if (menu)
        menu->ExitGame();
    else
        host::Log::Error(kTag, "no menu to quit from");
}

void BackAndQuit::Cancel() {
    if (leaveGameAsked) Trigger(leaveGameWindow, false);
    if (quitAsked) Trigger(quitWindow, false);
    leaveGameAsked = false;
    quitAsked = false;
}

void BackAndQuit::WriteState(nlohmann::json& out) const {
    out["leaveGameAsked"] = leaveGameAsked;
    out["quitAsked"] = quitAsked;
    out["lastBack"] = lastBack;
    const host::Element* top = TopmostWindow();
    out["topmostWindow"] = top ? top->Name() : std::string();
}
