/*
 * Runs the HTTP player backend against a small in-memory server on a loopback port, once with each
 * of two HTTP clients. A call travels from the backend into the client's queue, is carried out as
 * the client is polled, and comes back to the callback when the backend is polled. The fixture's
 * Await and Pump drive that cycle and bound its time. The server answers on other threads, so a
 * mutex guards its state, and it records each backend request so that tests can check paths,
 * headers and the absence of traffic.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ServiceTestSupport.h"
#include "platform/desktop/CurlHttp.h"
#include "platform/desktop/HttpPlayerBackend.h"
#include "support/LoopbackServer.h"
#include "support/RefusingPort.h"

namespace {

using nlohmann::json;

// The backend protocol of docs/backend-protocol.md, served in memory from a loopback port.
class BackendServer {
 public:
    // What is kept of a request for later checks. A header that was not sent is stored as an empty
    // string, which is how a test sees that no authorization was given.
    struct Seen {
        std::string path;
        std::string authorization;
        std::string contentType;
    };
    // What the server does instead of answering properly.
    enum class Misbehave { No, Error500, PlainText503, NotJson, LoginWithoutToken };

    // The route is registered before Start(), so no request can arrive without a handler. The lock
    // covers the whole handler, which lets Handle, Login and Board use the state without locking
    // again; locking this mutex a second time in them would deadlock. A request is recorded before
    // it is handled, so refused ones are seen too.
    BackendServer() {
        httplib::Server& server = server_.Server();
        server.Post(R"(/backend/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            seen_.push_back({req.path, req.get_header_value("Authorization"),
                             req.get_header_value("Content-Type")});
            Handle(req, res);
        });
        server_.Start();
    }
    // Before the state its handlers use goes.
    ~BackendServer() { server_.Stop(); }

    bool Serving() const { return server_.Port() > 0; }
    std::string Base() const { return server_.Url(""); }
    // Returns a copy made under the lock, so the test can walk through it while the server goes on
    // adding requests.
    std::vector<Seen> SeenRequests() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Lists the sessions that are still open, so tokens dropped by ForgetSessions no longer
    // appear.
    std::vector<std::string> IssuedTokens() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (auto& [token, player] : sessions_) out.push_back(token);
        return out;
    }
    void SetMisbehave(Misbehave m) {
        std::lock_guard lock(mutex_);
        misbehave_ = m;
    }
    // Accounts and players stay; only the tokens go. A client that still holds one then gets a
    // 401, as with an expired session.
    void ForgetSessions() {
        std::lock_guard lock(mutex_);
        sessions_.clear();
    }
    // Sets the entries served for any version other than kCurrentVersion. They must be a JSON
    // array, since paging goes by index.
    void SetPreviousWeek(json entries) {
        std::lock_guard lock(mutex_);
        previous_ = std::move(entries);
    }

 private:
    struct Player {
        std::string id;
        std::string displayName;
        std::string avatarUrl;
        std::map<std::string, std::string> data;
        std::map<std::string, int> statistics;
    };
    static constexpr int kCurrentVersion = 42;

    static void Reply(httplib::Response& res, int status, const json& body) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    }

    // Must be called with mutex_ held. The checks run in a fixed order: scripted misbehaviour, a
    // valid body, login, session, and then the endpoint. Branches that have something to return
    // reply themselves, and plain writes fall through to the empty object at the end.
    void Handle(const httplib::Request& req, httplib::Response& res) {
        switch (misbehave_) {
            case Misbehave::Error500:
                return Reply(res, 500, {{"error", "database is locked"}});
            case Misbehave::PlainText503:
                res.status = 503;
                res.set_content("Service Unavailable", "text/plain");
                return;
            // No status is set, so httplib sends a 200. The client has to notice the bad answer
            // from the body alone.
            case Misbehave::NotJson:
                res.set_content("<html>hello</html>", "text/html");
                return;
            // LoginWithoutToken also comes through here, because the request is handled normally
            // and only Login leaves the token out.
            default:
                break;
        }
        // With exceptions turned off, a malformed body gives a discarded value. That is not an
        // object either, so one check covers both cases.
        json body = json::parse(req.body, nullptr, false);
        if (!body.is_object()) return Reply(res, 400, {{"error", "the body is not a JSON object"}});
        // Login comes before the session check because a client has no token until it has logged
        // in.
        if (req.path == "/backend/login") return Login(body, res);

        // rfind with position 0 tests for a prefix, and "Bearer " is seven characters long, so
        // "Bearer secret-1-P1000" looks up "secret-1-P1000". A missing header or an unknown token
        // both end in the 401.
        std::string auth = req.get_header_value("Authorization");
        auto session =
            auth.rfind("Bearer ", 0) == 0 ? sessions_.find(auth.substr(7)) : sessions_.end();
        if (session == sessions_.end()) return Reply(res, 401, {{"error", "invalid session"}});
        Player& p = players_[session->second];

        if (req.path == "/backend/profile/display-name") {
            p.displayName = body.value("displayName", "");
        } else if (req.path == "/backend/profile/avatar-url") {
            p.avatarUrl = body.value("avatarUrl", "");
        } else if (req.path == "/backend/user-data/update") {
            // Writes key by key, so keys that are not in the request keep their old values.
            for (auto& [k, v] : body["data"].items()) p.data[k] = v.get<std::string>();
        } else if (req.path == "/backend/user-data/get") {
            return Reply(res, 200, {{"data", p.data}});
        } else if (req.path == "/backend/statistics/update") {
            // A new value replaces the old one; nothing is added up.
            for (auto& s : body["statistics"])
                p.statistics[s["name"].get<std::string>()] = s["value"].get<int>();
        } else if (req.path == "/backend/statistics/get") {
            json list = json::array();
            for (auto& [name, value] : p.statistics)
                list.push_back({{"name", name}, {"value", value}});
            return Reply(res, 200, {{"statistics", list}});
        } else if (req.path == "/backend/leaderboard/get" ||
                   req.path == "/backend/leaderboard/around-player") {
            // A request without a version means the current week. For any other version the stored
            // entries are served whatever statistic was named.
            int version = body.value("version", kCurrentVersion);
            json entries =
                version == kCurrentVersion ? Board(body.value("statistic", "")) : previous_;
            // Requests around a player are paged like the others: without a startPosition they
            // begin at 0, and the page holds maxResults entries, or 10 if none is given. With two
            // ranked players both are returned.
            int start = body.value("startPosition", 0);
            int max = body.value("maxResults", 10);
            json page = json::array();
            // The page ends at the end of the list or after max entries, whichever comes first:
            // two entries with start 0 and max 3 give two, and with max 1 they give one.
            for (int i = start; i < static_cast<int>(entries.size()) && i < start + max; ++i)
                page.push_back(entries[i]);
            return Reply(res, 200, {{"version", version}, {"entries", page}});
        } else {
            return Reply(res, 404, {{"error", "no such endpoint"}});
        }
        Reply(res, 200, json::object());
    }

    // Ranks the players from the highest value down and numbers them from 0, so values 9 and 4 get
    // positions 0 and 1. Players without the statistic are left out instead of counting as zero.
    json Board(const std::string& statistic) {
        std::vector<const Player*> ranked;
        for (auto& [id, p] : players_)
            if (p.statistics.count(statistic)) ranked.push_back(&p);
        // players_ is ordered by id and the sort is stable, so equal values stay in id order and
        // the ranking is the same on each run.
        std::stable_sort(ranked.begin(), ranked.end(), [&](const Player* a, const Player* b) {
            return a->statistics.at(statistic) > b->statistics.at(statistic);
        });
        json out = json::array();
        for (size_t i = 0; i < ranked.size(); ++i)
            out.push_back({{"playerId", ranked[i]->id},
                           {"displayName", ranked[i]->displayName},
                           {"value", ranked[i]->statistics.at(statistic)},
                           {"position", i},
                           {"avatarUrl", ranked[i]->avatarUrl}});
        return out;
    }

    void Login(const json& body, httplib::Response& res) {
        bool byDevice = body.contains("deviceId"), byCustom = body.contains("customId");
        // The two flags are equal when both ids are given or neither is, and both cases are
        // refused.
        if (byDevice == byCustom)
            return Reply(res, 400, {{"error", "exactly one of deviceId and customId"}});
        // The prefix keeps the two kinds of id apart: a device id and a custom id with the same
        // text are different accounts.
        std::string key = byDevice ? "device:" + body["deviceId"].get<std::string>()
                                   : "custom:" + body["customId"].get<std::string>();
        bool created = false;
        auto it = accounts_.find(key);
        if (it == accounts_.end()) {
            if (!body.value("createAccount", false))
                return Reply(res, 404, {{"error", "no account for this id"}});
            // Uses the number of accounts before the insertion, so the first player is P1000 and
            // the second P1001. Accounts are never removed, so an id is not given out twice.
            std::string id = "P" + std::to_string(1000 + accounts_.size());
            it = accounts_.emplace(key, id).first;
            players_[id].id = id;
            created = true;
        }
        // The counter makes each token new, even for the same player, and earlier sessions stay
        // open. The log check in a later test searches for the "secret-" prefix.
        std::string token = "secret-" + std::to_string(++tokens_) + "-" + it->second;
        sessions_[token] = it->second;
        json answer = {{"playerId", it->second}, {"newlyCreated", created}};
        // The session is stored even when the answer leaves its token out, so the fault shows only
        // in the reply.
        if (misbehave_ != Misbehave::LoginWithoutToken) answer["sessionToken"] = token;
        Reply(res, 200, answer);
    }

    test_support::LoopbackServer server_;
    // Guards the members below it, which are touched both by the server's handlers and by the
    // test's own thread.
    std::mutex mutex_;
    std::vector<Seen> seen_;
    Misbehave misbehave_ = Misbehave::No;
    std::map<std::string, std::string> accounts_;  // login key -> player id
    std::map<std::string, Player> players_;
    std::map<std::string, std::string> sessions_;  // token -> player id
    int tokens_ = 0;
    json previous_ = json::array();
};

// An HTTP client over cpp-httplib for the loopback tests, run at Poll() time like the desktop
// client, so nothing finishes inside the call that started it.
class LoopbackClient : public host::Http {
 public:
    host::RequestPtr Get(const std::string& url) override {
        auto r = std::make_shared<host::WebRequest>();
        r->method = "GET";
        r->url = url;
        return Send(r);
    }
    host::RequestPtr Post(const std::string& url, const host::Form& form, bool chunked) override {
        auto r = std::make_shared<host::WebRequest>();
        r->method = "POST";
        r->url = url;
        r->body = host::EncodeForm(form);
        r->chunkedTransfer = chunked;
        r->headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        return Send(r);
    }
    host::RequestPtr GetPicture(const std::string& url) override { return Get(url); }
    // Only queues the request. The caller and the queue share one object, so the caller sees the
    // result once Poll() has filled it in.
    host::RequestPtr Send(host::RequestPtr request) override {
        queue_.push_back(request);
        return request;
    }
    // The request stays in the queue and in Pending() until the next Poll(), which skips it
    // because isDone is already set.
    void Abort(const host::RequestPtr& request) override {
        request->isDone = request->isNetworkError = request->aborted = true;
        request->error = "aborted";
    }
    // Takes the whole queue out before working on it. A moved-from vector has no specified
    // content, so clear() is needed to be certain that it starts empty for the next requests.
    void Poll() override {
        auto queue = std::move(queue_);
        queue_.clear();
        for (auto& r : queue)
            if (!r->isDone) Perform(*r);
    }
    size_t Pending() const override { return queue_.size(); }

 private:
    // Carries out one request and blocks until it is answered or fails, which is why isDone can be
    // set as soon as the call returns.
    static void Perform(host::WebRequest& r) {
        size_t scheme = r.url.find("://");
        size_t slash = r.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        httplib::Client client(r.url.substr(0, slash));
        client.set_connection_timeout(2);
        std::string path = slash == std::string::npos ? "/" : r.url.substr(slash);
        httplib::Headers headers;
        // Post takes the content type as an argument of its own, so it is picked out of the
        // headers here; left among them it could be sent twice.
        std::string contentType = "text/plain";
        for (auto& [k, v] : r.headers) {
            if (k == "Content-Type")
                contentType = v;
            else
                headers.emplace(k, v);
        }
        httplib::Result res = r.method == "POST" ? client.Post(path, headers, r.body, contentType)
                                                 : client.Get(path, headers);
        r.isDone = true;
        // No response at all is a network error with no status code. A response of 400 or above is
        // an HTTP error that keeps its text, so the backend can quote the server's message.
        if (!res) {
            r.isNetworkError = true;
            r.error = httplib::to_string(res.error());
            return;
        }
        r.responseCode = res->status;
        r.text = res->body;
        r.isHttpError = res->status >= 400;
        if (r.isHttpError) r.error = "HTTP " + std::to_string(res->status);
    }

    std::vector<host::RequestPtr> queue_;
};

// Each test runs against the desktop client and the loopback client.
class HttpPlayerBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
    // Chooses the client by the test parameter. The desktop client is first tried with a harmless
    // request, and the test is skipped if that client turns custom requests down.
    void SetUp() override {
        ASSERT_TRUE(server.Serving());
        if (GetParam() == "curl") {
            http = std::make_unique<desktop::CurlHttp>();
            // The host interface's default Send() refuses custom requests at once: the desktop
            // client does not override it yet.
            auto probe = std::make_shared<host::WebRequest>();
            probe->method = "POST";
            // The path lies outside /backend/, so the probe is not recorded and the tests can
            // count their own requests exactly.
            probe->url = server.Base() + "/probe";
            probe->headers = {{"Content-Type", "application/json"}};
            host::RequestPtr sent = http->Send(probe);
            if (sent->isDone && sent->error.find("cannot send") != std::string::npos)
                GTEST_SKIP() << "desktop::CurlHttp does not send requests with headers yet";
            while (!sent->isDone) http->Poll();
        } else {
            http = std::make_unique<LoopbackClient>();
        }
    }

    // The backend is built on *http, so it must not outlive the fixture's client. The tests keep
    // it in a local variable, which is destroyed first.
    std::unique_ptr<desktop::HttpPlayerBackend> Backend(std::string base) {
        desktop::HttpPlayerBackend::Config config;
        config.baseAddress = std::move(base);
        config.titleId = "EN";
        return std::make_unique<desktop::HttpPlayerBackend>(*http, std::move(config));
    }

    // Frames until `done` holds (bounded, so a broken client fails instead of hanging).
    bool Pump(desktop::HttpPlayerBackend& backend, const std::function<bool()>& done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            // HTTP is polled first, so a response that arrives in this frame can reach the
            // backend's callback in the same frame.
            http->Poll();
            backend.Poll();
            // Sleeps only while the answer is still missing. This keeps the loop from spinning and
            // leaves time to the server's threads.
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Hands the call a callback that stores the result, checks that it did not run inside the
    // call, and pumps until it has. If the time runs out, the expectation fails and a default R is
    // returned, so the caller never reads an empty optional.
    template <typename R, typename Call>
    R Await(desktop::HttpPlayerBackend& backend, Call call) {
        std::optional<R> result;
        call([&](const R& r) { result = r; });
        EXPECT_FALSE(result) << "never inside the call";
        EXPECT_TRUE(Pump(backend, [&] { return result.has_value(); }));
        return result.value_or(R{});
    }

    host::LoginResult LoginDevice(desktop::HttpPlayerBackend& b, const std::string& id) {
        return Await<host::LoginResult>(b, [&](auto cb) { b.LoginWithDeviceId(id, true, cb); });
    }

    // Declared before http, so the client is destroyed while the server still exists.
    BackendServer server;
    std::unique_ptr<host::Http> http;
};

TEST_P(HttpPlayerBackendTest, LoginCreatesTheAccountOnceAndOpensASession) {
    // The base ends in a slash on purpose: the recorded paths below must still be
    // "/backend/login", without a doubled slash.
    auto backend = Backend(server.Base() + "/");
    host::LoginResult first = LoginDevice(*backend, "device-1");
    ASSERT_TRUE(first.success) << first.error;
    EXPECT_TRUE(first.newlyCreated);
    EXPECT_TRUE(backend->IsLoggedIn());
    EXPECT_EQ(backend->PlayerId(), first.playerId);

    host::LoginResult again = LoginDevice(*backend, "device-1");
    EXPECT_FALSE(again.newlyCreated);
    EXPECT_EQ(again.playerId, first.playerId);

    auto custom = Await<host::LoginResult>(
        *backend, [&](auto cb) { backend->LoginWithCustomId("Nightowl", false, cb); });
    EXPECT_FALSE(custom.success);
    EXPECT_NE(custom.error.find("HTTP 404"), std::string::npos) << custom.error;
    EXPECT_NE(custom.error.find("no account for this id"), std::string::npos) << custom.error;
    EXPECT_EQ(backend->PlayerId(), first.playerId) << "a failed login keeps the session";

    auto seen = server.SeenRequests();
    ASSERT_EQ(seen.size(), 3u);
    // The second and third logins were made with a session already open, and they must not send it
    // either.
    for (const auto& s : seen) {
        EXPECT_EQ(s.path, "/backend/login");
        EXPECT_TRUE(s.authorization.empty());
        EXPECT_EQ(s.contentType.rfind("application/json", 0), 0u) << s.contentType;
    }
}

// A login by custom id carries the games-service session that proves the name, and waits for
// it while the sign-in is still under way; with none in time it fails without a request.
TEST_P(HttpPlayerBackendTest, ACustomIdLoginCarriesTheGamesServiceSession) {
    std::string credential;
    desktop::HttpPlayerBackend::Config config;
    config.baseAddress = server.Base();
    config.titleId = "EN";
    // The lambda reads the variable by reference, so the value assigned further down reaches the
    // backend while it is waiting.
    config.customIdCredential = [&credential] { return credential; };
    config.credentialWaitSeconds = 5;
    desktop::HttpPlayerBackend waiting(*http, config);
    std::optional<host::LoginResult> result;
    waiting.LoginWithCustomId("Nightowl", true, [&](const host::LoginResult& r) { result = r; });
    // Twenty frames without a sleep pass well within the five seconds allowed, so the login must
    // still be waiting afterwards and not have failed.
    for (int i = 0; i < 20; ++i) {
        http->Poll();
        waiting.Poll();
    }
    EXPECT_FALSE(result) << "waits for the sign-in";
    EXPECT_TRUE(server.SeenRequests().empty());
    credential = "games-session-token";
    EXPECT_TRUE(Pump(waiting, [&] { return result.has_value(); }));
    ASSERT_TRUE(result && result->success) << (result ? result->error : "");
    auto seen = server.SeenRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].authorization, "Bearer games-session-token");

    // An empty credential together with a wait of 0 seconds makes the login give up without
    // waiting for a sign-in.
    config.customIdCredential = [] { return std::string(); };
    config.credentialWaitSeconds = 0;
    desktop::HttpPlayerBackend never(*http, config);
    result.reset();
    never.LoginWithCustomId("Nightowl", true, [&](const host::LoginResult& r) { result = r; });
    EXPECT_TRUE(Pump(never, [&] { return result.has_value(); }));
    EXPECT_FALSE(result->success);
    EXPECT_NE(result->error.find("no games-service session"), std::string::npos) << result->error;
    // The count is still the one request of the first backend, so the failed login sent nothing.
    EXPECT_EQ(server.SeenRequests().size(), 1u);
}

TEST_P(HttpPlayerBackendTest, ProfileDataStatisticsAndLeaderboardsRoundTrip) {
    services_test::LogRecorder log;
    // A second player with a higher value, 9 against 4, so that the ranking has an order to check
    // and the player under test is not first.
    auto other = Backend(server.Base());
    ASSERT_TRUE(LoginDevice(*other, "device-other").success);
    Await<host::BackendResult>(*other, [&](auto cb) { other->UpdateDisplayName("Leader", cb); });
    Await<host::BackendResult>(*other, [&](auto cb) {
        other->UpdatePlayerStatistics({{"duelwins", 9}}, cb);
    });

    auto backend = Backend(server.Base());
    ASSERT_TRUE(LoginDevice(*backend, "device-1").success);
    auto ok = [&](auto call) {
        host::BackendResult r = Await<host::BackendResult>(*backend, call);
        EXPECT_TRUE(r.success) << r.error;
    };
    ok([&](auto cb) { backend->UpdateDisplayName("Nightowl", cb); });
    ok([&](auto cb) { backend->UpdateAvatarUrl("3", cb); });
    // The note holds Greek letters and a symbol, which shows that text outside ASCII survives the
    // JSON both ways.
    host::UserData data = {{"moneywon", "5000000"}, {"experience", "25"}, {"note", "Ηλιος ☀"}};
    ok([&](auto cb) { backend->UpdateUserData(data, cb); });
    ok([&](auto cb) { backend->UpdateUserData({{"experience", "400"}}, cb); });
    ok([&](auto cb) { backend->UpdatePlayerStatistics({{"duelwins", 4}}, cb); });

    auto read = Await<host::UserDataResult>(*backend, [&](auto cb) { backend->GetUserData(cb); });
    ASSERT_TRUE(read.success) << read.error;
    // The second update named only experience, so the expected data changes in that key and keeps
    // moneywon and note.
    data["experience"] = "400";
    EXPECT_EQ(read.data, data);

    auto stats =
        Await<host::StatisticsResult>(*backend, [&](auto cb) { backend->GetPlayerStatistics(cb); });
    ASSERT_EQ(stats.statistics.size(), 1u);
    EXPECT_EQ(stats.statistics[0].name, "duelwins");
    EXPECT_EQ(stats.statistics[0].value, 4);

    auto top = Await<host::LeaderboardResult>(
        *backend, [&](auto cb) { backend->GetLeaderboard("duelwins", 0, 3, std::nullopt, cb); });
    ASSERT_TRUE(top.success) << top.error;
    EXPECT_EQ(top.version, 42);
    ASSERT_EQ(top.entries.size(), 2u);
    EXPECT_EQ(top.entries[0].displayName, "Leader");
    EXPECT_EQ(top.entries[0].statValue, 9);
    EXPECT_EQ(top.entries[1].playerId, backend->PlayerId());
    // Positions count from 0, so the player in second place has position 1.
    EXPECT_EQ(top.entries[1].position, 1);
    EXPECT_EQ(top.entries[1].avatarUrl, "3");

    server.SetPreviousWeek(json::array({{{"playerId", "P9"},
                                         {"displayName", "LastWeek"},
                                         {"value", 30},
                                         {"position", 0},
                                         {"avatarUrl", ""}}}));
    // Version 41 is not the server's current one, so the answer comes from the entries set just
    // above and not from the live ranking.
    auto previous = Await<host::LeaderboardResult>(
        *backend, [&](auto cb) { backend->GetLeaderboard("duelwins", 0, 1, 41, cb); });
    EXPECT_EQ(previous.version, 41);
    ASSERT_EQ(previous.entries.size(), 1u);
    EXPECT_EQ(previous.entries[0].displayName, "LastWeek");

    auto around = Await<host::LeaderboardResult>(
        *backend, [&](auto cb) { backend->GetLeaderboardAroundPlayer("duelwins", 10, cb); });
    EXPECT_EQ(around.entries.size(), 2u);

    // Every call after the login carried its session, and no session ever reached the log.
    std::vector<std::string> tokens = server.IssuedTokens();
    // Logins are left out because they carry no session. For the rest, the part after the seven
    // characters of "Bearer " must be a token the server really issued.
    for (const auto& s : server.SeenRequests()) {
        if (s.path == "/backend/login") continue;
        ASSERT_EQ(s.authorization.rfind("Bearer secret-", 0), 0u) << s.path;
        EXPECT_NE(std::find(tokens.begin(), tokens.end(), s.authorization.substr(7)), tokens.end());
    }
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("secret-"), std::string::npos) << line;
}

TEST_P(HttpPlayerBackendTest, CallsBeforeALoginFailWithoutReachingTheServer) {
    auto backend = Backend(server.Base());
    auto data = Await<host::UserDataResult>(*backend, [&](auto cb) { backend->GetUserData(cb); });
    auto board = Await<host::LeaderboardResult>(
        *backend, [&](auto cb) { backend->GetLeaderboardAroundPlayer("duelwins", 10, cb); });
    EXPECT_FALSE(data.success);
    EXPECT_EQ(data.error, "not logged in to the backend");
    EXPECT_FALSE(board.success);
    // The errors alone would not prove this: the server must not have seen a request either.
    EXPECT_TRUE(server.SeenRequests().empty());
}

TEST_P(HttpPlayerBackendTest, ServerFailuresGiveAClearErrorAndKeepTheState) {
    // Pairs a way of misbehaving with the pieces of text the login error must contain, so the
    // status and the server's own message are both checked without fixing the full wording.
    struct Case {
        BackendServer::Misbehave how;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {BackendServer::Misbehave::Error500, {"HTTP 500", "database is locked"}},
        {BackendServer::Misbehave::PlainText503, {"HTTP 503", "Service Unavailable"}},
        {BackendServer::Misbehave::NotJson, {"not a JSON object"}},
        {BackendServer::Misbehave::LoginWithoutToken, {"no playerId or sessionToken"}},
    };
    for (const Case& c : cases) {
        server.SetMisbehave(c.how);
        // A new backend for each case, so no state from one failure can affect the next.
        auto backend = Backend(server.Base());
        host::LoginResult login = LoginDevice(*backend, "device-1");
        EXPECT_FALSE(login.success);
        for (const auto& f : c.fragments)
            EXPECT_NE(login.error.find(f), std::string::npos) << login.error;
        EXPECT_FALSE(backend->IsLoggedIn());
    }

    server.SetMisbehave(BackendServer::Misbehave::No);
    auto backend = Backend(server.Base());
    ASSERT_TRUE(LoginDevice(*backend, "device-1").success);
    // The client still believes it is logged in, so the update is sent and it is the server that
    // refuses it with a 401.
    server.ForgetSessions();
    auto expired = Await<host::BackendResult>(*backend, [&](auto cb) {
        backend->UpdateUserData({{"moneywon", "1"}}, cb);
    });
    EXPECT_FALSE(expired.success);
    EXPECT_NE(expired.error.find("HTTP 401"), std::string::npos) << expired.error;
    EXPECT_NE(expired.error.find("invalid session"), std::string::npos) << expired.error;
}

TEST_P(HttpPlayerBackendTest, AnUnreachableServerFailsEveryCallAndPlayGoesOn) {
    test_support::RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    auto backend = Backend("http://127.0.0.1:" + std::to_string(refusing.Port()));
    host::LoginResult login = LoginDevice(*backend, "device-1");
    EXPECT_FALSE(login.success);
    // Only the beginning is compared, because the reason after it comes from the HTTP client and
    // differs between the two.
    EXPECT_EQ(login.error.rfind("backend unreachable: ", 0), 0u) << login.error;
    EXPECT_FALSE(backend->IsLoggedIn());
    EXPECT_EQ(backend->Pending(), 0u);
}

TEST_P(HttpPlayerBackendTest, WithoutAUsableAddressNothingIsSent) {
    // Empty, blank and non-HTTP addresses all have to end up as an empty BaseAddress(), and the
    // login then fails with the same error for each.
    for (const char* base : {"", "  ", "ftp://127.0.0.1:21", "file:///etc/passwd"}) {
        auto backend = Backend(base);
        EXPECT_TRUE(backend->BaseAddress().empty()) << base;
        host::LoginResult login = LoginDevice(*backend, "device-1");
        EXPECT_FALSE(login.success);
        EXPECT_EQ(login.error, "no backend address is configured");
        EXPECT_EQ(http->Pending(), 0u);
    }
    EXPECT_TRUE(server.SeenRequests().empty());
}

// SetUp compares the value with "curl" and uses the loopback client for anything else. The value
// also becomes part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Clients, HttpPlayerBackendTest, ::testing::Values("loopback", "curl"),
                         [](const auto& info) { return info.param; });

}  // namespace
