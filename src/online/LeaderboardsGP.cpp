/*
 * Connects the game to the games service: sign-in, score reports, leaderboard screens and a window
 * drawn from loaded scores. Awake registers the instance and reads the board ids, then Start
 * activates the service and may sign in. Scores for the window go from getWeeklyTop through
 * LoadUsersAndDisplay into the window struct, and DrawWindow copies that struct to the bound
 * elements. Callbacks that use the component first test a weak pointer to alive_, since answers
 * may come after its end. localPlayerTempRank carries the player's rank between loads for the
 * badge.
 */
#include "online/LeaderboardsGP.h"

#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/http.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/settings.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardUi.h"
#include "online/MainAnalytics.h"

LeaderboardsGP* LeaderboardsGP::_instance = nullptr;

namespace {
constexpr std::string_view kTag = "LeaderboardsGP";
constexpr host::Color kTransparent{0, 0, 0, 0};

// Rank 4 gives "4. ", with the trailing space, so a name can be appended later or the rank shown
// alone while the name is still loading.
std::string RankText(int rank) { return std::to_string(rank) + ". "; }
}  // namespace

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

// Signs in without being asked only if an earlier sign-in succeeded, which is when LogIn stores 1
// under kUsePlayGamesKey. An unregistered copy leaves the service alone.
void LeaderboardsGP::Start() {
    if (_instance != this) return;
    GetHost().gamesService->Activate();
    if (GetHost().prefs->GetInt(kUsePlayGamesKey, 0) == 1) LogIn();
}

void LeaderboardsGP::Bind(host::Binder& bind) {
    elements.gcAlert = bind.BindAnimator("gcAlert");
    elements.weeklyWindow = bind.BindAnimator("weeklyWindow");
    elements.loadingText = bind.Bind<host::Element>("boardsLoading");
    elements.topPlayerName = bind.Bind<host::Label>("topPlayerName");
    elements.topPlayerScore = bind.Bind<host::Label>("topPlayerScore");
    for (size_t i = 0; i < kRows; ++i) {
        // Element names count from 1 while the arrays count from 0, so index 0 is bound to
        // "playerName1", "playerScore1" and "playerBack1".
        const std::string n = std::to_string(i + 1);
        elements.playerNames[i] = bind.Bind<host::Label>("playerName" + n);
        elements.playerScores[i] = bind.Bind<host::Label>("playerScore" + n);
        elements.playerBacks[i] = bind.Bind<host::Image>("playerBack" + n);
    }
    elements.playerPlusPosition = bind.Bind<host::Element>("playerPlusPosition");
    elements.playerPlusPositionText = bind.Bind<host::Label>("playerPlusPositionText");
}

// Drops handlers registered earlier under this prefix, so a rebuilt scene does not leave actions
// bound to an old component. The two window actions treat a missing argument as a request to show.
void LeaderboardsGP::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("LeaderboardsGP.");
    engine.RegisterAction("LeaderboardsGP.LogIn",
                          [this](const std::vector<std::string>&) { LogIn(); });
    engine.RegisterAction("LeaderboardsGP.OnLogOut",
                          [this](const std::vector<std::string>&) { OnLogOut(); });
    engine.RegisterAction("LeaderboardsGP.HideGCAlert",
                          [this](const std::vector<std::string>&) { HideGCAlert(); });
    engine.RegisterAction("LeaderboardsGP.OpenLeaderboards",
                          [this](const std::vector<std::string>&) { OpenLeaderboards(); });
    engine.RegisterAction("LeaderboardsGP.ShowWeeklyWindow",
                          [this](const std::vector<std::string>& a) {
                              ShowWeeklyWindow(a.empty() || a[0] != "false");
                          });
    engine.RegisterAction("LeaderboardsGP.ShowDailyWindow",
                          [this](const std::vector<std::string>& a) {
                              ShowDailyWindow(a.empty() || a[0] != "false");
                          });
}

