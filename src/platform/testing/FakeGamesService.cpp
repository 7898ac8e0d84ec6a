/*
 * Answers games service calls from scripted state and holds their callbacks back until Poll. A
 * call that takes a callback records itself, settles its result at once from the sign-in state and
 * the scripted outcome, and queues a closure carrying that result. Room events fed by a test join
 * the same queue, but look up the listener and change the room when they are delivered. Sharing
 * one queue keeps answers and room events in the order they were made. A create call must come
 * first, since it stores the listener that ConnectRoom and FailRoom require.
 */
#include "platform/testing/FakeGamesService.h"

#include <algorithm>

namespace testing {

namespace {
constexpr const char* kNotSignedIn = "the local user is not signed in";
}

FakeGamesService::FakeGamesService() : user_{"fake-player-1", "FakePlayer", {}} {}

void FakeGamesService::SetAuthenticateOutcome(bool success, std::string error) {
    authenticateSucceeds_ = success;
    authenticateError_ = std::move(error);
}

void FakeGamesService::SetReportsSucceed(bool succeed, std::string error) {
    reportsSucceed_ = succeed;
    reportError_ = std::move(error);
}

void FakeGamesService::SetScores(const std::string& leaderboardId, host::ScoresResult result) {
    result.leaderboardId = leaderboardId;
    scores_[leaderboardId] = std::move(result);
}

void FakeGamesService::Authenticate(ResultCallback done) {
    ++authenticateCalls;
    // The outcome is fixed here, so changing the script before Poll doesn't affect an attempt
    // already queued. The user counts as signed in from the delivery on, just before the callback
    // runs; a failed attempt leaves the sign-in state as it was.
    bool success = authenticateSucceeds_;
    std::string error = success ? std::string() : authenticateError_;
    Later([this, done = std::move(done), success, error] {
        if (success) signedIn_ = true;
        if (done) done(host::GamesResult{success, error});
    });
}

void FakeGamesService::SignOut() {
    ++signOutCalls;
    signedIn_ = false;
}

host::GamesUser FakeGamesService::LocalUser() const {
    // While signed out the caller gets a default user; the scripted one is kept for the next
    // sign-in.
    return signedIn_ ? user_ : host::GamesUser{};
}

void FakeGamesService::ReportScore(const std::string& leaderboardId, uint64_t score,
                                   ResultCallback done) {
    // Recorded before the checks, so refused reports are listed too. Not being signed in takes
    // precedence over the scripted error.
    scoreReports.push_back({leaderboardId, score});
    host::GamesResult r{true, {}};
    if (!signedIn_)
        r = {false, kNotSignedIn};
    else if (!reportsSucceed_)
        r = {false, reportError_};
    Later([done = std::move(done), r] {
        if (done) done(r);
    });
}

void FakeGamesService::LoadScores(const host::ScoreQuery& query, ScoresCallback done) {
    scoreQueries.push_back(query);
    host::ScoresResult r;
    if (!signedIn_) {
        r.error = kNotSignedIn;
    } else if (auto it = scores_.find(query.leaderboardId); it != scores_.end()) {
        // The scripted result is passed on with its own success flag, so a test can script a
        // failure for one leaderboard. One without a script succeeds with no scores.
        r = it->second;
    } else {
        r.success = true;
    }
    // Set on the failure path too, so the callback can tell which leaderboard an error belongs to.
    r.leaderboardId = query.leaderboardId;
    Later([done = std::move(done), r = std::move(r)] {
        if (done) done(r);
    });
}

void FakeGamesService::LoadUsers(const std::vector<std::string>& userIds, UsersCallback done) {
    userQueries.push_back(userIds);
    host::UsersResult r;
    if (!signedIn_) {
        r.error = kNotSignedIn;
    } else {
        r.success = true;
        // The answer follows the order of the requested ids and repeats duplicates, while unknown
        // ids are dropped without failing the query. Asking for "a", "x", "a" with just "a" known
        // gives two users and success.
        for (const auto& id : userIds) {
            if (id == user_.userId) {
                r.users.push_back(user_);
                continue;
            }
            auto it = std::find_if(knownUsers_.begin(), knownUsers_.end(),
                                   [&](const host::GamesUser& u) { return u.userId == id; });
            if (it != knownUsers_.end()) r.users.push_back(*it);
        }
    }
    Later([done = std::move(done), r = std::move(r)] {
        if (done) done(r);
    });
}

void FakeGamesService::ShowLeaderboardUI(std::string_view leaderboardId) {
    leaderboardScreens.emplace_back(leaderboardId);
}

void FakeGamesService::ReportProgress(const std::string& achievementId, double percent,
                                      ResultCallback done) {
    progressReports.push_back({achievementId, percent});
    host::GamesResult r{true, {}};
    if (!signedIn_)
        r = {false, kNotSignedIn};
    else if (!reportsSucceed_)
        r = {false, reportError_};
    if (r.success) {
        double& kept = achievements_[achievementId];
        // A new achievement starts at 0 and its progress never falls: 40 followed by 25 stays 40,
        // and 130 is kept as 100. This happens during the call, before the callback is delivered.
        kept = std::max(kept, std::clamp(percent, 0.0, 100.0));
    }
    Later([done = std::move(done), r] {
        if (done) done(r);
    });
}

void FakeGamesService::LoadAchievements(AchievementsCallback done) {
    ++achievementsQueries;
    host::AchievementsResult r;
    if (!signedIn_) {
        r.error = kNotSignedIn;
    } else {
        r.success = true;
        for (auto& [id, percent] : achievements_)
            r.achievements.push_back({id, percent, percent >= 100.0});
    }
    Later([done = std::move(done), r = std::move(r)] {
        if (done) done(r);
    });
}

void FakeGamesService::OpenRoom(const RoomRequest& request,
                                std::shared_ptr<host::RoomListener> listener) {
    roomRequests.push_back(request);
    // A new request replaces the previous listener without telling it. The room stays unconnected,
    // with no participants, until the event queued by ConnectRoom is delivered.
    listener_ = std::move(listener);
    connected_ = false;
    participants_.clear();
    selfId_.clear();
}

void FakeGamesService::CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents,
                                       uint32_t variant,
                                       std::shared_ptr<host::RoomListener> listener) {
    OpenRoom({minOpponents, maxOpponents, variant, false}, std::move(listener));
}

