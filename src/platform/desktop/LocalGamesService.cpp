/*
 * Keeps one local player's sign-in, best scores and achievement progress in memory and mirrors
 * them to a JSON file. The constructor fills the state through Load, and later changes go through
 * Save, which rewrites the whole document. Requests are decided at once inside the call, but their
 * answers are queued with Later and reach the caller only when Poll runs, so the owner has to keep
 * calling Poll. Reporting and loading need a signed-in player; otherwise the queued result carries
 * an error. Room requests end in a queued failure through FailRoom.
 */
#include "platform/desktop/LocalGamesService.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "GamesService";
constexpr const char* kNotSignedIn = "the local player is not signed in";

// Draws 16 random hex digits, 64 bits in all, so two installations are very unlikely to get the
// same id.
std::string NewUserId() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    std::string id = "local-";
    for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[nibble(device)];
    return id;
}

host::GamesResult Ok() { return host::GamesResult{true, {}}; }
host::GamesResult Failed(std::string error) { return host::GamesResult{false, std::move(error)}; }

}  // namespace

// Load runs in the body because it needs file_ and configuredName_ already built. It settles the
// user id and name before other methods can read them.
LocalGamesService::LocalGamesService(const std::string& dataFolder, std::string playerName)
    : file_((std::filesystem::path(dataFolder) / kFileName).string(), kTag),
      configuredName_(std::move(playerName)) {
    host::Log::Info(kTag, "local games service: scores and achievements kept in " + file_.Path());
    Load();
}

std::string LocalGamesService::SystemUserName() {
    // An empty USER counts as unset and falls through to the password database.
    if (const char* user = std::getenv("USER"); user && *user) return user;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // pw_name points into the local buffer, so it is copied into the returned string before the
    // buffer goes away. A record that does not fit makes the call fail and ends in the fallback
    // name.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return "Player";
}

