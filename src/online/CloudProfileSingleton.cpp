#include "online/CloudProfileSingleton.h"

#include <nlohmann/json.hpp>

#include "host/app.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/secure_prefs.h"
#include "money/MoneyFormatter.h"
#include "online/LeaderboardUi.h"

CloudProfileSingleton* CloudProfileSingleton::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "CloudProfileSingleton";

void LogOutcome(std::string_view what, const host::BackendResult& result) {
    if (result.success)
        host::Log::Info(kTag, std::string(what) + " done");
    else
        host::Log::Warning(kTag, std::string(what) + " failed: " + result.error);
}

// The backed-up totals of the encrypted store, in the order they are compared.
struct Total {
    const char* userKey;
    const char* storeKey;
    const char* fallback;
};
constexpr Total kMoneyTotals[] = {
    {"dailychallengemoney", "dailyHighscore", "0"},
    {"originalmoney", "newHighscoreoriginal", "0"},
    {"timebasedmoney", "newHighscoretime", "0"},
    {"moneywon", "newHighscore", "0"},
};
constexpr Total kExperience = {"experience", "xp", "25"};
constexpr const char* kDuelWinsKey = "duelwins";
constexpr const char* kDuelWinsStore = "numberOfMultiplayerWon";
constexpr const char* kWalletKey = "newPlayerMoney";

}  // namespace

void CloudProfileSingleton::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
    // The device's id as well as the time: two devices started in the same moment still get
    // names of their own.
    uint64_t seed = static_cast<uint64_t>(GetHost().clock->UtcNow().time_since_epoch().count()) ^
                    0xC2B2AE3D27D4EB4FULL;
    for (unsigned char c : GetHost().app->DeviceUniqueIdentifier())
        seed = (seed ^ c) * 0x100000001B3ULL;
    nameRandom_.Seed(seed);
}

void CloudProfileSingleton::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void CloudProfileSingleton::Start() {
    if (_instance != this) return;
    const host::Prefs& prefs = *GetHost().prefs;
    if (prefs.HasKey(kNicknameKey) && !prefs.GetString(kNicknameKey).empty()) {
        LoginWithSocialNick(prefs.GetString(kNicknameKey));
        return;
    }
    GetHost().playerBackend->LoginWithDeviceId(
        GetHost().app->DeviceUniqueIdentifier(), true,
        [this, alive = std::weak_ptr<bool>(alive_)](const host::LoginResult& result) {
            if (!alive.expired()) OnLogin(result);
        });
}

void CloudProfileSingleton::LoginWithSocialNick(const std::string& nickToLogin) {
    GetHost().playerBackend->LoginWithCustomId(
        nickToLogin, true,
        [this, alive = std::weak_ptr<bool>(alive_)](const host::LoginResult& result) {
            if (!alive.expired()) OnLogin(result);
        });
}

std::string CloudProfileSingleton::NewPlayerName() {
    return "Player" + std::to_string(nameRandom_.Range(1, 90000000));
}

void CloudProfileSingleton::OnLogin(const host::LoginResult& result) {
    loginAnswered = true;
    if (!result.success) {
        lastError = result.error;
        host::Log::Warning(kTag, "login failed: " + result.error);
        return;
    }
    lastError.clear();
    localPlayerId = result.playerId;
    newlyCreated = result.newlyCreated;
    host::Prefs& prefs = *GetHost().prefs;
    prefs.SetString(kPlayerIdKey, localPlayerId);
    if (!prefs.Save()) host::Log::Error(kTag, "the backend's player id was not flushed");
    host::Log::Info(kTag, "logged in as " + localPlayerId);
    const std::string nickname = prefs.GetString(kNicknameKey);
    if (result.newlyCreated) {
        SetUserDisplayName(nickname.empty() ? NewPlayerName() : nickname);
        SetUserData();
    } else {
        GetUserData();
        if (!nickname.empty()) SetUserDisplayName(nickname);
    }
    SetAvatarImageUrl();
}

