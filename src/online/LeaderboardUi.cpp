/*
 * Shows the duel leaderboard window and decides when its scores are loaded again. ShowLeaderboard
 * asks the cloud profile for fresh scores when the last request is too old, blanks the old content
 * and turns the loading sign on. The window is then filled through SetLastWeekTopPlayer,
 * SetTopPlayer and SetPlayerCell, which can be called independently of each other. Texts and flags
 * are kept in members beside the bound elements, so the window's state can be written out without
 * a screen.
 */
#include "online/LeaderboardUi.h"

#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/screen.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"

namespace {

constexpr host::Color kNoPicture{255, 255, 255, 0};
constexpr host::Color kPicture{255, 255, 255, 255};

std::string L(const char* key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

std::string Wins(int value) {
    return Localisation::_instance ? Localisation::_instance->GetWinLocalisation(value)
                                   : std::string();
}

// The font is set together with the text, so a label filled after a language change gets the font
// of the current language. Without a Localisation instance the label keeps the font it has.
void SetText(host::Label* label, const std::string& text) {
    if (!label) return;
    label->SetText(text);
    if (Localisation::_instance) label->font = Localisation::_instance->GetLabelFont();
}

}  // namespace

// The handler captures this and is registered under the same pointer, which OnDisable uses to
// remove it; the two calls must stay paired. Row labels are not in the handler's list and get
// their font from SetPlayerCell.
void LeaderboardUi::OnEnable() {
    // The words follow the edition; the names and numbers stay as they came.
    Localisation::LangChange.Subscribe(this, [this] {
        for (host::Label* label : {lastWeekTopPlayer, topPlayerName, topPlayerScore})
            if (label && Localisation::_instance)
                label->font = Localisation::_instance->GetLabelFont();
    });
}

void LeaderboardUi::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void LeaderboardUi::Bind(host::Binder& bind) {
    windowAnimator = bind.BindAnimator("weeklyLeaderboardWindow");
    loadingObj = bind.Bind<host::Element>("weeklyLoading");
    lastWeekTopPlayer = bind.Bind<host::Label>("lastWeekTopPlayer");
    topPlayerAvatarImg = bind.Bind<host::Image>("topPlayerAvatar");
    topPlayerName = bind.Bind<host::Label>("topPlayerName");
    topPlayerScore = bind.Bind<host::Label>("topPlayerScore");
    for (size_t i = 0; i < kRows; ++i) {
        // Row element names count from 0, "weeklyRow0" to "weeklyRow9", matching the index into
        // playerCells.
        const std::string n = std::to_string(i);
        LeaderboardCell& cell = playerCells[i];
        cell.backgroundImage = bind.Bind<host::Image>("weeklyRow" + n);
        cell.avatarImg = bind.Bind<host::Image>("weeklyRowAvatar" + n);
        cell.playerNameText = bind.Bind<host::Label>("weeklyRowName" + n);
        cell.playerScoreText = bind.Bind<host::Label>("weeklyRowScore" + n);
        cell.counterObj = bind.Bind<host::Element>("weeklyRowBadge" + n);
        cell.plusCountText = bind.Bind<host::Label>("weeklyRowBadgeText" + n);
        // Rows start hidden and are switched on by SetPlayerCell once they have content.
        if (cell.backgroundImage) cell.backgroundImage->SetActive(false);
    }
}

void LeaderboardUi::RegisterActions(host::Engine& engine) {
    // Removing the old handlers first lets this be called again without leaving actions that point
    // at an earlier window.
    engine.UnregisterActionsWithPrefix("LeaderboardUi.");
    engine.RegisterAction("LeaderboardUi.ShowLeaderboard",
                          [this](const std::vector<std::string>& a) {
                              // Only the exact argument "false" hides the window; no argument or
                              // any other text shows it.
                              ShowLeaderboard(a.empty() || a[0] != "false");
                          });
    // The menu's button goes through the games-service bridge, which asks for a sign-in
    // instead while the backend has no player.
    engine.RegisterAction("LeaderboardUi.Open", [](const std::vector<std::string>&) {
        if (LeaderboardsGP::_instance)
            LeaderboardsGP::_instance->ShowMpLeaderBoard();
        else
            host::Log::Error("LeaderboardUi", "no games-service bridge to open the window with");
    });
}

// Accepts numbers from 1 to 99999. "3" is looked up as picture 3, while "0", "100000" and text
// that does not parse give an empty sprite, as does a window without a lookup function.
std::string LeaderboardUi::AvatarSprite(const std::string& avatarStr) const {
    int64_t number = 0;
    if (avatarStr.empty() || !MoneyFormatter::ParseAmount(avatarStr, number) || number <= 0 ||
        number >= 100000 || !avatarPicture)
        return {};
    return avatarPicture(static_cast<int>(number));
}

void LeaderboardUi::ShowLoading(bool on) {
    loading = on;
    if (loadingObj) loadingObj->SetActive(on);
}

void LeaderboardUi::ShowLeaderboard(bool show) {
    shown = show;
    if (!show) {
        ShowLoading(false);
        if (windowAnimator) windowAnimator->SetTrigger("Hide");
        return;
    }
    const auto now = GetHost().clock->UtcNow();
    // TimePoint::min() means nothing was loaded yet. It is tested first because subtracting it
    // from the current time would overflow. The age test is strict: after a load at 12:00:00,
    // opening at 12:01:00 keeps the old content and opening at 12:01:01 loads again.
    if (lastUpdateTime == host::TimePoint::min() ||
        now - lastUpdateTime > std::chrono::seconds(kReloadSeconds)) {
        LoadScores();
        lastWeekText.clear();
        topNameText.clear();
        topScoreText.clear();
        topAvatarSprite.clear();
        SetText(lastWeekTopPlayer, lastWeekText);
        SetText(topPlayerName, topNameText);
        SetText(topPlayerScore, topScoreText);
        if (topPlayerAvatarImg) {
            topPlayerAvatarImg->SetSprite("");
            topPlayerAvatarImg->SetColor(kNoPicture);
        }
        // All rows are hidden before the new answer, so a shorter list leaves no players from the
        // longer one before it.
        for (size_t i = 0; i < kRows; ++i) {
            rowShown[i] = false;
            if (playerCells[i].backgroundImage) playerCells[i].backgroundImage->SetActive(false);
        }
        ShowLoading(true);
    }
    if (windowAnimator) windowAnimator->SetTrigger("Show");
    host::MarkDrawDirty();
}

void LeaderboardUi::LoadScores() {
    // The time is taken when the scores are asked for and not when they arrive, so the waiting
    // period counts from the request whatever comes of it.
    lastUpdateTime = GetHost().clock->UtcNow();
    ++loads;
    if (!cloud) {
        host::Log::Error("LeaderboardUi", "no cloud profile to load the scores from");
        return;
    }
    cloud->GetWeeklyLeaderboardTop();
    cloud->GetWeeklyLeaderboardAroundPlayer();
}

void LeaderboardUi::SetLastWeekTopPlayer(const std::string& playerName) {
    lastWeekText = L("lastWeekWinner") + ": " + playerName;
    SetText(lastWeekTopPlayer, lastWeekText);
    host::MarkDrawDirty();
}

void LeaderboardUi::SetTopPlayer(const std::string& playerName, int playerScore,
                                 const std::string& avatarStr) {
    topNameText = "1. " + playerName;
    topScoreText = std::to_string(playerScore) + Wins(playerScore);
    topAvatarSprite = AvatarSprite(avatarStr);
    SetText(topPlayerName, topNameText);
    SetText(topPlayerScore, topScoreText);
    if (topPlayerAvatarImg) {
        topPlayerAvatarImg->SetSprite(topAvatarSprite);
        topPlayerAvatarImg->SetColor(topAvatarSprite.empty() ? kNoPicture : kPicture);
    }
    // The leader's data ends the loading state; filling rows or last week's winner does not change
    // it.
    ShowLoading(false);
    host::MarkDrawDirty();
}

void LeaderboardUi::SetPlayerCell(int cellIndex, bool localPlayer, int playerPlace,
                                  const std::string& playerName, int playerScore, int scoreChanges,
                                  const std::string& avatarStr) {
    // The index is checked while still signed, since a negative value cast to size_t would become
    // a huge one.
    if (cellIndex < 0 || cellIndex >= static_cast<int>(kRows)) {
        host::Log::Warning("LeaderboardUi", "no row " + std::to_string(cellIndex) + " for place " +
                                                std::to_string(playerPlace));
        return;
    }
    LeaderboardCell& cell = playerCells[static_cast<size_t>(cellIndex)];
    // The cell resolves the avatar number itself, so it needs the window's lookup function before
    // it is filled.
    cell.avatarPicture = avatarPicture;
    cell.SetPlayerCell(localPlayer, playerPlace, playerName, playerScore, scoreChanges, avatarStr);
    if (Localisation::_instance) {
        for (host::Label* label : {cell.playerNameText, cell.playerScoreText})
            if (label) label->font = Localisation::_instance->GetLabelFont();
    }
    rowShown[static_cast<size_t>(cellIndex)] = true;
    if (cell.backgroundImage) cell.backgroundImage->SetActive(true);
    host::MarkDrawDirty();
}

void LeaderboardUi::WriteState(nlohmann::json& out) const {
    out["shown"] = shown;
    out["loading"] = loading;
    out["loads"] = loads;
    out["lastWeek"] = lastWeekText;
    out["topName"] = topNameText;
    out["topScore"] = topScoreText;
    out["topAvatar"] = topAvatarSprite;
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i = 0; i < kRows; ++i) {
        nlohmann::json row = {{"shown", rowShown[i]}};
        // A hidden row writes only its flag, because its cell may still hold the texts of an
        // earlier load.
        if (rowShown[i]) playerCells[i].WriteState(row);
        rows.push_back(std::move(row));
    }
    out["rows"] = std::move(rows);
}
