/*
 * Turns the game's reports, rating uploads and reads into web requests and logs how each one
 * ended. Awake checks the configured base address and derives the request addresses from it; if
 * the check fails they stay empty, and CanSend then refuses every request. A public method builds
 * its form and passes it through Send to the Exchange routine, which picks the transport call,
 * waits for the answer and hands it to HandleOutcome. The Outcome value travels along that path
 * and decides how the answer is read. The static instance pointer is shared state, claimed in
 * Awake and released in OnDestroy.
 */
#include "online/MainAnalytics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "host/games_service.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/secure_prefs.h"
#include "host/settings.h"

MainAnalytics* MainAnalytics::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "MainAnalytics";
// The reports leave the transfer mode to the transport; only the rating requests set it.
constexpr std::optional<bool> kTransportDefault;

// A member of a response record as text. The service is meant to send strings, but a
// number that slips through is kept in its decimal form rather than dropped.
std::string Member(const nlohmann::json& object, const char* name) {
    // Absent, null, boolean and nested values all come back as an empty text, so a record can
    // always be built. A number 12 becomes "12".
    auto it = object.find(name);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// A list member must be an array of objects; an absent or null one is an empty list.
template <class Record, class Read>
bool ReadList(const nlohmann::json& root, const char* name, std::vector<Record>& out, Read read) {
    // The first wrong entry stops the reading, and `out` may by then hold the entries before it.
    // ParsePlayersJSON therefore reads into a local record and not into its caller's.
    auto it = root.find(name);
    if (it == root.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const auto& entry : *it) {
        if (!entry.is_object()) return false;
        out.push_back(read(entry));
    }
    return true;
}

// `rest` is the address after "http://". Only this machine may be reached in the clear
// without a warning: the local development service.
bool IsLoopbackHost(std::string_view rest) {
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority == "[::1]" || authority.starts_with("[::1]:")) return true;
    std::string_view host = authority.substr(0, authority.find(':'));
    if (host == "localhost") return true;
    // The digits-and-dots test keeps out a name that merely begins like a loopback address, such
    // as "127.example".
    return host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

bool MainAnalytics::ParsePlayersJSON(std::string_view text, PlayersJSON& out) {
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // turns into a plain false.
    auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return false;
    PlayersJSON parsed;
    bool ok = ReadList(root, "getData", parsed.getData,
                       [](const nlohmann::json& e) {
                           // The values fill the record by position, so their order must match the
                           // member order of PlayerDataId. All members are strings, and a swap
                           // would compile without complaint.
                           return PlayerDataId{Member(e, "id"),       Member(e, "playerId"),
                                               Member(e, "nickname"), Member(e, "xp"),
                                               Member(e, "wonMoney"), Member(e, "money"),
                                               Member(e, "level"),    Member(e, "dateUpdated")};
                       }) &&
              ReadList(root, "getScores", parsed.getScores, [](const nlohmann::json& e) {
                  return PlayerDataScore{Member(e, "nickname"), Member(e, "wonMoney"),
                                         Member(e, "level")};
              });
    if (!ok) return false;
    // `out` is replaced only once both lists have been read, so a false result leaves the caller's
    // record untouched.
    out = std::move(parsed);
    return true;
}

int MainAnalytics::LevelFromXp(std::string_view xp) {
    // This start value stays in force when the text is empty, is not a number, has anything after
    // the digits, or overflows 64 bits. "12abc" therefore counts as 25, not as 12.
    int64_t value = 25;
    int64_t parsed = 0;
    auto [end, ec] = std::from_chars(xp.data(), xp.data() + xp.size(), parsed);
    if (!xp.empty() && ec == std::errc() && end == xp.data() + xp.size()) value = parsed;
    if (value < 0) value = 0;
    constexpr float kXpConst = 5.0f;
    // For example, 400 gives sqrt 20, divided by 5 is 4, so level 4; 399 gives about 3.99 and is
    // floored to 3. The lower bound of 1 covers everything below 25, including negative input,
    // which was raised to 0 so that the root is defined.
    float level = std::max(std::sqrt(static_cast<float>(value)) / kXpConst, 1.0f);
    return static_cast<int>(std::floor(level));
}

void MainAnalytics::Awake() {
    // A second component gives way to the first and returns before any address is set, so it
    // cannot send anything.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    // Claimed before the address is checked, so callers find an instance even when sending is off;
    // its send methods then log the refusal.
    _instance = this;

    std::string base = GetHost().settings->Get(kBaseAddressKey);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) {
        host::Log::Error(kTag,
                         "no web service address (setting \"web.baseAddress\"): "
                         "reports and rating requests are off");
        return;
    }
    const bool https = base.starts_with("https://");
    const bool http = base.starts_with("http://");
    // A '?' or '#' would make the appended path part of the query or fragment, and white space has
    // no place in an address.
    if ((!https && !http) || base.find_first_of(" \t\r\n?#") != std::string::npos) {
        host::Log::Error(kTag, "the web service address \"" + base +
                                   "\" is not an http(s) origin: reports and rating requests "
                                   "are off");
        return;
    }
    if (http && !IsLoopbackHost(std::string_view(base).substr(7)))
        host::Log::Warning(kTag,
                           "the web service address is not https: player data travels "
                           "in the clear");

    // Reached only with an accepted address, so the base and the derived addresses are either all
    // set or all empty.
    baseAddress_ = base;
    sendQuestURL = base + "/call-back/soso.php";
    getQuestURL = base + "/call-back/admin.php";
    suggestQuestURL = base + "/call-back/userquestions.php";
    getScoresURL = base + "/rating/get_scores.php";
    setPlayerDataURL = base + "/rating/set_player_rating.php";
    getPlayerDataURL = base + "/rating/get_data.php";
}