void LeaderboardsGP::LogIn() {
    // One request at a time: further calls are ignored until the answer resets the flag. The
    // callback clears it before looking at the result, so a failed attempt can be repeated.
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
            // Remembers the success, so that Start signs in by itself next time.
            prefs.SetInt(kUsePlayGamesKey, 1);
            nickname = GetHost().gamesService->LocalUser().userName;
            // Without a rating-service id the backend account follows the games-service name,
            // so the same name finds the same account on another device.
            if (prefs.GetString(kPlayerIdKey).empty()) {
                // The old name has to be read before the new one replaces it, because the
                // comparison below decides whether the backend login is needed. A stored "Ann"
                // with a new "Ben" logs in as "Ben"; an unchanged name does not log in again here.
                const std::string stored = prefs.GetString(kNicknameKey);
                prefs.SetString(kNicknameKey, nickname);
                if ((stored.empty() || stored != nickname) && CloudProfileSingleton::_instance)
                    CloudProfileSingleton::_instance->LoginWithSocialNick(nickname);
            }
            // One flush covers both the sign-in choice and the nickname. If it fails, that is
            // logged and the sign-in still goes on.
            if (!prefs.Save()) host::Log::Error(kTag, "the sign-in choice was not flushed");
            if (CloudProfileSingleton::_instance)
                CloudProfileSingleton::_instance->SetUserDisplayName(nickname);
            if (signedIn) signedIn();
        });
}

void LeaderboardsGP::OnLogOut() {
    GetHost().gamesService->SignOut();
    // The window shows data of the signed-in player, so it is closed with the session. Hiding
    // works while signed out; only opening needs a sign-in.
    if (window.shown) ShowWeeklyWindow(false);
}

void LeaderboardsGP::OnDestroy() {
    // Copies left inert by Awake also end here and must not unregister the active bridge.
    if (_instance == this) _instance = nullptr;
}

bool LeaderboardsGP::SignedIn() const { return GetHost().gamesService->IsAuthenticated(); }

// Common path of the score methods below. `which` serves only the log text; the board is chosen by
// the id. While signed out the score is dropped without a message and is not queued for later.
void LeaderboardsGP::ReportScore(const std::string& leaderboardId, int64_t score,
                                 std::string_view which) {
    if (!SignedIn()) return;
    // The service takes an unsigned value, so the check must precede the cast: -1 would turn into
    // 18446744073709551615 and be reported as a huge score.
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

// Opens the service's own leaderboard screen, or the sign-in alert when nobody is signed in.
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
    // This window reads from the player backend, so the condition is a backend login and not the
    // games-service sign-in that the other boards test.
    if (!profile || profile->localPlayerId.empty()) {
        ShowGCAlert();
        return;
    }
    mpLeaderboardWindowShown = true;
    if (profile->leaderboardUI) profile->leaderboardUI->ShowLeaderboard(true);
}

void LeaderboardsGP::ShowGCAlert() {
    // The flag is kept apart from the animator, so the alert's state is known even when no
    // animator is bound.
    gcAlertShown = true;
    if (elements.gcAlert) elements.gcAlert->SetTrigger("Show");
}

void LeaderboardsGP::HideGCAlert() {
    gcAlertShown = false;
    if (elements.gcAlert) elements.gcAlert->SetTrigger("Hide");
}

void LeaderboardsGP::OpenLeaderboards() {
    if (!SignedIn()) {
        ShowGCAlert();
        return;
    }
    ShowDailyWindow(true);
}

// Opening clears the old content, starts the requests and draws the window in its loading state;
// the answers fill it in later. Hiding keeps the content, since the next opening resets it anyway.
void LeaderboardsGP::ShowWeeklyWindow(bool show) {
    if (!show) {
        window.shown = false;
        if (elements.weeklyWindow) elements.weeklyWindow->SetTrigger("Hide");
        return;
    }
    if (!SignedIn()) return;
    window.loading = true;
    // The badge is hidden until the new ranks are in. localPlayerTempRank is left alone, because
    // the next comparison needs the old rank.
    window.badgeShown = false;
    for (WindowRow& row : window.rows) row = WindowRow{};
    window.topName.clear();
    window.topScore.clear();
    // The requests follow the reset, because their callbacks write to the same window fields and a
    // reset after them could erase an answer.
    getWeeklyTop();
    window.shown = true;
    DrawWindow();
    if (elements.weeklyWindow) elements.weeklyWindow->SetTrigger("Show");
}

