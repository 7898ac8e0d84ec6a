/*
 * Turns one leaderboard entry into the texts and picture of a row. SetPlayerCell stores them in
 * the cell's own fields first and then copies them to whichever elements are bound, so WriteState
 * reports the same content when there is no screen.
 */
#include "online/LeaderboardCell.h"

#include <nlohmann/json.hpp>

#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"

std::string LeaderboardCell::BadgeText(int scoreChanges) {
    if (scoreChanges == 0) return {};
    // Only a gain needs a sign added, because to_string already writes the minus of a loss.
    return scoreChanges >= 1 ? "+" + std::to_string(scoreChanges) : std::to_string(scoreChanges);
}

void LeaderboardCell::SetPlayerCell(bool localPlayer, int playerPlace,
                                    const std::string& playerName, int playerScore,
                                    int scoreChanges, const std::string& avatarStr) {
    local = localPlayer;
    badgeText = localPlayer ? BadgeText(scoreChanges) : std::string();
    nameText = std::to_string(playerPlace) + ". " + playerName;
    const std::string wins =
        Localisation::_instance ? Localisation::_instance->GetWinLocalisation(playerScore) : "";
    scoreText = std::to_string(playerScore) + " " + wins;
    // Cleared first, so a reused row does not keep the previous player's picture when the new
    // avatar is empty or rejected.
    avatarSprite.clear();
    if (!avatarStr.empty()) {
        int64_t number = 0;
        // An avatar URL that is no avatar number shows no picture, as an empty one does.
        if (MoneyFormatter::ParseAmount(avatarStr, number) && number > 0 && number < 100000 &&
            avatarPicture)
            avatarSprite = avatarPicture(static_cast<int>(number));
    }

    if (backgroundImage) backgroundImage->SetColor(local ? localColor : defaultColor);
    if (counterObj) counterObj->SetActive(!badgeText.empty());
    if (plusCountText) plusCountText->SetText(badgeText);
    if (playerNameText) playerNameText->SetText(nameText);
    if (playerScoreText) playerScoreText->SetText(scoreText);
    // Without a picture the image gets alpha 0, which hides it without deactivating the element.
    if (avatarImg) {
        avatarImg->SetSprite(avatarSprite);
        avatarImg->SetColor(avatarSprite.empty() ? host::Color{255, 255, 255, 0}
                                                 : host::Color{255, 255, 255, 255});
    }
}

void LeaderboardCell::WriteState(nlohmann::json& out) const {
    out["local"] = local;
    out["name"] = nameText;
    out["score"] = scoreText;
    out["badge"] = badgeText;
    out["avatar"] = avatarSprite;
}