host::UserData CloudProfileSingleton::CollectUserData() const {
    host::UserData data;
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    auto collect = [&](const Total& total) {
        const std::string text = secure.GetString(total.storeKey, total.fallback);
        int64_t value = 0;
        if (!MoneyFormatter::ParseAmount(text, value)) {
            host::Log::Error(kTag, std::string("stored \"") + total.storeKey +
                                       "\" is not a decimal total; left out of the backup");
            return;
        }
        data[total.userKey] = std::to_string(value);
    };
    for (const Total& total : kMoneyTotals) collect(total);
    collect(kExperience);
    data[kDuelWinsKey] = std::to_string(GetHost().prefs->GetInt(kDuelWinsStore, 0));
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

void CloudProfileSingleton::GetUserData() {
    if (localPlayerId.empty()) return;
    GetHost().playerBackend->GetUserData(
        [this, alive = std::weak_ptr<bool>(alive_)](const host::UserDataResult& result) {
            if (alive.expired()) return;
            if (!result.success) {
                host::Log::Warning(kTag, "user data download failed: " + result.error);
                return;
            }
            if (RestoreUserData(result.data)) SetUserData();
        });
}

bool CloudProfileSingleton::RestoreUserData(const host::UserData& data) {
    host::SecurePrefs& secure = *GetHost().securePrefs;
    host::Prefs& prefs = *GetHost().prefs;
    // Values read from a store that cannot be read are no values to compare with.
    if (!secure.Health().readable) {
        host::Log::Error(kTag, "the stored totals cannot be read; nothing is restored");
        return false;
    }
    if (data.empty()) return true;
    bool uploadNeeded = false;
    bool bankRestored = false;
    bool duelsRestored = false;
    bool levelRestored = false;
    int32_t restoredDuelWins = 0;
    // Backup text that is no number is as good as none: the local value replaces it.
    auto remote = [&](const char* key, int64_t& out) {
        auto it = data.find(key);
        if (it == data.end()) return false;
        if (!MoneyFormatter::ParseAmount(it->second, out)) {
            host::Log::Warning(kTag, std::string("the backup's \"") + key + "\" is not a number");
            return false;
        }
        return true;
    };
    auto compareTotal = [&](const Total& total) {
        int64_t backed = 0;
        int64_t local = 0;
        if (!remote(total.userKey, backed)) {
            uploadNeeded = true;
            return false;
        }
        if (!MoneyFormatter::ParseAmount(secure.GetString(total.storeKey, total.fallback), local)) {
            host::Log::Error(kTag, std::string("stored \"") + total.storeKey +
                                       "\" is not a decimal total; it is not compared");
            return false;
        }
        if (backed > local) {
            secure.SetString(total.storeKey, std::to_string(backed));
            return true;
        }
        if (backed < local) uploadNeeded = true;
        return false;
    };

    // One commit for everything restored: a restore is all of it or none of it.
    secure.BeginBatch();
    for (const Total& total : kMoneyTotals) {
        if (!compareTotal(total)) continue;
        if (std::string_view(total.userKey) == "moneywon") {
            secure.SetString(kWalletKey, secure.GetString(total.storeKey, "0"));
            bankRestored = true;
        }
    }
    {
        int64_t backed = 0;
        const int32_t local = prefs.GetInt(kDuelWinsStore, 0);
        const bool usable =
            remote(kDuelWinsKey, backed) && backed >= INT32_MIN && backed <= INT32_MAX;
        if (usable && backed > local) {
            restoredDuelWins = static_cast<int32_t>(backed);
            prefs.SetInt(kDuelWinsStore, restoredDuelWins);
            duelsRestored = true;
        } else if (!usable || backed < local) {
            uploadNeeded = true;
        }
    }
    levelRestored = compareTotal(kExperience);
    secure.Save();
    if (!secure.EndBatch()) host::Log::Error(kTag, "the restored values were not flushed");

    if (bankRestored) {
        host::Log::Info(kTag, "the bank and the wallet were restored from the backup");
        if (showHighscore) showHighscore();
    }
    if (duelsRestored && duelWinsRestored) duelWinsRestored(restoredDuelWins);
    if (levelRestored) {
        if (experienceRestored) experienceRestored();
        if (showLevel) showLevel();
    }
    return uploadNeeded;
}

void CloudProfileSingleton::UpdateDuelWins() {
    if (localPlayerId.empty()) return;
    host::StatisticValue wins{std::string(kStatistic),
                              GetHost().securePrefs->GetInt("weeklyDuelWins", 0)};
    GetHost().playerBackend->UpdatePlayerStatistics(
        {wins}, [](const host::BackendResult& result) { LogOutcome("weekly duel wins", result); });
}

void CloudProfileSingleton::GetStatistics() {
    if (localPlayerId.empty()) return;
    GetHost().playerBackend->GetPlayerStatistics([](const host::StatisticsResult& result) {
        if (!result.success) {
            host::Log::Warning(kTag, "statistics download failed: " + result.error);
            return;
        }
        for (const host::StatisticValue& s : result.statistics)
            host::Log::Info(kTag, "Statistic (" + s.name + "): " + std::to_string(s.value));
    });
}

void CloudProfileSingleton::SetUserDisplayName(const std::string& displayName) {
    if (localPlayerId.empty()) return;
    GetHost().playerBackend->UpdateDisplayName(
        displayName, [](const host::BackendResult& result) { LogOutcome("display name", result); });
}

void CloudProfileSingleton::SetAvatarImageUrl() {
    if (localPlayerId.empty()) return;
    const int avatar = GetHost().securePrefs->GetInt("avatar", 3);
    GetHost().playerBackend->UpdateAvatarUrl(
        std::to_string(avatar),
        [](const host::BackendResult& result) { LogOutcome("avatar", result); });
}

void CloudProfileSingleton::GetWeeklyLeaderboardTop() {
    if (localPlayerId.empty()) return;
    GetHost().playerBackend->GetLeaderboard(
        std::string(kStatistic), 0, 3, std::nullopt,
        [this, alive = std::weak_ptr<bool>(alive_)](const host::LeaderboardResult& result) {
            if (alive.expired()) return;
            if (!result.success) {
                OnCloudProfileError(result.error);
                return;
            }
            host::Log::Info(kTag, "Cur Leaderboard version: " + std::to_string(result.version));
            if (result.version > 0) GetPreviousWeeklyLeaderboardTop(result.version - 1);
            if (!result.entries.empty() && leaderboardUI) {
                const host::LeaderboardEntry& top = result.entries.front();
                leaderboardUI->SetTopPlayer(top.displayName, top.statValue, top.avatarUrl);
            }
        });
}

void CloudProfileSingleton::GetPreviousWeeklyLeaderboardTop(int leaderboardVersion) {
    if (localPlayerId.empty()) return;
    GetHost().playerBackend->GetLeaderboard(
        std::string(kStatistic), 0, 1, leaderboardVersion,
        [this, alive = std::weak_ptr<bool>(alive_)](const host::LeaderboardResult& result) {
            if (alive.expired()) return;
            if (!result.success) {
                OnCloudProfileError(result.error);
                return;
            }
            if (!result.entries.empty() && leaderboardUI)
                leaderboardUI->SetLastWeekTopPlayer(result.entries.front().displayName);
        });
}

void CloudProfileSingleton::GetWeeklyLeaderboardAroundPlayer() {
    if (localPlayerId.empty()) return;
    GetHost().playerBackend->GetLeaderboardAroundPlayer(
        std::string(kStatistic), 10,
        [this, alive = std::weak_ptr<bool>(alive_)](const host::LeaderboardResult& result) {
            if (alive.expired()) return;
            if (!result.success) {
                OnCloudProfileError(result.error);
                return;
            }
            host::Prefs& prefs = *GetHost().prefs;
            int newPlace = 0;
            for (size_t i = 0; i < result.entries.size(); ++i) {
                const host::LeaderboardEntry& e = result.entries[i];
                if (e.position == 0) continue;
                const bool local = e.playerId == localPlayerId;
                int change = 0;
                if (local) {
                    newPlace = e.position + 1;
                    const int oldPlace = prefs.GetInt(kWeeklyPlaceKey, 0);
                    prefs.SetInt(kWeeklyPlaceKey, newPlace);
                    if (!prefs.Save()) host::Log::Error(kTag, "the weekly place was not flushed");
                    change = oldPlace != 0 ? oldPlace - newPlace : 0;
                }
                if (leaderboardUI)
                    leaderboardUI->SetPlayerCell(static_cast<int>(i), local, e.position + 1,
                                                 e.displayName, e.statValue, change, e.avatarUrl);
            }
            host::Log::Info(kTag, "PlayerPlace: " + std::to_string(newPlace));
        });
}

void CloudProfileSingleton::OnCloudProfileError(const std::string& error) {
    lastError = error;
    host::Log::Warning(kTag, "leaderboard request failed: " + error);
}

void CloudProfileSingleton::WriteState(nlohmann::json& out) const {
    out["localPlayerId"] = localPlayerId;
    out["loginAnswered"] = loginAnswered;
    out["newlyCreated"] = newlyCreated;
    out["lastError"] = lastError;
}