std::string LocalGamesService::FormatScore(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    // A comma goes before a digit when the count of digits left, itself included, is a multiple of
    // three. For 12345 that holds at i = 2, giving 12,345; the test i > 0 keeps 123456 from
    // starting with a comma.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Takes each field only if it is present with the expected type, so an absent or mistyped one
// keeps its default. find on a null or non-object value gives end(), which covers a document that
// was not filled.
void LocalGamesService::Load() {
    nlohmann::json doc;
    file_.Load(doc);
    if (auto it = doc.find("signedIn"); it != doc.end() && it->is_boolean()) signedIn_ = *it;
    if (auto it = doc.find("userId"); it != doc.end() && it->is_string())
        userId_ = it->get<std::string>();
    if (auto it = doc.find("userName"); it != doc.end() && it->is_string())
        userName_ = it->get<std::string>();
    if (auto it = doc.find("scores"); it != doc.end() && it->is_object()) {
        for (auto& [id, value] : it->items()) {
            // The JSON library keeps unsigned and signed integers apart, so both kinds are tried.
            // 1200 is kept, while -5, 12.5 or a number written as text is skipped with a warning.
            if (value.is_number_unsigned())
                scores_[id] = value.get<uint64_t>();
            else if (value.is_number_integer() && value.get<int64_t>() >= 0)
                scores_[id] = static_cast<uint64_t>(value.get<int64_t>());
            else
                host::Log::Warning(kTag, "ignoring the stored score of " + id + ": not a score");
        }
    }
    if (auto it = doc.find("achievements"); it != doc.end() && it->is_object()) {
        for (auto& [id, value] : it->items()) {
            // The clamp restores the range ReportProgress keeps, whatever the file holds: 140
            // loads as 100.
            if (value.is_number())
                achievements_[id] = std::clamp(value.get<double>(), 0.0, 100.0);
            else
                host::Log::Warning(kTag, "ignoring the stored progress of " + id);
        }
    }
    // A new id exists only in memory until the next Save writes it.
    if (userId_.empty()) userId_ = NewUserId();
    // The configured name wins over the stored one, and the system is asked only when both are
    // empty.
    if (!configuredName_.empty()) userName_ = configuredName_;
    if (userName_.empty()) userName_ = SystemUserName();
}

// Builds the document anew from memory, so keys that Load does not read are dropped. The result
// tells whether the write succeeded; undoing a change after a failure is up to the caller.
bool LocalGamesService::Save() {
    nlohmann::json doc = nlohmann::json::object();
    doc["signedIn"] = signedIn_;
    doc["userId"] = userId_;
    doc["userName"] = userName_;
    doc["scores"] = nlohmann::json::object();
    for (auto& [id, value] : scores_) doc["scores"][id] = value;
    doc["achievements"] = nlohmann::json::object();
    for (auto& [id, value] : achievements_) doc["achievements"][id] = value;
    return file_.Save(doc);
}

void LocalGamesService::Activate() { host::Log::Debug(kTag, "local games service active"); }

void LocalGamesService::Authenticate(ResultCallback done) {
    bool was = signedIn_;
    signedIn_ = true;
    // Signing in while already signed in does not touch the file. After a failed write the player
    // is still signed in for this run and the callback reports success.
    if (!was && !Save()) {
        host::Log::Warning(kTag, "signed in, but the sign-in is not remembered for the next start");
    }
    host::Log::Info(kTag, "signed in as " + userName_);
    Later([done = std::move(done)] {
        if (done) done(Ok());
    });
}

void LocalGamesService::SignOut() {
    if (!signedIn_) return;
    signedIn_ = false;
    Save();
    host::Log::Info(kTag, "signed out");
}

host::GamesUser LocalGamesService::LocalUser() const {
    if (!signedIn_) return {};
    return host::GamesUser{userId_, userName_, {}};
}

void LocalGamesService::ReportScore(const std::string& leaderboardId, uint64_t score,
                                    ResultCallback done) {
    host::GamesResult result = Ok();
    if (!signedIn_) {
        result = Failed(kNotSignedIn);
    } else if (leaderboardId.empty()) {
        result = Failed("no leaderboard id");
    } else {
        // Only a higher score replaces the stored one: with 500 kept, reports of 300 or 500
        // succeed without a write, and 700 is stored and saved.
        auto it = scores_.find(leaderboardId);
        if (it == scores_.end() || it->second < score) {
            // Remembers whether there was an entry at all, so a failed write can be undone
            // exactly. A first score is erased again rather than left as a zero, and memory keeps
            // matching what was last saved.
            std::optional<uint64_t> before;
            if (it != scores_.end()) before = it->second;
            scores_[leaderboardId] = score;
            if (!Save()) {
                if (before)
                    scores_[leaderboardId] = *before;
                else
                    scores_.erase(leaderboardId);
                result = Failed("cannot write " + file_.Path());
            }
        }
    }
    if (!result.success)
        host::Log::Warning(kTag, "score " + std::to_string(score) + " for " + leaderboardId +
                                     " not reported: " + result.error);
    // The callback gets its own copy of the result, since it runs from Poll after this call has
    // returned.
    Later([done = std::move(done), result] {
        if (done) done(result);
    });
}

void LocalGamesService::LoadScores(const host::ScoreQuery& query, ScoresCallback done) {
    host::ScoresResult result;
    result.leaderboardId = query.leaderboardId;
    if (!signedIn_) {
        result.error = kNotSignedIn;
    } else if (query.leaderboardId.empty()) {
        result.error = "no leaderboard id";
    } else {
        result.success = true;
        auto it = scores_.find(query.leaderboardId);
        // An empty user list means no filter. The player's own score is filled in regardless of
        // the filter and rowCount; these decide only whether it also appears as a row.
        bool asked = query.userIds.empty() || std::find(query.userIds.begin(), query.userIds.end(),
                                                        userId_) != query.userIds.end();
        if (it != scores_.end()) {
            // The rank is 1 because this service knows a single player. A leaderboard without a
            // score still succeeds, with no rows.
            host::LeaderboardScore own{userId_, 1, it->second, FormatScore(it->second)};
            result.localUserScore = own;
            if (asked && query.rowCount > 0) {
                result.scores.push_back(own);
                result.rangeStart = 1;
                result.rangeCount = 1;
            }
        }
    }
    Later([done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    });
}

void LocalGamesService::LoadUsers(const std::vector<std::string>& userIds, UsersCallback done) {
    host::UsersResult result;
    if (!signedIn_) {
        result.error = kNotSignedIn;
    } else {
        result.success = true;
        // Unknown ids are passed over without an error, and an id listed twice yields two entries.
        for (const auto& id : userIds)
            if (id == userId_) result.users.push_back(LocalUser());
    }
    Later([done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    });
}

void LocalGamesService::ShowLeaderboardUI(std::string_view leaderboardId) {
    host::Log::Info(kTag, leaderboardId.empty()
                              ? std::string("leaderboards are shown by the game's own window")
                              : "leaderboard " + std::string(leaderboardId) +
                                    " is shown by the game's own window");
}

void LocalGamesService::ReportProgress(const std::string& achievementId, double percent,
                                       ResultCallback done) {
    host::GamesResult result = Ok();
    if (!signedIn_) {
        result = Failed(kNotSignedIn);
    } else if (achievementId.empty()) {
        result = Failed("no achievement id");
    } else if (!std::isfinite(percent)) {
        result = Failed("progress is not a number");
    } else {
        // NaN has to be refused before this point, because its comparisons are false and clamp
        // would hand it back unchanged. Finite values are pulled into range: 130 becomes 100, -5
        // becomes 0.
        double value = std::clamp(percent, 0.0, 100.0);
        auto it = achievements_.find(achievementId);
        // Progress only rises here: after 60, a report of 40 succeeds and changes nothing. A
        // failed write is rolled back as in ReportScore.
        if (it == achievements_.end() || it->second < value) {
            std::optional<double> before;
            if (it != achievements_.end()) before = it->second;
            achievements_[achievementId] = value;
            if (!Save()) {
                if (before)
                    achievements_[achievementId] = *before;
                else
                    achievements_.erase(achievementId);
                result = Failed("cannot write " + file_.Path());
            }
        }
    }
    if (!result.success)
        host::Log::Warning(kTag, "progress of " + achievementId + " not reported: " + result.error);
    Later([done = std::move(done), result] {
        if (done) done(result);
    });
}

void LocalGamesService::LoadAchievements(AchievementsCallback done) {
    host::AchievementsResult result;
    if (!signedIn_) {
        result.error = kNotSignedIn;
    } else {
        result.success = true;
        // Stored progress is clamped to 100, so the flag turns true exactly when the top of the
        // range is reached.
        for (auto& [id, percent] : achievements_)
            result.achievements.push_back({id, percent, percent >= 100.0});
    }
    Later([done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    });
}

void LocalGamesService::ShowAchievementsUI() {
    host::Log::Info(kTag, "achievements are shown by the game's own window");
}

// The queued function shares ownership of the listener, so it stays alive until Poll reports the
// failure. A null listener is accepted and only the warning is logged.
void LocalGamesService::FailRoom(std::shared_ptr<host::RoomListener> listener) {
    host::Log::Warning(kTag, kRoomsOffline);
    Later([listener = std::move(listener)] {
        if (listener) listener->OnRoomConnected(false, kRoomsOffline);
    });
}

void LocalGamesService::CreateQuickGame(uint32_t, uint32_t, uint32_t,
                                        std::shared_ptr<host::RoomListener> listener) {
    FailRoom(std::move(listener));
}

void LocalGamesService::CreateWithInvitationScreen(uint32_t, uint32_t, uint32_t,
                                                   std::shared_ptr<host::RoomListener> listener) {
    FailRoom(std::move(listener));
}

bool LocalGamesService::SendMessageToAll(bool, const host::Bytes& data) {
    host::Log::Warning(kTag, "message of " + std::to_string(data.size()) +
                                 " bytes not sent: no room is connected");
    return false;
}

// Takes the whole queue before running it. A callback may call the service again and queue another
// answer; that one lands in the emptied pending_ and waits for the next Poll, so the loop ends and
// its iterators stay valid.
void LocalGamesService::Poll() {
    std::deque<std::function<void()>> due;
    due.swap(pending_);
    for (auto& fn : due) fn();
}

}  // namespace desktop