// Both names drive the same window, which getWeeklyTop fills from the daily board.
void LeaderboardsGP::ShowDailyWindow(bool show) { ShowWeeklyWindow(show); }

// Starts two independent queries on the daily board for the daily time span: the best score alone,
// and a page of up to kRows scores centred on the player. Either answer may come first, so each
// writes only its own part of the window and redraws it.
void LeaderboardsGP::getWeeklyTop() {
    if (!SignedIn()) return;
    host::GamesService& service = *GetHost().gamesService;
    host::ScoreQuery top;
    top.leaderboardId = dailyleaderboard;
    top.start = host::LeaderboardStart::TopScores;
    top.rowCount = 1;
    top.collection = host::LeaderboardCollection::Public;
    top.timeSpan = host::LeaderboardTimeSpan::Daily;
    auto alive = std::weak_ptr<bool>(alive_);
    service.LoadScores(top, [this, alive](const host::ScoresResult& result) {
        if (alive.expired()) return;
        if (result.scores.empty()) {
            host::Log::Info(kTag, "No scores loaded");
            return;
        }
        // Copied by value, because the user lookup below finishes later, when the result referred
        // to here may be gone.
        const host::LeaderboardScore best = result.scores.front();
        // Rank and score are drawn at once; the name is added when the user lookup answers. If
        // that finds no user, the rank stays without a name.
        window.topName = RankText(best.rank);
        window.topScore = best.formattedValue;
        DrawWindow();
        GetHost().gamesService->LoadUsers(
            {best.userId}, [this, alive, best](const host::UsersResult& users) {
                if (alive.expired() || users.users.empty()) return;
                window.topName = RankText(best.rank) + users.users.front().userName;
                DrawWindow();
            });
    });
    // Takes over the board, collection and time span of the first query; only the start and the
    // row count differ.
    host::ScoreQuery around = top;
    around.start = host::LeaderboardStart::PlayerCentered;
    around.rowCount = static_cast<int>(kRows);
    service.LoadScores(around, [this, alive](const host::ScoresResult& result) {
        if (alive.expired()) return;
        if (result.scores.empty()) {
            host::Log::Info(kTag, "No scores loaded");
            return;
        }
        // The ids are collected in score order, since LoadUsersAndDisplay pairs users with rows by
        // index.
        std::vector<std::string> ids;
        for (const auto& s : result.scores) ids.push_back(s.userId);
        LoadUsersAndDisplay(ids, result.scores);
    });
}

// Fills the rows in two passes: ranks and scores at once, then names when the user lookup answers.
// Rows beyond the scores are reset, so the window can show fewer than kRows players.
void LeaderboardsGP::LoadUsersAndDisplay(const std::vector<std::string>& userIds,
                                         const std::vector<host::LeaderboardScore>& scores) {
    const std::string self = GetHost().gamesService->LocalUser().userId;
    for (size_t i = 0; i < kRows; ++i) {
        WindowRow& row = window.rows[i];
        if (i >= scores.size()) {
            row = WindowRow{};
            continue;
        }
        const host::LeaderboardScore& s = scores[i];
        row.name = RankText(s.rank);
        row.score = s.formattedValue;
        row.filled = true;
        // The player's id must be non-empty, otherwise a score without a user id would be marked
        // as the player's own.
        row.local = !self.empty() && s.userId == self;
        if (row.local) {
            // Zero means no earlier rank is known, so the first load shows no badge.
            if (localPlayerTempRank != 0) {
                // A smaller rank is better, hence old minus new: from 8 to 5 gives 3 and "+3",
                // from 5 to 8 gives "-3". An unchanged rank shows the badge with "0".
                const int change = localPlayerTempRank - s.rank;
                window.badgeText = (change > 0 ? "+" : "") + std::to_string(change);
                window.badgeShown = true;
                window.badgeRow = i;
            }
            // Stored after the comparison, so that the next load measures its change from this
            // rank.
            localPlayerTempRank = s.rank;
        }
    }
    DrawWindow();
    // The callback holds its own copy of the scores, because the caller's vector may be gone when
    // the names arrive.
    GetHost().gamesService->LoadUsers(
        userIds, [this, alive = std::weak_ptr<bool>(alive_), scores](const host::UsersResult& r) {
            if (alive.expired()) return;
            for (size_t i = 0; i < kRows; ++i) {
                // A row needs both a score and a user at its index; otherwise its name is emptied,
                // including the rank written in the first pass.
                if (i < scores.size() && i < r.users.size())
                    window.rows[i].name = RankText(scores[i].rank) + r.users[i].userName;
                else
                    window.rows[i].name.clear();
            }
            // Loading ends here, once the names are in, and not when the scores arrive.
            window.loading = false;
            DrawWindow();
        });
}