void MainAnalytics::OnDestroy() {
    // A duplicate that destroyed itself in Awake also ends here, and it must not clear the pointer
    // of the instance that stays.
    if (_instance == this) _instance = nullptr;
}

void MainAnalytics::WriteState(nlohmann::json& out) const {
    out["baseAddress"] = baseAddress_;
    out["sendQuestURL"] = sendQuestURL;
    out["getQuestURL"] = getQuestURL;
    out["suggestQuestURL"] = suggestQuestURL;
    out["getScoresURL"] = getScoresURL;
    out["setPlayerDataURL"] = setPlayerDataURL;
    out["getPlayerDataURL"] = getPlayerDataURL;
}

bool MainAnalytics::CanSend(const std::string& url, std::string_view what) const {
    // Tested first and without a log line: a component that is ending refuses quietly, while a
    // missing address is reported.
    if (Destroyed()) return false;
    if (url.empty()) {
        host::Log::Error(kTag, std::string(what) + " not sent: no web service address");
        return false;
    }
    return true;
}

void MainAnalytics::SendBadQuestion(const std::string& comment, int questionId) {
    if (!CanSend(sendQuestURL, "question report")) return;
    host::Form form{{"version", std::string(kReportVersion)},
                    {"comment", comment},
                    {"questionId", std::to_string(questionId)},
                    {"language", GetHost().prefs->GetString("language")}};
    Send(Outcome::FormUpload, sendQuestURL, std::move(form), true, kTransportDefault);
}

void MainAnalytics::SuggestQuestion(const std::string& quest, const std::string& rightAnswer,
                                    const std::string& wrongAnswer1,
                                    const std::string& wrongAnswer2,
                                    const std::string& wrongAnswer3,
                                    std::function<void(bool reached)> done) {
    if (!CanSend(suggestQuestURL, "question suggestion")) {
        // The callback runs inside this call, before SuggestQuestion returns, so a caller must be
        // ready for the answer at once.
        if (done) done(false);
        return;
    }
    // The service expects "difficulty" but a player cannot judge it: it always goes empty.
    host::Form form{{"language", GetHost().prefs->GetString("language")},
                    {"question", quest},
                    {"rightAnswer", rightAnswer},
                    {"wrongAnswer1", wrongAnswer1},
                    {"wrongAnswer2", wrongAnswer2},
                    {"wrongAnswer3", wrongAnswer3},
                    {"difficulty", ""}};
    Send(Outcome::FormUpload, suggestQuestURL, std::move(form), true, kTransportDefault, {},
         std::move(done));
}

