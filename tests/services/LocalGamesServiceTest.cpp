/*
 * Exercises the games service that keeps sign-in, best scores and achievement progress in one JSON
 * file in a given folder. Requests are answered by callbacks that run on Poll, so the helpers
 * SignIn, Scores and Report each make their request, poll once and return what the callback left.
 * Signing in has to come before scores can be reported or loaded, and it is remembered in the
 * file. Building a second service on the same folder plays the part of a restart.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServiceTestSupport.h"
#include "platform/desktop/LocalGamesService.h"

namespace {

using services_test::LogRecorder;
using services_test::TempFolder;

// The callback writes into a local, which works because the one Poll runs it before the function
// returns. Had it not run, the caller would get a default result.
host::GamesResult SignIn(desktop::LocalGamesService& games) {
    host::GamesResult result;
    games.Authenticate([&](const host::GamesResult& r) { result = r; });
    games.Poll();
    return result;
}

// An empty list of user ids sets no filter and brings the local player's score, while a list
// without that player brings no scores.
host::ScoresResult Scores(desktop::LocalGamesService& games, const std::string& board,
                          std::vector<std::string> userIds = {}) {
    host::ScoreQuery q;
    q.leaderboardId = board;
    q.userIds = std::move(userIds);
    host::ScoresResult result;
    games.LoadScores(q, [&](const host::ScoresResult& r) { result = r; });
    games.Poll();
    return result;
}

// All reports are queued before a single Poll, so this also covers several requests waiting at
// once. The answers are listed in the order in which the callbacks ran.
std::vector<bool> Report(desktop::LocalGamesService& games, const std::string& board,
                         std::vector<uint64_t> scores) {
    std::vector<bool> answers;
    for (uint64_t s : scores)
        games.ReportScore(board, s,
                          [&](const host::GamesResult& r) { answers.push_back(r.success); });
    games.Poll();
    return answers;
}

// Keeps the connection results, the only callback these tests look at. Handed over in a
// shared_ptr, so the test can read the results while the service may hold it too.
class RoomFailure : public host::RoomListener {
 public:
    void OnRoomConnected(bool success, const std::string& error) override {
        results.push_back({success, error});
    }
    void OnLeftRoom() override {}
    void OnParticipantLeft(const host::RoomParticipant&) override {}
    void OnPeersConnected(const std::vector<std::string>&) override {}
    void OnPeersDisconnected(const std::vector<std::string>&) override {}
    void OnRealTimeMessageReceived(bool, const std::string&, const host::Bytes&) override {}
    std::vector<std::pair<bool, std::string>> results;
};

TEST(LocalGamesService, SaysOnceWhereItKeepsItsFileAndSignsInWithTheLocalName) {
    TempFolder folder;
    LogRecorder log;
    desktop::LocalGamesService games(folder.Path(), "Nightowl");
    EXPECT_EQ(log.Count("[GamesService] local games service: scores and achievements kept in " +
                        (folder / "games-service.json")),
              1);
    EXPECT_FALSE(games.IsAuthenticated());
    // The name was given to the constructor, yet it stays hidden until the sign-in has been
    // answered.
    EXPECT_TRUE(games.LocalUser().userName.empty());

    bool answered = false;
    games.Authenticate([&](const host::GamesResult& r) {
        answered = true;
        EXPECT_TRUE(r.success);
    });
    EXPECT_FALSE(answered) << "never inside the call";
    games.Poll();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(games.IsAuthenticated());
    EXPECT_EQ(games.LocalUser().userName, "Nightowl");
    EXPECT_FALSE(games.LocalUser().userId.empty());

    // A separate folder, so that the sign-in saved by the first service cannot affect this one.
    TempFolder otherFolder;
    desktop::LocalGamesService unnamed(otherFolder.Path());
    SignIn(unnamed);
    EXPECT_EQ(unnamed.LocalUser().userName, desktop::LocalGamesService::SystemUserName());
    EXPECT_FALSE(unnamed.LocalUser().userName.empty());
}

TEST(LocalGamesService, BestScoresAndProgressSurviveANewInstance) {
    TempFolder folder;
    std::string userId;
    {
        desktop::LocalGamesService games(folder.Path(), "Nightowl");
        EXPECT_EQ(Report(games, "board-bank", {1000}), (std::vector<bool>{false}))
            << "a signed-out report fails";
        EXPECT_FALSE(Scores(games, "board-bank").success);
        SignIn(games);
        userId = games.LocalUser().userId;
        // The best score comes third and a slightly lower one last, so keeping the latest value
        // would leave 8999 instead of 9000. Reports that do not beat the best still succeed.
        EXPECT_EQ(Report(games, "board-bank", {5000, 300, 9000, 8999}),
                  (std::vector<bool>(4, true)));
        Report(games, "board-daily", {12});
        // Goes from 40 down to 20 to show that the higher progress is kept. The callback may be
        // null when the caller has no use for the answer.
        games.ReportProgress("ach-50", 40, nullptr);
        games.ReportProgress("ach-50", 20, nullptr);
        games.UnlockAchievement("ach-first", nullptr);
        games.Poll();
    }

    // The first instance ended with its block, so whatever is found now was read from the file.
    desktop::LocalGamesService games(folder.Path(), "Nightowl");
    EXPECT_TRUE(games.IsAuthenticated()) << "the sign-in is remembered";
    EXPECT_EQ(games.LocalUser().userId, userId);

    host::ScoresResult bank = Scores(games, "board-bank");
    ASSERT_TRUE(bank.success);
    ASSERT_EQ(bank.scores.size(), 1u);
    EXPECT_EQ(bank.scores[0].value, 9000u);
    EXPECT_EQ(bank.scores[0].formattedValue, "9,000");
    EXPECT_EQ(bank.scores[0].rank, 1);
    EXPECT_EQ(bank.scores[0].userId, userId);
    EXPECT_EQ(bank.rangeStart, 1);
    ASSERT_TRUE(bank.localUserScore);
    EXPECT_EQ(bank.localUserScore->value, 9000u);
    EXPECT_EQ(Scores(games, "board-daily").scores[0].value, 12u);
    EXPECT_TRUE(Scores(games, "board-never").scores.empty());
    EXPECT_TRUE(Scores(games, "board-bank", {"someone-else"}).scores.empty());
    EXPECT_EQ(Scores(games, "board-bank", {userId}).scores.size(), 1u);

    host::AchievementsResult achievements;
    games.LoadAchievements([&](const host::AchievementsResult& r) { achievements = r; });
    games.Poll();
    ASSERT_EQ(achievements.achievements.size(), 2u);
    // The checks go by position: "ach-50" was reported first and also sorts before "ach-first".
    EXPECT_EQ(achievements.achievements[0].achievementId, "ach-50");
    EXPECT_EQ(achievements.achievements[0].percent, 40.0) << "progress never goes back";
    EXPECT_FALSE(achievements.achievements[0].unlocked);
    EXPECT_TRUE(achievements.achievements[1].unlocked);

    games.SignOut();
    // Built while the signed-out service still exists and without another Poll, so SignOut must
    // have saved its change within the call.
    desktop::LocalGamesService again(folder.Path(), "Nightowl");
    EXPECT_FALSE(again.IsAuthenticated());
}

TEST(LocalGamesService, WritesLeaveOnlyTheFileBehind) {
    TempFolder folder;
    desktop::LocalGamesService games(folder.Path());
    SignIn(games);
    Report(games, "board-bank", {1, 2, 3});
    // Lists the whole folder, so a temporary file left over from saving would show up here.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"games-service.json"}));
    auto doc = nlohmann::json::parse(services_test::ReadFile(folder / "games-service.json"));
    EXPECT_EQ(doc["scores"]["board-bank"], 3);
}

TEST(LocalGamesService, DamagedFileIsMovedAsideAndTheServiceStartsEmpty) {
    // Three kinds of damage: JSON cut off in the middle, valid JSON that is an array where an
    // object is needed, and bytes that are no JSON. The last one needs its length of 9 spelled
    // out, because a plain C string would end at its leading zero byte and leave the file empty.
    for (std::string damage : {std::string("{\"scores\": {\"board-bank\": 9"), std::string("[1,2]"),
                               std::string("\x00\x01garbage", 9)}) {
        TempFolder folder;
        services_test::WriteFile(folder / "games-service.json", damage);
        LogRecorder log;
        desktop::LocalGamesService games(folder.Path());
        EXPECT_TRUE(log.Has("[GamesService] " + (folder / "games-service.json")));
        EXPECT_TRUE(log.Has("moved aside"));
        std::vector<std::string> names = folder.Names();
        // Only the renamed file is left, so the service writes no new one until it has something
        // to save.
        ASSERT_EQ(names.size(), 1u);
        // The end of the name varies, so the test checks the prefix and uses the listed name to
        // read the content back.
        EXPECT_EQ(names[0].rfind("games-service.json.corrupt-", 0), 0u) << names[0];
        EXPECT_EQ(services_test::ReadFile(folder / names[0]), damage) << "kept as it was";

        EXPECT_FALSE(games.IsAuthenticated());
        SignIn(games);
        EXPECT_TRUE(Scores(games, "board-bank").scores.empty());
        Report(games, "board-bank", {77});
        desktop::LocalGamesService reopened(folder.Path());
        // No SignIn is needed on the reopened service, because the earlier one was saved along
        // with the score. Using at() turns a missing score into an exception instead of an invalid
        // read.
        EXPECT_EQ(Scores(reopened, "board-bank").scores.at(0).value, 77u);
    }
}

TEST(LocalGamesService, RoomsFailWithAClearErrorOnPoll) {
    TempFolder folder;
    LogRecorder log;
    desktop::LocalGamesService games(folder.Path());
    SignIn(games);
    auto listener = std::make_shared<RoomFailure>();
    games.CreateQuickGame(1, 1, 14, listener);
    // The failure is known from the start but still waits for Poll, like every other answer
    // checked here.
    EXPECT_TRUE(listener->results.empty());
    games.Poll();
    ASSERT_EQ(listener->results.size(), 1u);
    EXPECT_FALSE(listener->results[0].first);
    EXPECT_EQ(listener->results[0].second, "real-time rooms are not available offline");
    EXPECT_TRUE(log.Has("[GamesService] real-time rooms are not available offline"));

    EXPECT_FALSE(games.SendMessageToAll(true, {1, 'S'}));
    EXPECT_FALSE(games.IsRoomConnected());
    EXPECT_TRUE(games.GetConnectedParticipants().empty());
    EXPECT_FALSE(games.GetSelf());
    // Leaving without a room must not bring a second connection result, which the unchanged count
    // after the next Poll confirms.
    games.LeaveRoom();
    games.Poll();
    EXPECT_EQ(listener->results.size(), 1u);
}

TEST(LocalGamesService, FormatsScoresInGroupsOfThree) {
    struct Case {
        uint64_t value;
        const char* text;
    };
    // The values sit where grouping goes wrong most easily: 999 and 1000 on both sides of the
    // first comma, 100000 with a full leading group that must get no comma in front, and the
    // largest 64-bit value, whose 20 digits leave a leading group of two.
    for (const Case& c :
         {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1234567, "1,234,567"},
          Case{100000, "100,000"},
          Case{std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615"}}) {
        EXPECT_EQ(desktop::LocalGamesService::FormatScore(c.value), c.text) << c.value;
    }
}

}  // namespace
