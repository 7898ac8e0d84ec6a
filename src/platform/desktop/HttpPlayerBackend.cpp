/*
 * Sends login, profile, user-data, statistic and leaderboard calls as JSON POSTs to a backend and
 * turns the answers into typed results. Requests go through Call, which puts them in inFlight_ or,
 * when they cannot be sent, queues an error callback in ready_; Poll later delivers both. A login
 * has to succeed first, since its token is attached to the other calls. A custom-id login may need
 * a credential that is not there yet, so it is parked in waiting_ and Poll looks again until the
 * credential appears or the deadline passes.
 */
#include "platform/desktop/HttpPlayerBackend.h"

#include <algorithm>
#include <limits>

#include "host/log.h"
#include "platform/desktop/ServiceAddress.h"

namespace desktop {

namespace {

constexpr const char* kTag = "PlayerBackend";
constexpr const char* kNotLoggedIn = "not logged in to the backend";
constexpr size_t kQuotedBodyLimit = 200;

// Text that is not valid UTF-8, for instance in a display name, is sent with replacement
// characters instead of making dump throw.
std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Gives "" for a missing key or a value that is not a string, so an empty result covers both and
// needs one test.
std::string Text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A JSON integer that fits in 32 bits.
bool Int32(const nlohmann::json& object, const char* key, int32_t& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return false;
    // The parser stores non-negative integers as unsigned, and these must be compared as such.
    // Read as int64_t, 18446744073709551615 would become -1 and pass the range check below; here
    // it is refused, as is 2147483648. On a false return out is left unchanged.
    if (it->is_number_unsigned()) {
        uint64_t v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    int64_t v = it->get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

HttpPlayerBackend::HttpPlayerBackend(host::Http& http, Config config)
    : http_(http),
      base_(NormaliseServiceAddress(std::move(config.baseAddress), kTag, "backend")),
      titleId_(std::move(config.titleId)) {
    // This callback supplies the proof for custom-id logins. When it is not set, such a login goes
    // out at once without a bearer header.
    customIdCredential_ = std::move(config.customIdCredential);
    credentialWaitSeconds_ = config.credentialWaitSeconds;
    if (base_.empty()) host::Log::Info(kTag, "no backend address configured: playing offline");
}

// Only a 2xx status, or a code of 0, with a JSON object as its body counts as success. Nothing is
// logged here: the error text travels in the Answer to whoever made the call.
HttpPlayerBackend::Answer HttpPlayerBackend::Read(const host::WebRequest& r) {
    Answer a;
    if (r.isNetworkError || r.aborted) {
        a.error = "backend unreachable: " + (r.error.empty() ? std::string("no answer") : r.error);
        return a;
    }
    nlohmann::json body = nlohmann::json::parse(r.text, nullptr, false);
    if (r.isHttpError || r.responseCode >= 400 || (r.responseCode != 0 && r.responseCode < 200) ||
        (r.responseCode >= 300 && r.responseCode < 400)) {
        // The reason is the first of these that is not empty: the body's "error" member, the first
        // 200 bytes of the raw answer, the client's own error, a fixed phrase. A proxy's HTML page
        // is thus quoted, but cut short.
        std::string reason = body.is_object() ? Text(body, "error") : std::string();
        if (reason.empty()) {
            reason = r.text.substr(0, kQuotedBodyLimit);
            if (reason.empty()) reason = r.error.empty() ? "no reason given" : r.error;
        }
        a.error =
            "backend refused the request (HTTP " + std::to_string(r.responseCode) + "): " + reason;
        return a;
    }
    if (body.is_discarded() || !body.is_object()) {
        a.error = "the backend's answer is not a JSON object";
        return a;
    }
    a.success = true;
    a.body = std::move(body);
    return a;
}

// The callback never runs inside this method, even when the call fails at once; it waits for Poll.
// bearer is used only when needsLogin is false, since a logged-in call sends the session token
// instead.
void HttpPlayerBackend::Call(const std::string& path, const nlohmann::json& body, bool needsLogin,
                             Then then, const std::string& bearer) {
    std::string error;
    if (base_.empty())
        error = "no backend address is configured";
    else if (needsLogin && sessionToken_.empty())
        error = kNotLoggedIn;
    if (!error.empty()) {
        // The error is held in the closure and the Answer is built when Poll runs it, with a null
        // body. Callbacks must look at success before they rely on any member.
        ready_.emplace_back([then = std::move(then), error] {
            Answer a;
            a.error = error;
            then(a);
        });
        return;
    }
    auto request = std::make_shared<host::WebRequest>();
    request->method = "POST";
    request->url = base_ + path;
    request->body = Dump(body);
    request->chunkedTransfer = false;
    request->headers = {{"Content-Type", "application/json; charset=utf-8"},
                        {"Accept", "application/json"}};
    if (needsLogin)
        request->headers.emplace_back("Authorization", "Bearer " + sessionToken_);
    else if (!bearer.empty())
        request->headers.emplace_back("Authorization", "Bearer " + bearer);
    host::RequestPtr sent = http_.Send(request);
    if (!sent) {
        ready_.emplace_back([then = std::move(then)] {
            Answer a;
            a.error = "backend unreachable: the HTTP client took no request";
            then(a);
        });
        return;
    }
    // The request is kept here until its isDone is set; there is no timeout at this level.
    inFlight_.push_back(InFlight{std::move(sent), path, std::move(then)});
}

void HttpPlayerBackend::Poll() {
    std::deque<std::function<void()>> ready;
    // The work is moved out of the members before any callback runs, because callbacks may log in
    // or call again and so change these containers. What they add is handled by a later Poll.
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
    // A custom-id login goes out once its credential is there, or fails at its deadline.
    if (!waiting_.empty()) {
        std::vector<WaitingLogin> waiting;
        // Swapped out because Login can put an entry back into waiting_ while this loop is
        // running.
        waiting.swap(waiting_);
        const auto now = std::chrono::steady_clock::now();
        // Asked once per Poll for the whole list, and only while a login is waiting.
        const std::string credential = customIdCredential_ ? customIdCredential_() : std::string();
        for (auto& w : waiting) {
            // The credential is tested before the deadline, so one that arrives in the very Poll
            // where time runs out is still used. Login asks the callback again itself, as the
            // value read here is not passed on.
            if (!credential.empty()) {
                Login("customId", w.customId, w.createAccount, std::move(w.done));
            } else if (now >= w.deadline) {
                host::LoginResult r;
                r.error = "no games-service session to prove the custom id with";
                if (w.done) w.done(r);
            } else {
                // Still waiting: the entry goes back with its old deadline, so repeated polling
                // does not extend the wait.
                waiting_.push_back(std::move(w));
            }
        }
    }
    for (auto& fn : ready) fn();
    // A failure is logged by whoever asked, once, with what it meant to the game.
    for (auto& f : finished) f.then(Read(*f.request));
}

// member is both the JSON key that carries the id and the choice between the two kinds of login.
// It is kept as a bare pointer in a queued callback, so it must be a string literal or live as
// long.
void HttpPlayerBackend::Login(const char* member, const std::string& id, bool createAccount,
                              LoginCallback done) {
    if (id.empty()) {
        ready_.emplace_back([done = std::move(done), member] {
            host::LoginResult r;
            r.error = std::string("no ") + member + " to log in with";
            if (done) done(r);
        });
        return;
    }
    std::string credential;
    // The string_view makes this compare characters; == on two char pointers would compare
    // addresses.
    if (std::string_view(member) == "customId" && customIdCredential_) {
        credential = customIdCredential_();
        if (credential.empty()) {
            // The wait is given in seconds as a double, and the cast turns it into whole clock
            // ticks: 2.5 becomes two and a half seconds on the steady clock, which changes of the
            // system time do not move.
            auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(credentialWaitSeconds_));
            waiting_.push_back(
                {id, createAccount, std::move(done), std::chrono::steady_clock::now() + wait});
            return;
        }
    }
    // For a device login this gives an object with deviceId, createAccount and titleId. The
    // credential is not part of it; it goes in the Authorization header.
    nlohmann::json body = {{member, id}, {"createAccount", createAccount}, {"titleId", titleId_}};
    Call(
        "/backend/login", body, false,
        [this, done = std::move(done)](const Answer& a) {
            host::LoginResult r;
            r.success = a.success;
            r.error = a.error;
            if (a.success) {
                std::string playerId = Text(a.body, "playerId");
                std::string token = Text(a.body, "sessionToken");
                // A later call needs the token, so a successful answer that lacks it or the player
                // id is turned into a failure and any earlier session stays in place.
                if (playerId.empty() || token.empty()) {
                    r.success = false;
                    r.error = "the backend's login answer has no playerId or sessionToken";
                } else {
                    auto created = a.body.find("newlyCreated");
                    r.playerId = playerId;
                    // Only a JSON true counts as a new account; a missing member or a value such
                    // as 1 gives false.
                    r.newlyCreated = created != a.body.end() && created->is_boolean() && *created;
                    // The id was copied into the result above, so it can be moved now. Both
                    // members are set before done runs, which lets done make calls that need the
                    // login.
                    playerId_ = std::move(playerId);
                    sessionToken_ = std::move(token);
                    host::Log::Info(kTag, "logged in as " + playerId_ +
                                              (r.newlyCreated ? " (new account)" : ""));
                }
            }
            if (done) done(r);
        },
        credential);
}

void HttpPlayerBackend::LoginWithDeviceId(const std::string& deviceId, bool createAccount,
                                          LoginCallback done) {
    Login("deviceId", deviceId, createAccount, std::move(done));
}

void HttpPlayerBackend::LoginWithCustomId(const std::string& customId, bool createAccount,
                                          LoginCallback done) {
    Login("customId", customId, createAccount, std::move(done));
}

// For calls where only success or failure matters; whatever the answer's body holds is dropped.
void HttpPlayerBackend::Simple(const std::string& path, const nlohmann::json& body,
                               ResultCallback done) {
    Call(path, body, true, [done = std::move(done)](const Answer& a) {
        if (done) done(host::BackendResult{a.success, a.error});
    });
}

void HttpPlayerBackend::UpdateDisplayName(const std::string& displayName, ResultCallback done) {
    Simple("/backend/profile/display-name", {{"displayName", displayName}}, std::move(done));
}

void HttpPlayerBackend::UpdateAvatarUrl(const std::string& avatarUrl, ResultCallback done) {
    Simple("/backend/profile/avatar-url", {{"avatarUrl", avatarUrl}}, std::move(done));
}

void HttpPlayerBackend::UpdateUserData(const host::UserData& data, ResultCallback done) {
    // Starts as an explicit object because a default json value is null: empty user data is sent
    // as {} and not as null.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [k, v] : data) values[k] = v;
    Simple("/backend/user-data/update", {{"data", std::move(values)}}, std::move(done));
}

void HttpPlayerBackend::GetUserData(UserDataCallback done) {
    Call("/backend/user-data/get", nlohmann::json::object(), true,
         [done = std::move(done)](const Answer& a) {
             host::UserDataResult r;
             r.success = a.success;
             r.error = a.error;
             if (a.success) {
                 auto data = a.body.find("data");
                 // Three cases: an object is copied, a missing or null member means no data yet
                 // and stays a success, and any other type becomes a failure so that it is not
                 // mistaken for an empty store. Within the object, values that are not strings are
                 // left out.
                 if (data != a.body.end() && data->is_object()) {
                     for (auto& [k, v] : data->items())
                         if (v.is_string()) r.data[k] = v.get<std::string>();
                 } else if (data != a.body.end() && !data->is_null()) {
                     r.success = false;
                     r.error = "the backend's user data is not an object";
                 }
             }
             if (done) done(r);
         });
}

void HttpPlayerBackend::UpdatePlayerStatistics(const std::vector<host::StatisticValue>& statistics,
                                               ResultCallback done) {
    // An explicit array, so an empty list of statistics is sent as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : statistics) list.push_back({{"name", s.name}, {"value", s.value}});
    Simple("/backend/statistics/update", {{"statistics", std::move(list)}}, std::move(done));
}

void HttpPlayerBackend::GetPlayerStatistics(StatisticsCallback done) {
    Call("/backend/statistics/get", nlohmann::json::object(), true,
         [done = std::move(done)](const Answer& a) {
             host::StatisticsResult r;
             r.success = a.success;
             r.error = a.error;
             if (a.success) {
                 auto list = a.body.find("statistics");
                 if (list != a.body.end() && list->is_array()) {
                     for (auto& item : *list) {
                         host::StatisticValue s;
                         // An entry is dropped when its value is absent, fractional or beyond 32
                         // bits, so 5000000000 vanishes from the list instead of being cut to a
                         // wrong number. The other entries are kept.
                         if (!item.is_object() || !Int32(item, "value", s.value)) continue;
                         s.name = Text(item, "name");
                         if (!s.name.empty()) r.statistics.push_back(std::move(s));
                     }
                 }
             }
             if (done) done(r);
         });
}

// Shared by both leaderboard calls, which differ only in path and body. An answer without an
// entries array is a success with no rows.
void HttpPlayerBackend::Leaderboard(const std::string& path, const nlohmann::json& body,
                                    LeaderboardCallback done) {
    Call(path, body, true, [done = std::move(done)](const Answer& a) {
        host::LeaderboardResult r;
        r.success = a.success;
        r.error = a.error;
        if (a.success) {
            int32_t version = 0;
            // Left unset when the answer has no usable version, so a caller can tell that apart
            // from version 0.
            if (Int32(a.body, "version", version)) r.version = version;
            auto list = a.body.find("entries");
            if (list != a.body.end() && list->is_array()) {
                for (auto& item : *list) {
                    if (!item.is_object()) continue;
                    host::LeaderboardEntry e;
                    int32_t position = 0;
                    // A row needs both numbers to be placed and is skipped without them. The texts
                    // below may be missing and are then empty.
                    if (!Int32(item, "value", e.statValue) || !Int32(item, "position", position))
                        continue;
                    e.position = position;
                    e.playerId = Text(item, "playerId");
                    e.displayName = Text(item, "displayName");
                    e.avatarUrl = Text(item, "avatarUrl");
                    r.entries.push_back(std::move(e));
                }
            }
        }
        if (done) done(r);
    });
}

void HttpPlayerBackend::GetLeaderboard(const std::string& statistic, int startPosition,
                                       int maxResults, std::optional<int> version,
                                       LeaderboardCallback done) {
    nlohmann::json body = {{"statistic", statistic},
                           {"startPosition", std::max(0, startPosition)},
                           {"maxResults", maxResults}};
    if (version) body["version"] = *version;
    Leaderboard("/backend/leaderboard/get", body, std::move(done));
}

void HttpPlayerBackend::GetLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                                   LeaderboardCallback done) {
    // The body names no player: the session token in the header is all that tells the backend
    // whose surroundings are meant.
    Leaderboard("/backend/leaderboard/around-player",
                {{"statistic", statistic}, {"maxResults", maxResults}}, std::move(done));
}

}  // namespace desktop