void FakeGamesService::CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents,
                                                  uint32_t variant,
                                                  std::shared_ptr<host::RoomListener> listener) {
    OpenRoom({minOpponents, maxOpponents, variant, true}, std::move(listener));
}

bool FakeGamesService::SendMessageToAll(bool reliable, const host::Bytes& data) {
    // The message is recorded even without a connected room; the return value tells the caller
    // whether there was one.
    sentMessages.push_back({reliable, data});
    return connected_;
}

std::optional<host::RoomParticipant> FakeGamesService::GetSelf() const {
    if (!connected_) return std::nullopt;
    for (const auto& p : participants_)
        if (p.participantId == selfId_) return p;
    return std::nullopt;
}

std::vector<host::RoomParticipant> FakeGamesService::GetConnectedParticipants() const {
    if (!connected_) return {};
    return participants_;
}

void FakeGamesService::LeaveRoom() {
    ++leaveRoomCalls;
    if (!listener_) return;
    // The room is gone at once, while the notice waits for Poll. The closure holds the listener
    // itself and uses Later directly, because Room would find listener_ empty at delivery and drop
    // the notice. Without a listener the call is counted and nothing is queued.
    auto listener = std::move(listener_);
    listener_.reset();
    connected_ = false;
    participants_.clear();
    Later([listener] { listener->OnLeftRoom(); });
}

void FakeGamesService::Room(std::function<void(host::RoomListener&)> fn) {
    // The listener is looked up when the event is delivered: a room left in between hears
    // nothing more.
    Later([this, fn = std::move(fn)] {
        if (listener_) fn(*listener_);
    });
}

