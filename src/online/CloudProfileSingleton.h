#pragma once
// The player's profile at the player-account backend: the six progress values backed up
// after every finished game and duel, the weekly count of duel wins as a backend statistic,
// the display name and the avatar number. Until a login has given `localPlayerId`, nothing
// reaches the backend. Requests are fire-and-forget: failures are logged and play goes on.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"
#include "host/player_backend.h"
#include "online/ProfileRestored.h"

class CloudProfileSingleton : public host::Component {
 public:
    static CloudProfileSingleton* _instance;

    std::string localPlayerId;
    ProfileRestored* menuUiScr = &ProfileRestored::None();

    void Awake() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Uploads "dailychallengemoney", "originalmoney", "timebasedmoney", "moneywon",
    // "duelwins" and "experience" from the stores.
    void SetUserData();
    // Sends the encrypted "weeklyDuelWins" as the backend statistic "duelwins".
    void UpdateDuelWins();
    void SetUserDisplayName(const std::string& displayName);
    // Logs the backend in with the games-service name as custom id, making the account on
    // first use, so the account follows that name across devices.
    void LoginWithSocialNick(const std::string& nick);
    // The avatar URL holds the number of the player's avatar (encrypted "avatar", default 3).
    void SetAvatarImageUrl();

    // The six values as SetUserData sends them; a stored total that is not a decimal 64-bit
    // integer is left out (logged) so a corrupt local value never overwrites the backup.
    host::UserData CollectUserData() const;

 private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
