/*
 * Turns sign-in, score, user and achievement calls into JSON POSTs to a configured server and
 * hands each parsed answer to a callback. Requests that go out wait in inFlight_, while calls that
 * cannot be sent are queued in ready_ with an error; Poll works through both, so a callback runs
 * only inside Poll and never within the call that asked for it. Authenticate comes first: it
 * proves the player's name with a secret from the data folder and stores the session token that
 * the later calls send as a bearer header. Room creation is refused through the same ready_ queue.
 */
#include "platform/desktop/HttpGamesService.h"

#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"
#include "platform/desktop/ServiceAddress.h"
#include "platform/desktop/WholeFile.h"

namespace desktop {

namespace {

constexpr const char* kTag = "GamesService";
constexpr const char* kNotSignedIn = "the local player is not signed in";
constexpr size_t kSecretBytes = 32;
constexpr size_t kQuotedBodyLimit = 200;

// The replace handler writes invalid UTF-8, such as a user name in another encoding, as U+FFFD;
// the default handler would throw out of Call.
std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A missing key, a value of another type and a parent that is not an object all give "", because
// find on a non-object returns end(). Callers therefore test for empty instead of checking types
// first.
std::string Text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Accepts exactly 64 lowercase hex digits, which is what sodium_bin2hex writes for 32 bytes;
// uppercase digits count as damage.
bool IsHexSecret(const std::string& s) {
    return s.size() == kSecretBytes * 2 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A score of the answer: its value as decimal text, within 64 bits.
bool ReadScore(const nlohmann::json& j, host::LeaderboardScore& out) {
    if (!j.is_object()) return false;
    std::string value = Text(j, "value");
    // The digit test comes before strtoull because that function would accept "-1" and wrap it
    // round. Twenty digits is the length of the largest 64-bit value, 18446744073709551615; a
    // greater number of the same length, such as 99999999999999999999, gets past this test and is
    // caught by ERANGE below.
    if (value.empty() || value.size() > 20 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good score.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(value.c_str(), &end, 10);
    if (errno == ERANGE || !end || *end) return false;
    auto rank = j.find("rank");
    if (rank == j.end() || !rank->is_number_integer()) return false;
    out.userId = Text(j, "userId");
    // Brings the rank into the range of a non-negative int: -1 becomes 0 and 3000000000 becomes
    // 2147483647.
    out.rank = static_cast<int>(std::clamp<int64_t>(rank->get<int64_t>(), 0, INT32_MAX));
    out.value = v;
    out.formattedValue = Text(j, "formattedValue");
    if (out.formattedValue.empty()) out.formattedValue = HttpGamesService::FormatScore(v);
    // A score without a user id is refused only here, after out has been filled, so callers must
    // ignore out when this returns false.
    return !out.userId.empty();
}

// Missing or non-integer members count as 0, so an absent range does not make a score answer fail.
int IntMember(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return 0;
    return static_cast<int>(std::clamp<int64_t>(it->get<int64_t>(), 0, INT32_MAX));
}

const char* StartName(host::LeaderboardStart s) {
    return s == host::LeaderboardStart::PlayerCentered ? "player" : "top";
}
const char* CollectionName(host::LeaderboardCollection c) {
    return c == host::LeaderboardCollection::Social ? "social" : "public";
}
const char* SpanName(host::LeaderboardTimeSpan s) {
    switch (s) {
        case host::LeaderboardTimeSpan::Daily:
            return "daily";
        case host::LeaderboardTimeSpan::Weekly:
            return "weekly";
        case host::LeaderboardTimeSpan::AllTime:
            break;
    }
    return "allTime";
}

}  // namespace

// An empty base_ is the mark of having no server: Call tests it and fails every request through
// the queue.
HttpGamesService::HttpGamesService(host::Http& http, Config config)
    : http_(http),
      base_(NormaliseServiceAddress(std::move(config.baseAddress), kTag, "games service")),
      dataFolder_(std::move(config.dataFolder)),
      name_(std::move(config.playerName)) {
    if (name_.empty()) name_ = SystemUserName();
    if (base_.empty()) host::Log::Info(kTag, "no games service address configured: signed out");
}

std::string HttpGamesService::SystemUserName() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // getpwuid_r returns 0 with found left null when the user has no entry, so both are tested.
    // pw_name points into the local buffer; returning a std::string copies it before the buffer
    // goes away.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return "Player";
}

std::string HttpGamesService::FormatScore(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the number of digits left, this one included, is a
        // multiple of three. For 1234567 that happens at i = 1 (six left) and i = 4 (three left);
        // the i > 0 test keeps 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string HttpGamesService::SecretPath() const {
    return (std::filesystem::path(dataFolder_) / kSecretFileName).string();
}

// Looks in memory, then in the file, and makes a new secret only when the file is missing. A file
// that exists but cannot be used gives an empty result and is never overwritten.
std::string HttpGamesService::ClaimSecret() {
    if (!secret_.empty()) return secret_;
    const std::string path = SecretPath();
    host::Bytes bytes;
    switch (WholeFile::Read(path, bytes, kTag, 4096)) {
        case WholeFile::Status::Read: {
            std::string text(bytes.begin(), bytes.end());
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            // A damaged secret is left as it is: a new one could never sign in under the name
            // the old one claimed, and the player may still restore it.
            if (!IsHexSecret(text)) {
                host::Log::Error(kTag, "the claim secret in " + path +
                                           " is damaged; signing in is not possible");
                return {};
            }
            secret_ = text;
            return secret_;
        }
        case WholeFile::Status::Missing:
            break;
        case WholeFile::Status::Unreadable:
        case WholeFile::Status::TooLarge:
            return {};
    }
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. It has to come before randombytes_buf.
    if (sodium_init() < 0) {
        host::Log::Error(kTag, "no random source for the claim secret");
        return {};
    }
    unsigned char raw[kSecretBytes];
    randombytes_buf(raw, sizeof raw);
    std::string hex(kSecretBytes * 2, '0');
    // The size passed includes the terminating zero, which lands on the string's own terminator at
    // index 64; the string keeps its 64 characters.
    sodium_bin2hex(hex.data(), hex.size() + 1, raw, sizeof raw);
    sodium_memzero(raw, sizeof raw);
    AtomicFile::Failure failure;
    // The secret has to be on disk before it is used. If a sign-in claimed the name with a secret
    // that was then lost, the next run would make a different one and be refused. Mode 0600 leaves
    // the file to its owner, and the newline is stripped again on reading.
    if (!AtomicFile::Write(path, hex + "\n", 0600, &failure)) {
        host::Log::Error(kTag, "the claim secret cannot be stored in " + path + ": " +
                                   failure.reason + "; not signing in");
        return {};
    }
    // Set only after the write succeeded, so a failed attempt is tried afresh by the next
    // Authenticate.
    secret_ = hex;
    return secret_;
}

// Sorts a finished request into no answer, refusal, unusable answer or success. Only success fills
// body; in the other cases it stays null, and find on null returns end(), so callbacks can look up
// members without a check.
HttpGamesService::Answer HttpGamesService::Read(const host::WebRequest& r) {
    Answer a;
    if (r.isNetworkError || r.aborted) {
        a.error =
            "games service unreachable: " + (r.error.empty() ? std::string("no answer") : r.error);
        return a;
    }
    // With exceptions off, text that is not JSON gives a discarded value. That matters only for a
    // successful status; a refusal may carry plain text, which is quoted below.
    nlohmann::json body = nlohmann::json::parse(r.text, nullptr, false);
    // Anything outside 200 to 299 is a refusal, redirects included. A code of 0 is let through,
    // and the body then decides.
    if (r.isHttpError || r.responseCode >= 300 || (r.responseCode != 0 && r.responseCode < 200)) {
        std::string reason = body.is_object() ? Text(body, "error") : std::string();
        if (reason.empty()) reason = r.text.substr(0, kQuotedBodyLimit);
        if (reason.empty()) reason = r.error.empty() ? "no reason given" : r.error;
        a.error =
            "the games service refused (HTTP " + std::to_string(r.responseCode) + "): " + reason;
        return a;
    }
    if (body.is_discarded() || !body.is_object()) {
        a.error = "the games service's answer is not a JSON object";
        return a;
    }
    a.success = true;
    a.body = std::move(body);
    return a;
}

// Logs now but delivers later, so a caller sees the same order of events whether its call failed
// at once or after a round trip.
void HttpGamesService::Fail(std::string error, Then then) {
    host::Log::Warning(kTag, error);
    ready_.emplace_back([then = std::move(then), error = std::move(error)] {
        Answer a;
        a.error = error;
        then(a);
    });
}

void HttpGamesService::Call(const std::string& path, const nlohmann::json& body, bool needsSession,
                            Then then) {
    // The early returns copy then instead of moving it, which keeps it whole for the push into
    // inFlight_ at the end. Having no address is checked first, so that reason is the one reported
    // when there is no session either.
    if (base_.empty()) return Fail(path + ": no games service address is configured", then);
    if (needsSession && token_.empty()) return Fail(path + ": " + kNotSignedIn, then);
    auto request = std::make_shared<host::WebRequest>();
    request->method = "POST";
    request->url = base_ + path;
    request->body = Dump(body);
    request->chunkedTransfer = false;
    request->headers = {{"Content-Type", "application/json; charset=utf-8"},
                        {"Accept", "application/json"}};
    // The token is copied into the header here, so clearing token_ afterwards does not affect a
    // request already built.
    if (needsSession) request->headers.emplace_back("Authorization", "Bearer " + token_);
    host::RequestPtr sent = http_.Send(request);
    if (!sent) return Fail(path + ": the HTTP client took no request", then);
    inFlight_.push_back(InFlight{std::move(sent), path, std::move(then)});
}

void HttpGamesService::Poll() {
    // Both lists are detached before any callback runs. A callback may start another call, which
    // adds to ready_ or inFlight_ and would invalidate an iterator over them; whatever it adds
    // waits for the next Poll.
    std::deque<std::function<void()>> ready;
    ready.swap(ready_);
    std::vector<InFlight> finished;
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        if (it->request->isDone) {
            finished.push_back(std::move(*it));
            it = inFlight_.erase(it);
        } else {
            ++it;
        }
    }
    // These failures were logged when they were queued, so they are only delivered here.
    for (auto& fn : ready) fn();
    for (auto& f : finished) {
        Answer a = Read(*f.request);
        // Offline is an ordinary state, told once as information; a refusal is a warning.
        if (!a.success && f.request->isNetworkError)
            host::Log::Info(kTag, f.path + ": " + a.error);
        else if (!a.success)
            host::Log::Warning(kTag, f.path + ": " + a.error);
        f.then(a);
    }
}

void HttpGamesService::Activate() {
    host::Log::Debug(kTag, base_.empty() ? std::string("games service active, with no server")
                                         : "games service active at " + base_);
}

void HttpGamesService::Authenticate(ResultCallback done) {
    auto finish = [done = std::move(done)](const Answer& a) {
        if (done) done(host::GamesResult{a.success, a.error});
    };
    // Checked before ClaimSecret, so a game without a server never creates a secret file. Call
    // reports the missing address through finish.
    if (base_.empty()) return Call("/games/sign-in", {}, false, finish);
    std::string secret = ClaimSecret();
    if (secret.empty()) return Fail("/games/sign-in: no claim secret to sign in with", finish);
    nlohmann::json body{{"userName", name_}, {"secret", secret}};
    // Capturing this holds because the callback lives in this object's own queues and is run by
    // its Poll. A sign-in that fails leaves token_ and the user fields as they were.
    Call("/games/sign-in", body, false, [this, finish](const Answer& a) {
        Answer out = a;
        if (a.success) {
            std::string token = Text(a.body, "sessionToken");
            std::string id = Text(a.body, "userId");
            // A successful status is not enough: without a token later calls could not be
            // authorised, and without an id LocalUser would be blank. Such an answer becomes a
            // failure, logged here because Poll saw it as a success.
            if (token.empty() || id.empty()) {
                out.success = false;
                out.error = "the games service's sign-in answer has no userId or sessionToken";
                host::Log::Warning(kTag, out.error);
            } else {
                // The session is stored before finish runs, so the caller's callback can already
                // make calls that need it.
                token_ = std::move(token);
                userId_ = std::move(id);
                userName_ = Text(a.body, "userName");
                if (userName_.empty()) userName_ = name_;
                host::Log::Info(kTag, "signed in as " + userName_ + " (" + userId_ + ")");
            }
        }
        finish(out);
    });
}

void HttpGamesService::SignOut() {
    if (token_.empty()) return;
    // The server ends the token; the local state is signed out at once whatever it answers.
    Call("/games/sign-out", nlohmann::json::object(), true, [](const Answer&) {});
    token_.clear();
    userId_.clear();
    userName_.clear();
    host::Log::Info(kTag, "signed out");
}

host::GamesUser HttpGamesService::LocalUser() const {
    if (token_.empty()) return {};
    return host::GamesUser{userId_, userName_, {}};
}

void HttpGamesService::ReportScore(const std::string& leaderboardId, uint64_t score,
                                   ResultCallback done) {
    // The score travels as decimal text, the form ReadScore takes back. A reader that keeps JSON
    // numbers as doubles would turn 9007199254740993 into 9007199254740992.
    Call("/games/scores/report",
         {{"leaderboardId", leaderboardId}, {"score", std::to_string(score)}}, true,
         [done = std::move(done)](const Answer& a) {
             if (done) done(host::GamesResult{a.success, a.error});
         });
}

void HttpGamesService::LoadScores(const host::ScoreQuery& query, ScoresCallback done) {
    // The row count is held to 1 through 25, so 0 asks for one row and 100 for 25. userIds is sent
    // only when the query names some.
    nlohmann::json body{{"leaderboardId", query.leaderboardId},
                        {"start", StartName(query.start)},
                        {"rowCount", std::clamp(query.rowCount, 1, 25)},
                        {"collection", CollectionName(query.collection)},
                        {"timeSpan", SpanName(query.timeSpan)}};
    if (!query.userIds.empty()) body["userIds"] = query.userIds;
    Call("/games/scores/load", body, true,
         [done = std::move(done), board = query.leaderboardId](const Answer& a) {
             host::ScoresResult r;
             r.leaderboardId = board;
             r.success = a.success;
             r.error = a.error;
             if (a.success) {
                 auto scores = a.body.find("scores");
                 if (scores != a.body.end() && scores->is_array()) {
                     for (const auto& s : *scores) {
                         host::LeaderboardScore score;
                         // A malformed row is skipped and the rest are kept, so the result can
                         // hold fewer scores than the server sent and still be a success.
                         if (ReadScore(s, score)) r.scores.push_back(std::move(score));
                     }
                 }
                 host::LeaderboardScore own;
                 // localUserScore stays unset when the member is absent or malformed, which
                 // differs from having a score of 0.
                 if (auto it = a.body.find("localUserScore");
                     it != a.body.end() && ReadScore(*it, own))
                     r.localUserScore = own;
                 r.rangeStart = IntMember(a.body, "rangeStart");
                 r.rangeCount = IntMember(a.body, "rangeCount");
             }
             if (done) done(r);
         });
}

void HttpGamesService::LoadUsers(const std::vector<std::string>& userIds, UsersCallback done) {
    Call("/games/users/load", {{"userIds", userIds}}, true,
         [done = std::move(done)](const Answer& a) {
             host::UsersResult r;
             r.success = a.success;
             r.error = a.error;
             if (auto it = a.body.find("users"); a.success && it != a.body.end() && it->is_array())
                 for (const auto& u : *it)
                     if (u.is_object() && !Text(u, "userId").empty())
                         r.users.push_back(
                             {Text(u, "userId"), Text(u, "userName"), Text(u, "imageUrl")});
             if (done) done(r);
         });
}

void HttpGamesService::ShowLeaderboardUI(std::string_view leaderboardId) {
    host::Log::Info(kTag, leaderboardId.empty()
                              ? std::string("leaderboards are shown by the game's own window")
                              : "leaderboard " + std::string(leaderboardId) +
                                    " is shown by the game's own window");
}

void HttpGamesService::ReportProgress(const std::string& achievementId, double percent,
                                      ResultCallback done) {
    auto finish = [done = std::move(done)](const Answer& a) {
        if (done) done(host::GamesResult{a.success, a.error});
    };
    // Tested before the clamp, which lets NaN through; the JSON library would then write it as
    // null. Finite values are clamped, so -5 is sent as 0 and 150 as 100.
    if (!std::isfinite(percent))
        return Fail("progress of " + achievementId + " is not a number", finish);
    Call("/games/achievements/report",
         {{"achievementId", achievementId}, {"percent", std::clamp(percent, 0.0, 100.0)}}, true,
         finish);
}

void HttpGamesService::LoadAchievements(AchievementsCallback done) {
    Call("/games/achievements/load", nlohmann::json::object(), true,
         [done = std::move(done)](const Answer& a) {
             host::AchievementsResult r;
             r.success = a.success;
             r.error = a.error;
             if (auto it = a.body.find("achievements");
                 a.success && it != a.body.end() && it->is_array()) {
                 for (const auto& e : *it) {
                     std::string id = Text(e, "achievementId");
                     auto p = e.find("percent");
                     // An entry that is not an object also ends here, since its id reads as empty.
                     if (id.empty() || p == e.end() || !p->is_number()) continue;
                     double percent = std::clamp(p->get<double>(), 0.0, 100.0);
                     // The last field is true only at a full 100: 99.9 gives false, while 130 is
                     // clamped to 100 and gives true.
                     r.achievements.push_back({id, percent, percent >= 100.0});
                 }
             }
             if (done) done(r);
         });
}

void HttpGamesService::ShowAchievementsUI() {
    host::Log::Info(kTag, "achievements are shown by the game's own window");
}

// The refusal is queued like any other failure, so the listener is not called while the game is
// still inside its create call. The shared pointer keeps it alive until Poll, and a null one is
// skipped.
void HttpGamesService::FailRoom(std::shared_ptr<host::RoomListener> listener) {
    host::Log::Warning(kTag, kRoomsUnavailable);
    ready_.emplace_back([listener = std::move(listener)] {
        if (listener) listener->OnRoomConnected(false, kRoomsUnavailable);
    });
}

void HttpGamesService::CreateQuickGame(uint32_t, uint32_t, uint32_t,
                                       std::shared_ptr<host::RoomListener> listener) {
    FailRoom(std::move(listener));
}

void HttpGamesService::CreateWithInvitationScreen(uint32_t, uint32_t, uint32_t,
                                                  std::shared_ptr<host::RoomListener> listener) {
    FailRoom(std::move(listener));
}

// Rooms never connect here, so the data is dropped and the result is false at once; there is no
// callback to wait for.
bool HttpGamesService::SendMessageToAll(bool, const host::Bytes& data) {
    host::Log::Warning(kTag, "message of " + std::to_string(data.size()) +
                                 " bytes not sent: no room is connected");
    return false;
}

}  // namespace desktop