bool FakeGamesService::ConnectRoom(host::RoomParticipant self,
                                   std::vector<host::RoomParticipant> others) {
    // Checked when the test calls. True means that the event was queued, not that the listener has
    // heard it.
    if (!listener_) return false;
    Room([this, self = std::move(self), others = std::move(others)](host::RoomListener& l) {
        // The room is filled in before the callback, so the listener can already use GetSelf and
        // send messages inside it.
        connected_ = true;
        selfId_ = self.participantId;
        participants_.clear();
        participants_.push_back(self);
        participants_.insert(participants_.end(), others.begin(), others.end());
        l.OnRoomConnected(true, {});
    });
    return true;
}

bool FakeGamesService::FailRoom(std::string error) {
    if (!listener_) return false;
    Room([this, error = std::move(error)](host::RoomListener& l) {
        // The listener is kept alive here because listener_ may be its last owner and l refers to
        // the same object. The room is cleared before the callback, so a listener that asks for a
        // new room inside it doesn't have that request wiped afterwards.
        auto keep = listener_;
        listener_.reset();
        connected_ = false;
        participants_.clear();
        l.OnRoomConnected(false, error);
    });
    return true;
}

void FakeGamesService::FeedSetupProgress(float percent) {
    Room([percent](host::RoomListener& l) { l.OnRoomSetupProgress(percent); });
}

void FakeGamesService::FeedPeersConnected(std::vector<host::RoomParticipant> peers) {
    Room([this, peers = std::move(peers)](host::RoomListener& l) {
        std::vector<std::string> ids;
        for (const auto& p : peers) {
            // The listener is given ids alone, so the full records must be in the list before it
            // looks them up.
            participants_.push_back(p);
            ids.push_back(p.participantId);
        }
        l.OnPeersConnected(ids);
    });
}

void FakeGamesService::FeedPeersDisconnected(std::vector<std::string> participantIds) {
    Room([this, ids = std::move(participantIds)](host::RoomListener& l) {
        std::erase_if(participants_, [&](const host::RoomParticipant& p) {
            return std::find(ids.begin(), ids.end(), p.participantId) != ids.end();
        });
        l.OnPeersDisconnected(ids);
    });
}

void FakeGamesService::FeedParticipantLeft(host::RoomParticipant participant) {
    Room([this, participant = std::move(participant)](host::RoomListener& l) {
        std::erase_if(participants_, [&](const host::RoomParticipant& p) {
            return p.participantId == participant.participantId;
        });
        // The captured participant is const inside the closure, so a copy is marked as
        // disconnected, whatever flag the test passed in.
        host::RoomParticipant gone = participant;
        gone.isConnected = false;
        l.OnParticipantLeft(gone);
    });
}

void FakeGamesService::FeedMessage(const std::string& senderId, host::Bytes data, bool reliable) {
    Room([this, senderId, data = std::move(data), reliable](host::RoomListener& l) {
        // The connection is tested at delivery. A message fed right after ConnectRoom arrives in
        // the same Poll, since the connect event runs first; one fed ahead of it is dropped.
        if (connected_) l.OnRealTimeMessageReceived(reliable, senderId, data);
    });
}

void FakeGamesService::FeedLeftRoom() {
    Room([this](host::RoomListener& l) {
        // As in FailRoom, this keeps the listener alive through its own callback after listener_
        // is reset.
        auto keep = listener_;
        listener_.reset();
        connected_ = false;
        participants_.clear();
        l.OnLeftRoom();
    });
}

void FakeGamesService::Poll() {
    std::deque<std::function<void()>> due;
    // Taking the queue out first lets callbacks make new calls: their answers go into the emptied
    // queue and wait for the next Poll. Iterating pending_ itself would break when a callback
    // appends to it.
    due.swap(pending_);
    for (auto& fn : due) fn();
}

}  // namespace testing
