/*
 * Exercises the scripted games service double: sign-in, score and achievement reports, queries,
 * and real-time rooms. Requests are recorded as they are made, while answers and room callbacks
 * wait in a queue until Poll. Room tests pass in a listener that turns each callback into a text
 * line, so one vector comparison checks the content, the order and the participant list seen at
 * that moment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/FakeGamesService.h"

namespace {

// Writes each room callback as a line, with the participant count the game would see in it.
class RecordingListener : public host::RoomListener {
 public:
    // Keeps only a reference, so the service must outlive any callback; the tests declare it
    // before the listener.
    explicit RecordingListener(const host::GamesService& service) : service_(service) {}
    void OnRoomSetupProgress(float percent) override {
        Add("progress " + std::to_string(static_cast<int>(percent)));
    }
    void OnRoomConnected(bool success, const std::string& error) override {
        // The error is appended only when there is one, giving "connected" on success and "failed
        // no opponent found" on a failure with that reason.
        Add(std::string(success ? "connected" : "failed") + (error.empty() ? "" : " " + error));
    }
    void OnLeftRoom() override { Add("left"); }
    void OnParticipantLeft(const host::RoomParticipant& p) override {
        Add("participant left " + p.participantId);
    }
    void OnPeersConnected(const std::vector<std::string>& ids) override {
        Add("peers connected " + Join(ids));
    }
    void OnPeersDisconnected(const std::vector<std::string>& ids) override {
        Add("peers disconnected " + Join(ids));
    }
    void OnRealTimeMessageReceived(bool reliable, const std::string& sender,
                                   const host::Bytes& data) override {
        // Logs the payload size instead of its bytes, so two reliable bytes from p2 read "message
        // p2 2 r".
        Add("message " + sender + " " + std::to_string(data.size()) + (reliable ? " r" : " u"));
    }

    std::vector<std::string> events;

 private:
    static std::string Join(const std::vector<std::string>& ids) {
        std::string out;
        for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
        return out;
    }
    // The count is read while the callback runs, not when the test compares. A list updated too
    // late or too early would therefore show up as a wrong number in brackets.
    void Add(std::string line) {
        events.push_back(line + " [" + std::to_string(service_.GetConnectedParticipants().size()) +
                         "]");
    }
    const host::GamesService& service_;
};

TEST(FakeGamesService, SignInOutcomeArrivesOnPollOnly) {
    struct Case {
        bool succeeds;
        std::string error;
    };
    for (const Case& c : {Case{true, ""}, Case{false, "sign-in cancelled"}}) {
        testing::FakeGamesService games;
        games.SetLocalUser({"g-7", "Nightowl", "https://pics/7.png"});
        games.SetAuthenticateOutcome(c.succeeds, c.error);
        std::vector<host::GamesResult> answers;
        games.Authenticate([&](const host::GamesResult& r) { answers.push_back(r); });

        EXPECT_TRUE(answers.empty()) << "never inside the call";
        EXPECT_FALSE(games.IsAuthenticated());
        games.Poll();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].success, c.succeeds);
        EXPECT_EQ(answers[0].error, c.error);
        EXPECT_EQ(games.IsAuthenticated(), c.succeeds);
        // The configured user becomes visible only after a successful sign-in; a failed one leaves
        // the name empty.
        EXPECT_EQ(games.LocalUser().userName, c.succeeds ? "Nightowl" : "");
        EXPECT_EQ(games.authenticateCalls, 1);
    }
}

TEST(FakeGamesService, ReportsAreRecordedAndFailWhileSignedOutOrScriptedToFail) {
    testing::FakeGamesService games;
    std::vector<host::GamesResult> answers;
    auto keep = [&](const host::GamesResult& r) { answers.push_back(r); };

    // Sent while signed out, this report is still recorded, but its answer fails with a non-empty
    // error.
    games.ReportScore("board-bank", 1000, keep);
    games.SetSignedIn(true);
    games.ReportScore("board-bank", 2000, keep);
    games.ReportProgress("ach-first", 100, keep);
    // The outcome is fixed when a report is made, not when it is delivered. All four answers are
    // still waiting here, yet the two reports sent after sign-in succeed and only the later one
    // gets "quota".
    games.SetReportsSucceed(false, "quota");
    games.ReportScore("board-daily", 5, keep);
    games.Poll();

    ASSERT_EQ(answers.size(), 4u);
    EXPECT_FALSE(answers[0].success);
    EXPECT_FALSE(answers[0].error.empty());
    EXPECT_TRUE(answers[1].success);
    EXPECT_TRUE(answers[2].success);
    EXPECT_FALSE(answers[3].success);
    EXPECT_EQ(answers[3].error, "quota");
    // The failed score reports count too; the achievement is kept separately under Achievements().
    ASSERT_EQ(games.scoreReports.size(), 3u);
    EXPECT_EQ(games.scoreReports[0].leaderboardId, "board-bank");
    EXPECT_EQ(games.scoreReports[1].score, 2000u);
    EXPECT_EQ(games.Achievements().at("ach-first"), 100.0);
}

TEST(FakeGamesService, QueriesAnswerWithScriptedScoresAndKnownUsers) {
    testing::FakeGamesService games;
    games.SetSignedIn(true);
    host::ScoresResult scripted;
    scripted.success = true;
    scripted.scores = {{"g-1", 1, 900, "900"}, {"g-2", 2, 800, "800"}};
    scripted.rangeStart = 1;
    scripted.rangeCount = 2;
    // The scripted result carries no leaderboard id of its own, so the "board-daily" checked later
    // is filled in from the key or the query.
    games.SetScores("board-daily", scripted);
    games.AddUser({"g-2", "Second", ""});

    host::ScoreQuery query;
    query.leaderboardId = "board-daily";
    query.start = host::LeaderboardStart::PlayerCentered;
    query.rowCount = 5;
    query.timeSpan = host::LeaderboardTimeSpan::Daily;
    host::ScoresResult scores;
    host::UsersResult users;
    games.LoadScores(query, [&](const host::ScoresResult& r) { scores = r; });
    // Of these three ids, "g-2" was added above and "fake-player-1" is known to the double without
    // being added. The answer keeps the order asked for, so they land at indexes 0 and 1.
    games.LoadUsers({"g-2", "unknown", "fake-player-1"},
                    [&](const host::UsersResult& r) { users = r; });
    games.Poll();

    ASSERT_EQ(scores.scores.size(), 2u);
    EXPECT_EQ(scores.leaderboardId, "board-daily");
    EXPECT_EQ(scores.scores[1].userId, "g-2");
    ASSERT_EQ(games.scoreQueries.size(), 1u);
    EXPECT_EQ(games.scoreQueries[0].rowCount, 5);
    EXPECT_EQ(games.scoreQueries[0].timeSpan, host::LeaderboardTimeSpan::Daily);
    ASSERT_EQ(users.users.size(), 2u) << "unknown ids are left out";
    EXPECT_EQ(users.users[0].userName, "Second");
    EXPECT_EQ(users.users[1].userId, "fake-player-1");
}

TEST(FakeGamesService, RoomEventsReachTheListenerWithTheParticipantListAlreadyChanged) {
    testing::FakeGamesService games;
    auto listener = std::make_shared<RecordingListener>(games);
    games.CreateQuickGame(1, 1, 14, listener);
    ASSERT_EQ(games.roomRequests.size(), 1u);
    EXPECT_EQ(games.roomRequests[0].variant, 14u);
    EXPECT_FALSE(games.roomRequests[0].invitationScreen);

    // Connecting answers the pending room request. The connection, progress and message are all
    // queued, then delivered in this order by one poll, with two participants: the local player
    // and p2.
    EXPECT_TRUE(games.ConnectRoom({"me", "Me", true}, {{"p2", "Other", true}}));
    games.FeedSetupProgress(20);
    games.FeedMessage("p2", {1, 'S'});
    EXPECT_TRUE(listener->events.empty());
    games.Poll();
    EXPECT_EQ(games.GetSelf()->participantId, "me");

    EXPECT_TRUE(games.SendMessageToAll(true, {1, 'R', 0, 0, 0, 0}));
    // Both changes are queued before a single poll, yet each callback sees its own state: 2 + 1 =
    // 3 when p3 joins, then 3 - 2 = 1 when p2 and p3 drop. Each list change must be applied right
    // before its callback, not all at once.
    games.FeedPeersConnected({{"p3", "Third", true}});
    games.FeedPeersDisconnected({"p2", "p3"});
    games.Poll();

    games.LeaveRoom();
    // A message fed after leaving is dropped, so "left [0]" stays the last line.
    games.FeedMessage("p2", {1, 'A'});
    games.Poll();

    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"connected [2]", "progress 20 [2]", "message p2 2 r [2]",
                                        "peers connected p3 [3]", "peers disconnected p2,p3 [1]",
                                        "left [0]"}));
    ASSERT_EQ(games.sentMessages.size(), 1u);
    EXPECT_EQ(games.sentMessages[0].data.size(), 6u);
    EXPECT_FALSE(games.SendMessageToAll(true, {1, 'S'})) << "no room after leaving";
}

TEST(FakeGamesService, FailedRoomReportsTheReasonAndDropsTheListener) {
    testing::FakeGamesService games;
    auto listener = std::make_shared<RecordingListener>(games);
    games.CreateWithInvitationScreen(1, 1, 3, listener);
    EXPECT_TRUE(games.roomRequests[0].invitationScreen);
    ASSERT_TRUE(games.ConnectRoom({"me", "Me", true}, {{"p2", "Other", true}}));
    games.Poll();
    // Discards the "connected" line so the comparison below covers only the departure and the
    // failure.
    listener->events.clear();

    games.FeedParticipantLeft({"p2", "Other", true});
    // Failing works on a room that is already connected. It empties the participant list before
    // the callback, hence [0], and the service then lets go of the listener, so a second call
    // finds no room and returns false.
    EXPECT_TRUE(games.FailRoom("no opponent found"));
    games.Poll();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"participant left p2 [1]",
                                                          "failed no opponent found [0]"}));
    EXPECT_FALSE(games.HasListener());
    EXPECT_FALSE(games.FailRoom()) << "nothing to fail without a room";
}

}  // namespace
