#pragma once
// The statistics window and the level-up alert (the "game_windows" layout, above the game and
// the menu). GameStats decides what they say and when; this draws them through the
// statistics' view hooks. GameUI owns it.

#include <array>

class GameStats;

namespace host {
class Animator;
class Binder;
class Engine;
class Label;
}  // namespace host

class StatsWindows {
 public:
    struct Elements {
        host::Animator* statsWindow = nullptr;
        std::array<host::Label*, 11> statsValues{};
        host::Animator* levelAlert = nullptr;
        host::Animator* newLevelAnimation = nullptr;
        host::Label* levelAlertLevel = nullptr;
        host::Label* levelAlertSpins = nullptr;
    };
    Elements elements;

    void Bind(host::Binder& binder);
    // Fills the statistics' view hooks and registers the windows' buttons
    // ("GameStats.ShowStatsWindow" ...).
    void Connect(GameStats& stats, host::Engine& engine);

    // A big win's card comes first: an open level-up alert closes at once and waits, and
    // one asked for while held waits too, until ReleaseLevelAlert opens it.
    void HoldLevelAlert();
    void ReleaseLevelAlert();
    bool LevelAlertHeld() const { return held_; }
    bool LevelAlertOpen() const { return levelAlertOpen_; }

 private:
    bool held_ = false;
    bool levelAlertOpen_ = false;  // asked for by the statistics, held or not
};
