/*
 * Sends the player's stored progress, display name and avatar number to the player backend. A
 * successful LoginWithSocialNick fills localPlayerId, and the upload methods return early while it
 * is empty, so a login has to come first. SetUserData takes its payload from CollectUserData,
 * while the other uploads send one value each. The upload callbacks write a log line and hold no
 * pointer to the component, whereas the login callback writes a member and so checks that the
 * component still exists.
 */
#include "online/CloudProfileSingleton.h"

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/secure_prefs.h"
#include "money/MoneyFormatter.h"

CloudProfileSingleton* CloudProfileSingleton::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "CloudProfileSingleton";

void LogOutcome(std::string_view what, const host::BackendResult& result) {
    if (result.success)
        host::Log::Info(kTag, std::string(what) + " done");
    else
        host::Log::Warning(kTag, std::string(what) + " failed: " + result.error);
}

}  // namespace

// The first instance stays registered. A later one asks for its own destruction and returns before
// touching _instance, so callers keep reaching the instance that holds the login.
void CloudProfileSingleton::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void CloudProfileSingleton::OnDestroy() {
    // A destroyed duplicate must not clear the pointer to the registered instance.
    if (_instance == this) _instance = nullptr;
}

host::UserData CloudProfileSingleton::CollectUserData() const {
    host::UserData data;
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    struct Total {
        const char* userKey;
        const char* storeKey;
        const char* fallback;
    };
    // Each row pairs a backend key with the local key it is read from and the default handed to
    // GetString: 25 for experience, 0 for the money totals.
    static constexpr Total kTotals[] = {
        {"dailychallengemoney", "dailyHighscore", "0"},
        {"originalmoney", "newHighscoreoriginal", "0"},
        {"timebasedmoney", "newHighscoretime", "0"},
        {"moneywon", "newHighscore", "0"},
        {"experience", "xp", "25"},
    };
    for (const Total& total : kTotals) {
        const std::string text = secure.GetString(total.storeKey, total.fallback);
        int64_t value = 0;
        if (!MoneyFormatter::ParseAmount(text, value)) {
            host::Log::Error(kTag, std::string("stored \"") + total.storeKey +
                                       "\" is not a decimal total; left out of the backup");
            continue;
        }
        data[total.userKey] = std::to_string(value);
    }
    // This count comes from the plain prefs. UpdateDuelWins sends a different number, the
    // encrypted weekly one, under the same name "duelwins", but as a statistic and not as user
    // data.
    data["duelwins"] = std::to_string(GetHost().prefs->GetInt("numberOfMultiplayerWon", 0));
    return data;
}

void CloudProfileSingleton::SetUserData() {
    if (localPlayerId.empty()) return;
    // Totals that could not be read would replace the player's backup with zeros.
    if (!GetHost().securePrefs->Health().readable) {
        host::Log::Error(kTag, "the stored totals cannot be read; the backup is left as it is");
        return;
    }
    GetHost().playerBackend->UpdateUserData(
        CollectUserData(),
        [](const host::BackendResult& result) { LogOutcome("user data upload", result); });
}

void CloudProfileSingleton::UpdateDuelWins() {
    if (localPlayerId.empty()) return;
    host::StatisticValue wins{"duelwins", GetHost().securePrefs->GetInt("weeklyDuelWins", 0)};
    GetHost().playerBackend->UpdatePlayerStatistics(
        {wins}, [](const host::BackendResult& result) { LogOutcome("weekly duel wins", result); });
}

void CloudProfileSingleton::SetUserDisplayName(const std::string& displayName) {
    if (localPlayerId.empty()) return;
    GetHost().playerBackend->UpdateDisplayName(
        displayName, [](const host::BackendResult& result) { LogOutcome("display name", result); });
}

void CloudProfileSingleton::LoginWithSocialNick(const std::string& nick) {
    if (nick.empty()) return;
    GetHost().playerBackend->LoginWithCustomId(
        nick, true, [this, alive = std::weak_ptr<bool>(alive_)](const host::LoginResult& result) {
            // alive_ is owned by this component alone, so the weak pointer expires with it and a
            // late answer returns before localPlayerId is written.
            if (alive.expired()) return;
            if (!result.success) {
                host::Log::Warning(kTag,
                                   "login with the games-service name failed: " + result.error);
                return;
            }
            localPlayerId = result.playerId;
        });
}

void CloudProfileSingleton::SetAvatarImageUrl() {
    if (localPlayerId.empty()) return;
    // The number travels as plain text, so avatar 3 is sent as "3".
    const int avatar = GetHost().securePrefs->GetInt("avatar", 3);
    GetHost().playerBackend->UpdateAvatarUrl(
        std::to_string(avatar),
        [](const host::BackendResult& result) { LogOutcome("avatar", result); });
}

void CloudProfileSingleton::WriteState(nlohmann::json& out) const {
    out["localPlayerId"] = localPlayerId;
}
