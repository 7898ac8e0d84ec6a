/*
 * Each request is recorded first, then put to Failure(), and its result is queued for Poll() to
 * deliver. Account changes and reads happen during the call itself, so a queued answer shows the
 * state at that time. The login session is the exception: it starts only when Poll() delivers a
 * successful login. A test must therefore poll between logging in and making calls that need a
 * login.
 */
#include "platform/testing/FakePlayerBackend.h"

namespace testing {

namespace {
constexpr const char* kNotLoggedIn = "not logged in to the backend";
}

// For a known login id this replaces only the player id and keeps the account's names, data and
// statistics. The returned reference stays valid as more accounts are added, because std::map does
// not move its nodes.
FakePlayerBackend::Account& FakePlayerBackend::AddAccount(const std::string& loginId,
                                                          const std::string& playerId) {
    Account& a = accounts_[loginId];
    a.playerId = playerId;
    return a;
}

FakePlayerBackend::Account* FakePlayerBackend::FindAccount(const std::string& loginId) {
    auto it = accounts_.find(loginId);
    return it == accounts_.end() ? nullptr : &it->second;
}

FakePlayerBackend::Account* FakePlayerBackend::Current() {
    return currentLoginId_.empty() ? nullptr : FindAccount(currentLoginId_);
}

std::string FakePlayerBackend::PlayerId() const {
    auto it = accounts_.find(currentLoginId_);
    return it == accounts_.end() ? std::string() : it->second.playerId;
}

void FakePlayerBackend::SetOffline(bool offline, std::string error) {
    offline_ = offline;
    offlineError_ = std::move(error);
}

void FakePlayerBackend::FailNextCalls(int count, std::string error) {
    failNext_ = count;
    failError_ = std::move(error);
}

void FakePlayerBackend::SetLeaderboard(const std::string& statistic, std::optional<int> version,
                                       host::LeaderboardResult result) {
    // Version -1 is the key for the current board, so nullopt and an explicit -1 reach the same
    // entry.
    boards_[{statistic, version.value_or(-1)}] = std::move(result);
}

void FakePlayerBackend::SetLeaderboardAroundPlayer(const std::string& statistic,
                                                   host::LeaderboardResult result) {
    around_[statistic] = std::move(result);
}

// Has a side effect: it uses up one scripted failure, so a request must ask exactly once. Offline
// is tested first and leaves the count alone: after FailNextCalls(2), a call made offline still
// leaves two failures for later. A scripted failure also comes before the login check, so it is
// spent even by a call without a session.
std::optional<std::string> FakePlayerBackend::Failure(bool needsLogin) {
    if (offline_) return offlineError_;
    if (failNext_ > 0) {
        --failNext_;
        return failError_;
    }
    if (needsLogin && !IsLoggedIn()) return std::string(kNotLoggedIn);
    return std::nullopt;
}

void FakePlayerBackend::Login(const LoginCall& call, LoginCallback done) {
    logins.push_back(call);
    host::LoginResult r;
    if (auto failure = Failure(false)) {
        r.error = *failure;
    } else if (call.id.empty()) {
        r.error = "no id to log in with";
    } else if (Account* existing = FindAccount(call.id)) {
        r.success = true;
        r.playerId = existing->playerId;
    } else if (!call.createAccount) {
        r.error = "no account for this id";
    } else {
        // The account exists from this moment, although the session waits for Poll(). A second
        // login with the same id before then finds it and reports newlyCreated as false. The first
        // account made this way gets the player id FAKE1.
        Account& created = AddAccount(call.id, "FAKE" + std::to_string(++createdAccounts_));
        r.success = true;
        r.newlyCreated = true;
        r.playerId = created.playerId;
    }
    // The session begins when the answer arrives, as over the wire.
    Later([this, r, id = call.id, done = std::move(done)] {
        // Set before the callback runs, so the callback can already make calls that need a login.
        // A failed login leaves an earlier session in place, and of several successful logins the
        // last one delivered wins.
        if (r.success) currentLoginId_ = id;
        if (done) done(r);
    });
}

void FakePlayerBackend::LoginWithDeviceId(const std::string& deviceId, bool createAccount,
                                          LoginCallback done) {
    Login({true, deviceId, createAccount}, std::move(done));
}

void FakePlayerBackend::LoginWithCustomId(const std::string& customId, bool createAccount,
                                          LoginCallback done) {
    Login({false, customId, createAccount}, std::move(done));
}

void FakePlayerBackend::Simple(const std::optional<std::string>& failure,
                               const std::function<void()>& apply, ResultCallback done) {
    host::BackendResult r{!failure, failure.value_or(std::string())};
    // The change is applied now, not on Poll(), so a GetUserData() issued right after an update
    // already sees it. Callers pass Failure(true), so apply runs only with a session, and
    // Current() can then be dereferenced: accounts are not removed once added.
    if (r.success) apply();
    Later([r, done = std::move(done)] {
        if (done) done(r);
    });
}

void FakePlayerBackend::UpdateDisplayName(const std::string& displayName, ResultCallback done) {
    displayNames.push_back(displayName);
    Simple(
        Failure(true), [this, displayName] { Current()->displayName = displayName; },
        std::move(done));
}

void FakePlayerBackend::UpdateAvatarUrl(const std::string& avatarUrl, ResultCallback done) {
    avatarUrls.push_back(avatarUrl);
    Simple(
        Failure(true), [this, avatarUrl] { Current()->avatarUrl = avatarUrl; }, std::move(done));
}

void FakePlayerBackend::UpdateUserData(const host::UserData& data, ResultCallback done) {
    userDataUpdates.push_back(data);
    Simple(
        Failure(true),
        [this, data] {
            // Merges key by key: stored a=1, b=2 updated with b=3 becomes a=1, b=3.
            for (const auto& [k, v] : data) Current()->data[k] = v;
        },
        std::move(done));
}

void FakePlayerBackend::GetUserData(UserDataCallback done) {
    ++userDataGets;
    host::UserDataResult r;
    if (auto failure = Failure(true)) {
        r.error = *failure;
    } else {
        r.success = true;
        r.data = Current()->data;
    }
    Later([r = std::move(r), done = std::move(done)] {
        if (done) done(r);
    });
}

void FakePlayerBackend::UpdatePlayerStatistics(const std::vector<host::StatisticValue>& statistics,
                                               ResultCallback done) {
    statisticUpdates.push_back(statistics);
    Simple(
        Failure(true),
        [this, statistics] {
            // Values replace the stored ones and are not summed; if a name occurs twice in one
            // call, the later value stays.
            for (const auto& s : statistics) Current()->statistics[s.name] = s.value;
        },
        std::move(done));
}

void FakePlayerBackend::GetPlayerStatistics(StatisticsCallback done) {
    ++statisticsGets;
    host::StatisticsResult r;
    if (auto failure = Failure(true)) {
        r.error = *failure;
    } else {
        r.success = true;
        // The map yields the statistics in name order, not in the order they were sent.
        for (const auto& [name, value] : Current()->statistics)
            r.statistics.push_back({name, value});
    }
    Later([r = std::move(r), done = std::move(done)] {
        if (done) done(r);
    });
}

void FakePlayerBackend::GetLeaderboard(const std::string& statistic, int startPosition,
                                       int maxResults, std::optional<int> version,
                                       LeaderboardCallback done) {
    leaderboardCalls.push_back({statistic, false, startPosition, maxResults, version});
    host::LeaderboardResult r;
    if (auto failure = Failure(true)) {
        r.error = *failure;
    } else {
        // A board with no script is not an error: the answer is a default result, carrying the
        // requested version if one was given. The start position and result limit are only
        // recorded, so a scripted board comes back whole.
        auto it = boards_.find({statistic, version.value_or(-1)});
        if (it != boards_.end())
            r = it->second;
        else if (version)
            r.version = *version;
        // Set after the copy, so a scripted result is reported as a success whatever its own flag
        // held.
        r.success = true;
    }
    Later([r = std::move(r), done = std::move(done)] {
        if (done) done(r);
    });
}

void FakePlayerBackend::GetLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                                   LeaderboardCallback done) {
    leaderboardCalls.push_back({statistic, true, 0, maxResults, std::nullopt});
    host::LeaderboardResult r;
    if (auto failure = Failure(true)) {
        r.error = *failure;
    } else {
        if (auto it = around_.find(statistic); it != around_.end()) r = it->second;
        r.success = true;
    }
    Later([r = std::move(r), done = std::move(done)] {
        if (done) done(r);
    });
}

void FakePlayerBackend::Poll() {
    std::deque<std::function<void()>> due;
    // Swapping the queue out first lets a callback make new requests without disturbing this loop;
    // their answers wait for the next Poll().
    due.swap(pending_);
    for (auto& fn : due) fn();
}

}  // namespace testing