void MainAnalytics::SetPlayerData(const std::string& playerId, const std::string& nickname) {
    if (!CanSend(setPlayerDataURL, "rating upload")) return;
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    // The defaults describe a player with nothing stored yet: xp "25" is level 1 on the curve,
    // with no winnings and no money.
    std::string xp = secure.GetString("xp", "25");
    std::string wonMoney = secure.GetString("newHighscore", "0");
    std::string money = secure.GetString("newPlayerMoney", "0");
    // Must come before the form is built, since the form moves `xp` away. When the hook is set its
    // level wins over the one derived from the stored text.
    int level = currentLevel ? currentLevel() : LevelFromXp(xp);
    host::Form form{{"playerId", playerId},      {"nickname", nickname},
                    {"xp", std::move(xp)},       {"wonMoney", std::move(wonMoney)},
                    {"money", std::move(money)}, {"level", std::to_string(level)}};
    // The service takes a rating only from the games-service session of the player it names.
    std::string token = GetHost().gamesService ? GetHost().gamesService->SessionToken() : "";
    // The rating service reads a declared body length; it does not take chunked bodies.
    Send(Outcome::RatingUpload, setPlayerDataURL, std::move(form), true, false, {}, {},
         std::move(token));
}

void MainAnalytics::GetPlayerData(const std::string& playerId) {
    if (!CanSend(getPlayerDataURL, "player data read")) return;
    // The false asks for a declared body length, as the rating upload does.
    Send(Outcome::PlayerDataRead, getPlayerDataURL, host::Form{{"playerId", playerId}}, true,
         false);
}

void MainAnalytics::GetPlayersData(int startPlace, int limitPlaces, const std::string& scoresType,
                                   const std::string& timestamp) {
    if (!CanSend(getScoresURL, "score list read")) return;
    host::Form form{{"type", scoresType},
                    {"timestamp", timestamp},
                    {"start", std::to_string(startPlace)},
                    {"limit", std::to_string(limitPlaces)}};
    // The type goes out in the form and is also handed along the routine, because HandleOutcome
    // needs it to choose which field of the answer to log.
    Send(Outcome::ScoreListRead, getScoresURL, std::move(form), true, false, scoresType);
}

void MainAnalytics::GetData() {
    if (!CanSend(getQuestURL, "feedback read")) return;
    // A plain GET: with `post` false the empty form is never used.
    Send(Outcome::FeedbackRead, getQuestURL, {}, false, kTransportDefault);
}

void MainAnalytics::Send(Outcome outcome, std::string url, host::Form form, bool post,
                         std::optional<bool> chunked, std::string scoresType,
                         std::function<void(bool reached)> done, std::string bearer) {
    // The arguments are moved into the routine, which takes them by value. It outlives this call
    // while it waits, so references to the caller's strings could dangle.
    StartCoroutine(Exchange(outcome, std::move(url), std::move(form), post, chunked,
                            std::move(scoresType), std::move(done), std::move(bearer)));
}

