/*
 * Joins the statistics to their windows in both directions: button actions call into GameStats,
 * and GameStats calls back through the view hooks, which write the labels and open or close the
 * windows. The level-up alert can be held back. One flag remembers whether the statistics want it
 * open and another whether it is held, and the window opens only when the first is set and the
 * second is not.
 */
#include "game/StatsWindows.h"

#include <string>
#include <vector>

#include "game/ViewWrites.h"
#include "host/engine.h"
#include "host/layout.h"
#include "progression/GameStats.h"

using view_writes::SetText;
using view_writes::Trigger;
using view_writes::Window;

void StatsWindows::Bind(host::Binder& b) {
    elements.statsWindow = b.BindAnimator("statsWindow");
    // The labels are numbered from 1 in the layout, so index 0 binds "statsValue1" and index 10
    // binds "statsValue11".
    for (size_t i = 0; i < elements.statsValues.size(); ++i)
        elements.statsValues[i] = b.Bind<host::Label>("statsValue" + std::to_string(i + 1));
    elements.levelAlert = b.BindAnimator("levelAlert");
    elements.newLevelAnimation = b.BindAnimator("newLevelAnimation");
    elements.levelAlertLevel = b.Bind<host::Label>("levelAlertLevel");
    elements.levelAlertSpins = b.Bind<host::Label>("levelAlertSpins");
}

// The actions keep a reference to the statistics and the hooks keep this object, so both must live
// as long as these can be called.
void StatsWindows::Connect(GameStats& stats, host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("GameStats.");
    engine.RegisterAction("GameStats.ShowStatsWindow", [&stats](const std::vector<std::string>& a) {
        // Opens with no argument or with any text other than exactly "false", which closes.
        stats.ShowStatsWindow(a.empty() || a[0] != "false");
    });
    engine.RegisterAction("GameStats.ShowLevelAlertWindow",
                          [&stats](const std::vector<std::string>& a) {
                              stats.ShowLevelAlertWindow(a.empty() || a[0] != "false");
                          });
    stats.view.statsWindow = [this](bool show, const GameStats::StatsTexts& t) {
        // The order here decides which numbered label gets which text. The list must have as many
        // entries as statsValues, since the loop below indexes both together.
        const std::string* values[] = {&t.level,         &t.totalAnswered,
                                       &t.rightAnswered, &t.wrongAnswered,
                                       &t.rightPercent,  &t.gamesPlayed,
                                       &t.gamesWon,      &t.duelsPlayed,
                                       &t.duelsWon,      &t.dailyChallengesCompleted,
                                       &t.totalMoney};
        for (size_t i = 0; i < elements.statsValues.size(); ++i)
            SetText(elements.statsValues[i], *values[i]);
        Window(elements.statsWindow, show);
    };
    stats.view.levelAlert = [this](bool show, const GameStats::LevelAlertTexts& t) {
        SetText(elements.levelAlertLevel, t.level);
        SetText(elements.levelAlertSpins, t.spins);
        // Recorded even while held, so that ReleaseLevelAlert knows whether an alert is waiting.
        levelAlertOpen_ = show;
        // Closing passes through while held; only opening waits.
        if (!held_ || !show) Window(elements.levelAlert, show);
    };
    // The badge's own animation bursts in ("Jack") where the statistics ask it to show.
    stats.view.newLevelAnimation = [this](std::string_view trigger) {
        Trigger(elements.newLevelAnimation, trigger == "Show" ? "Jack" : trigger);
    };
}

void StatsWindows::HoldLevelAlert() {
    held_ = true;
    // The open flag is left set, which is what brings the alert back on release.
    if (levelAlertOpen_ && elements.levelAlert) elements.levelAlert->SetTrigger("Hidden");
}

void StatsWindows::ReleaseLevelAlert() {
    if (!held_) return;
    held_ = false;
    // The statistics may have closed the alert during the hold, and then nothing is due.
    if (!levelAlertOpen_) return;
    Window(elements.levelAlert, true);
    // The badge's burst played while the alert was held back; it plays again for the player.
    Trigger(elements.newLevelAnimation, "Jack");
}
