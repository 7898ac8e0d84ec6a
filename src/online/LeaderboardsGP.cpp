#include "online/LeaderboardsGP.h"

#include <nlohmann/json.hpp>

#include "host/games_service.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/settings.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardUi.h"

LeaderboardsGP* LeaderboardsGP::_instance = nullptr;

namespace {
constexpr std::string_view kTag = "LeaderboardsGP";
}

void LeaderboardsGP::Awake() {
    // The first bridge keeps the service; later copies stay inert rather than fight over it.
    if (_instance && _instance != this) return;
    _instance = this;
    const host::Settings& settings = *GetHost().settings;
    leaderboard = settings.Get(kLeaderboardKey);
    dailyleaderboard = settings.Get(kDailyKey);
    leaderboardOriginal = settings.Get(kOriginalKey);
    leaderboardTimeBased = settings.Get(kTimeBasedKey);
    leaderboardMp = settings.Get(kMpKey);
}

void LeaderboardsGP::Start() {
    if (_instance != this) return;
    GetHost().gamesService->Activate();
    if (GetHost().prefs->GetInt(kUsePlayGamesKey, 0) == 1) LogIn();
}

void LeaderboardsGP::LogIn() {
    if (signingIn) return;
    signingIn = true;
    // The answer comes from the service's Poll, possibly after this component is gone.
    GetHost().gamesService->Authenticate(
        [this, alive = std::weak_ptr<bool>(alive_)](const host::GamesResult& result) {
            if (alive.expired()) return;
            signingIn = false;
            if (!result.success) {
                host::Log::Warning(kTag, "Login failed: " + result.error);
                return;
            }
            host::Log::Info(kTag, "Login Sucess");
            host::Prefs& prefs = *GetHost().prefs;
            prefs.SetInt(kUsePlayGamesKey, 1);
            nickname = GetHost().gamesService->LocalUser().userName;
            prefs.SetString(kNicknameKey, nickname);
            if (!prefs.Save()) host::Log::Error(kTag, "the sign-in choice was not flushed");
            if (CloudProfileSingleton::_instance)
                CloudProfileSingleton::_instance->SetUserDisplayName(nickname);
            if (signedIn) signedIn();
        });
}

void LeaderboardsGP::OnLogOut() { GetHost().gamesService->SignOut(); }

void LeaderboardsGP::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

bool LeaderboardsGP::SignedIn() const { return GetHost().gamesService->IsAuthenticated(); }

void LeaderboardsGP::ReportScore(const std::string& leaderboardId, int64_t score,
                                 std::string_view which) {
    if (!SignedIn()) return;
    if (score < 0) {
        host::Log::Error(kTag, "a negative " + std::string(which) + " score " +
                                   std::to_string(score) + " is not reported");
        return;
    }
    GetHost().gamesService->ReportScore(
        leaderboardId, static_cast<uint64_t>(score), [](const host::GamesResult& result) {
            if (result.success)
                host::Log::Info(kTag, "Update Score Success");
            else
                host::Log::Warning(kTag, "Update Score Fail: " + result.error);
        });
}

void LeaderboardsGP::OnAddScoreToLeaderBorad(int64_t scoreToAdd) {
    ReportScore(leaderboard, scoreToAdd, "bank");
}

void LeaderboardsGP::OnAddScoreToDailyLeaderBorad(int64_t scoreToAdd) {
    ReportScore(dailyleaderboard, scoreToAdd, "daily");
}

void LeaderboardsGP::OnAddScoreToOriginalLeaderBoard(int64_t scoreToAdd) {
    ReportScore(leaderboardOriginal, scoreToAdd, "original");
}

void LeaderboardsGP::OnAddScoreToTimeBasedLeaderBoard(int64_t scoreToAdd) {
    ReportScore(leaderboardTimeBased, scoreToAdd, "time");
}

void LeaderboardsGP::OnAddScoreToMpLeaderBoard(int64_t scoreToAdd) {
    ReportScore(leaderboardMp, scoreToAdd, "duel");
}

void LeaderboardsGP::ShowOne(const std::string& leaderboardId) {
    if (!SignedIn()) {
        ShowGCAlert();
        return;
    }
    GetHost().gamesService->ShowLeaderboardUI(leaderboardId);
}

void LeaderboardsGP::OnShowLeaderBoard() { ShowOne({}); }
void LeaderboardsGP::ShowDailyLeaderBoard() { ShowOne(dailyleaderboard); }
void LeaderboardsGP::ShowOriginalLeaderBoard() { ShowOne(leaderboardOriginal); }
void LeaderboardsGP::ShowTimeBasedLeaderBoard() { ShowOne(leaderboardTimeBased); }

void LeaderboardsGP::ShowMpLeaderBoard() {
    CloudProfileSingleton* profile = CloudProfileSingleton::_instance;
    if (!profile || profile->localPlayerId.empty()) {
        ShowGCAlert();
        return;
    }
    mpLeaderboardWindowShown = true;
    if (profile->leaderboardUI) profile->leaderboardUI->ShowLeaderboard(true);
}

void LeaderboardsGP::ShowGCAlert() { gcAlertShown = true; }
void LeaderboardsGP::HideGCAlert() { gcAlertShown = false; }

void LeaderboardsGP::WriteState(nlohmann::json& out) const {
    out["leaderboard"] = leaderboard;
    out["dailyleaderboard"] = dailyleaderboard;
    out["leaderboardOriginal"] = leaderboardOriginal;
    out["leaderboardTimeBased"] = leaderboardTimeBased;
    out["leaderboardMp"] = leaderboardMp;
    out["localPlayerTempRank"] = localPlayerTempRank;
    out["nickname"] = nickname;
    out["signedIn"] = SignedIn();
    out["signingIn"] = signingIn;
    out["gcAlertShown"] = gcAlertShown;
    out["mpLeaderboardWindowShown"] = mpLeaderboardWindowShown;
}