// Redraws everything from the window struct and changes none of it, so it can be called after any
// partial update. Elements that are not bound are skipped.
void LeaderboardsGP::DrawWindow() {
    if (elements.loadingText) elements.loadingText->SetActive(window.loading);
    if (elements.topPlayerName) elements.topPlayerName->SetText(window.topName);
    if (elements.topPlayerScore) elements.topPlayerScore->SetText(window.topScore);
    for (size_t i = 0; i < kRows; ++i) {
        const WindowRow& row = window.rows[i];
        if (elements.playerNames[i]) elements.playerNames[i]->SetText(row.name);
        if (elements.playerScores[i]) elements.playerScores[i]->SetText(row.score);
        // An unfilled row stays active with a transparent background, and its empty texts leave
        // nothing visible.
        if (elements.playerBacks[i])
            elements.playerBacks[i]->SetColor(!row.filled ? kTransparent
                                              : row.local ? localPlayerColor
                                                          : playerColor);
    }
    if (host::Element* badge = elements.playerPlusPosition) {
        badge->SetActive(window.badgeShown);
        // At the player's row, keeping its own horizontal place.
        if (window.badgeShown && elements.playerBacks[window.badgeRow])
            badge->SetPosition(
                {badge->position.x, elements.playerBacks[window.badgeRow]->position.y});
    }
    if (elements.playerPlusPositionText) elements.playerPlusPositionText->SetText(window.badgeText);
    host::MarkDrawDirty();
}

void LeaderboardsGP::SendPlayerStats() {
    // The id is read from the prefs only while the member is empty; once found, it is kept for
    // later calls.
    if (playerId.empty()) playerId = GetHost().prefs->GetString(kPlayerIdKey);
    if (playerId.empty()) {
        host::Log::Warning(kTag, "Can't upload scores. No id!");
        return;
    }
    if (!MainAnalytics::_instance) {
        host::Log::Error(kTag, "no rating service to send the player's data to");
        return;
    }
    MainAnalytics::_instance->SetPlayerData(playerId, nickname);
}

// Asks for the player's own score on the main board. The answer sets the rank that the badge
// compares with and, once per installation's prefs, raises the local highscore to the online one.
void LeaderboardsGP::getLocalPlayerScore() {
    if (!SignedIn()) return;
    host::GamesService& service = *GetHost().gamesService;
    host::ScoreQuery q;
    q.leaderboardId = leaderboard;
    q.userIds = {service.LocalUser().userId};
    service.LoadScores(q, [this, alive = std::weak_ptr<bool>(alive_)](const host::ScoresResult& r) {
        if (alive.expired() || !r.success || r.scores.empty()) return;
        // Set before the check below, so the rank is refreshed even when the highscore was
        // restored earlier.
        localPlayerTempRank = r.rangeStart;
        host::Prefs& prefs = *GetHost().prefs;
        if (prefs.HasKey(kRestoredHighscoreKey)) return;
        const uint64_t score = r.localUserScore ? r.localUserScore->value : r.scores.front().value;
        // The legacy values are 32-bit: a larger score restores as much as they hold.
        const int32_t restored = static_cast<int32_t>(std::min<uint64_t>(score, INT32_MAX));
        // Restoring can only raise the highscore. When it does, the player's money is set to the
        // same value, and showHighscore is called if it is set.
        if (prefs.GetInt(kHighscoreKey, 0) < restored) {
            prefs.SetInt(kHighscoreKey, restored);
            prefs.SetInt(kPlayerMoneyKey, restored);
            if (showHighscore) showHighscore();
        }
        // Set even when the local score was already as high, so the restore is not repeated. A
        // failed or empty answer returns earlier and leaves the key unset, which lets a later call
        // try again.
        prefs.SetInt(kRestoredHighscoreKey, 1);
        if (!prefs.Save()) host::Log::Error(kTag, "the restored highscore was not flushed");
    });
}

