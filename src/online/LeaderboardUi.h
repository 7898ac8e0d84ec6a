#pragma once
// The weekly duel leaderboard window: the week's leader with their wins, last week's winner,
// and up to ten rows around the player with the places gained or lost since the last look.
// Opened from the menu through LeaderboardsGP.ShowMpLeaderBoard; its scores load at most once
// a minute, and within that minute the window reopens with what it showed.

#include <array>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/clock.h"
#include "host/component.h"
#include "online/LeaderboardCell.h"

namespace host {
class Animator;
class Binder;
class Element;
class Engine;
class Image;
class Label;
}  // namespace host
class CloudProfileSingleton;

class LeaderboardUi : public host::Component {
 public:
    static constexpr size_t kRows = 10;
    static constexpr int kReloadSeconds = 60;

    host::Animator* windowAnimator = nullptr;
    host::Element* loadingObj = nullptr;
    host::Label* lastWeekTopPlayer = nullptr;
    host::Image* topPlayerAvatarImg = nullptr;
    host::Label* topPlayerName = nullptr;
    host::Label* topPlayerScore = nullptr;
    std::array<LeaderboardCell, kRows> playerCells;
    host::TimePoint lastUpdateTime = host::TimePoint::min();

    // Links, set with the scene.
    CloudProfileSingleton* cloud = nullptr;
    std::function<std::string(int)> avatarPicture;

    // What the window shows, also without a screen.
    bool shown = false;
    bool loading = false;
    int loads = 0;
    std::string lastWeekText;
    std::string topNameText;
    std::string topScoreText;
    std::string topAvatarSprite;
    std::array<bool, kRows> rowShown{};

    void OnEnable() override;
    void OnDisable() override;
    void WriteState(nlohmann::json& out) const override;
    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void ShowLeaderboard(bool show);
    void LoadScores();
    // "lastWeekWinner: name".
    void SetLastWeekTopPlayer(const std::string& playerName);
    // The week's leader: "1. name" and the wins with their word right after the number.
    void SetTopPlayer(const std::string& playerName, int playerScore, const std::string& avatarStr);
    void SetPlayerCell(int cellIndex, bool localPlayer, int playerPlace,
                       const std::string& playerName, int playerScore, int scoreChanges,
                       const std::string& avatarStr);

 private:
    void ShowLoading(bool on);
    std::string AvatarSprite(const std::string& avatarStr) const;
};