host::Routine MainAnalytics::Exchange(Outcome outcome, std::string url, host::Form form, bool post,
                                      std::optional<bool> chunked, std::string scoresType,
                                      std::function<void(bool reached)> done, std::string bearer) {
    host::Http& http = *GetHost().http;
    host::RequestPtr request;
    // A bearer needs a request built by hand, as the plain Post calls take no headers. An empty
    // token falls through to those calls, and the upload then goes without an Authorization
    // header.
    if (post && !bearer.empty()) {
        request = host::MakeFormPost(url, form, chunked.value_or(true));
        // The assignment replaces the whole header set, so the form's content type has to be
        // stated again next to the token.
        request->headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
                            {"Authorization", "Bearer " + bearer}};
        request = http.Send(request);
    } else if (!post)
        request = http.Get(url);
    else if (chunked)
        request = http.Post(url, form, *chunked);
    else
        request = http.Post(url, form);
    // Without a request there is nothing to wait for, so the routine ends here and HandleOutcome
    // is not run; `done` still gets its one answer, false.
    if (!request) {
        host::Log::Error(kTag, "the transport refused the request to " + url);
        if (done) done(false);
        co_return;
    }
    auto finished = host::WaitUntil::Holding([request] { return request->isDone; });
    co_await finished;
    // The outcome is logged before `done` runs, and the callback learns only whether the service
    // was reached. A 500 answer therefore logs an upload error for a rating but still counts as
    // reached.
    HandleOutcome(outcome, *request, scoresType);
    // An error status still means the request reached the service.
    if (done) done(!request->isNetworkError);
}

void MainAnalytics::HandleOutcome(Outcome outcome, const host::WebRequest& r,
                                  const std::string& scoresType) {
    // Joins both kinds of failure for the rating cases; the form upload looks at the network error
    // alone.
    const bool failed = r.isNetworkError || r.isHttpError;
    switch (outcome) {
        case Outcome::FormUpload:
            // An error status still means the report reached the service.
            if (r.isNetworkError)
                host::Log::Error(kTag, r.error.empty() ? "network error" : r.error);
            else
                host::Log::Info(kTag, "Form upload complete!");
            return;
        case Outcome::RatingUpload:
            if (failed)
                host::Log::Error(kTag, "UploadPlayerData error: " + r.error);
            else
                host::Log::Info(kTag, "UploadPlayerData success: " + r.text);
            return;
        case Outcome::PlayerDataRead: {
            if (failed) {
                host::Log::Error(kTag, "PlayerData error: " + r.error);
                return;
            }
            PlayersJSON players;
            if (!ParsePlayersJSON(r.text, players)) {
                host::Log::Warning(kTag, "PlayerData: the answer is not the expected JSON");
                return;
            }
            // An answer without a player is valid and logs nothing; of several players just the
            // first is named.
            if (!players.getData.empty())
                host::Log::Info(kTag, "PlayerData nick: " + players.getData.front().nickname);
            return;
        }
        case Outcome::ScoreListRead: {
            if (failed) {
                host::Log::Error(kTag, "GetPlayersScores error: " + r.error);
                return;
            }
            PlayersJSON players;
            if (!ParsePlayersJSON(r.text, players)) {
                host::Log::Warning(kTag, "GetPlayersScores: the answer is not the expected JSON");
                return;
            }
            for (const auto& s : players.getScores) {
                // A type other than these two logs no rows, even when the list was read well.
                if (scoresType == "wonMoney")
                    host::Log::Info(kTag, "PlayerData won: " + s.nickname + " : " + s.wonMoney);
                else if (scoresType == "level")
                    host::Log::Info(kTag, "PlayerData level: " + s.nickname + " : " + s.level);
            }
            return;
        }
        case Outcome::FeedbackRead:
            // The body is logged as raw text; no record is parsed from it.
            host::Log::Info(kTag, r.text);
            return;
    }
}

// The hooks mark the moments the game reports; nothing is sent for them.
void MainAnalytics::QuestLiked(int /*questId*/, bool /*like*/) {}
void MainAnalytics::SendQuestionPassed(int /*questionNo*/) {}
void MainAnalytics::SendUsedClue(const std::string& /*clue*/) {}
void MainAnalytics::SendSeenAllQuestions(int /*diff*/) {}
void MainAnalytics::SendGameModeStart(const std::string& /*gameMode*/) {}
void MainAnalytics::SendShareFb() {}
void MainAnalytics::SendEnterApp() {}