// Downloads a picture and puts it on the image; failures turn the image black and leave a reason
// in avatarDebugText. The URL is taken by value because the coroutine can outlive the caller's
// string. avatarImage is a plain pointer used after the wait, so its owner must keep it until the
// routine ends. It may be null.
host::Routine LeaderboardsGP::LoadAvatar(std::string AvatarURL, host::Image* avatarImage) {
    auto black = [avatarImage] {
        if (!avatarImage) return;
        avatarImage->SetSprite("");
        avatarImage->SetColor(host::Color{0, 0, 0, 255});
    };
    if (AvatarURL.empty()) {
        avatarDebugText = "No URL found.";
        host::Log::Info(kTag, avatarDebugText);
        black();
        co_return;
    }
    host::RequestPtr request = GetHost().http->GetPicture(AvatarURL);
    if (!request) {
        avatarDebugText = "Error downloading image: the transport refused the request";
        host::Log::Warning(kTag, avatarDebugText);
        black();
        co_return;
    }
    // Suspends the routine until the request reports that it is done; the condition holds its own
    // copy of the request handle. The error flags and the data are read only after this wait.
    auto finished = host::WaitUntil::Holding([request] { return request->isDone; });
    co_await finished;
    // An answer without data counts as a failure even if no error flag is set; "no picture" then
    // stands in for the missing error text.
    if (request->isNetworkError || request->isHttpError || request->data.empty()) {
        avatarDebugText = "Error downloading image: " +
                          (request->error.empty() ? std::string("no picture") : request->error);
        host::Log::Warning(kTag, avatarDebugText);
        black();
        co_return;
    }
    // Every download has a path of its own, so a picture drawn earlier is never mistaken
    // for it.
    static uint64_t downloads = 0;
    // The counter is static and therefore shared by all calls and instances. It is raised before
    // use, so the first path ends in "avatar-1".
    const std::string path = "Downloaded/avatar-" + std::to_string(++downloads);
    // The bytes are moved out, so request->data must not be read after this. The picture is stored
    // under its path even when there is no image to show it.
    GetHost().resources->KeepPicture(path, std::move(request->data));
    if (!avatarImage) co_return;
    avatarImage->preserveAspect = false;
    // Undoes the black tint that a failed download may have left on the image, so the picture
    // appears in its own colours.
    avatarImage->SetColor(host::Color{255, 255, 255, 255});
    avatarImage->SetSprite(path);
}

void LeaderboardsGP::WriteState(nlohmann::json& out) const {
    out["leaderboard"] = leaderboard;
    out["dailyleaderboard"] = dailyleaderboard;
    out["leaderboardOriginal"] = leaderboardOriginal;
    out["leaderboardTimeBased"] = leaderboardTimeBased;
    out["leaderboardMp"] = leaderboardMp;
    out["localPlayerTempRank"] = localPlayerTempRank;
    out["nickname"] = nickname;
    // Asked from the service at the time of writing, unlike the fields around it, which are the
    // component's own.
    out["signedIn"] = SignedIn();
    out["signingIn"] = signingIn;
    out["gcAlertShown"] = gcAlertShown;
    out["mpLeaderboardWindowShown"] = mpLeaderboardWindowShown;
    nlohmann::json rows = nlohmann::json::array();
    for (const WindowRow& r : window.rows)
        rows.push_back(
            {{"name", r.name}, {"score", r.score}, {"local", r.local}, {"filled", r.filled}});
    out["window"] = {{"shown", window.shown},
                     {"loading", window.loading},
                     {"topName", window.topName},
                     {"topScore", window.topScore},
                     {"rows", rows},
                     {"badgeShown", window.badgeShown},
                     {"badgeText", window.badgeText}};
}
