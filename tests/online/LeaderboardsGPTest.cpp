// The games-service bridge: the remembered sign-in and the backend login it brings, score
// reports only while signed in, the leaderboard window with its change-of-place badge, the
// one-time highscore restore, and the picture download.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/scene.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "platform/testing/FakeGamesService.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/FakePlayerBackend.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"

namespace {

// Holds a test host with one game scene and the bridge in it. The order in the constructor
// matters: board ids, the remembered flag and the local user are all in place before the scene is
// built, because the bridge acts on them while it starts. The boards pointer belongs to that
// scene, so it is good just as long as the scene stays the current one.
struct Bridge {
    explicit Bridge(bool rememberedSignIn = false) {
        t.settings.Set("gamesService.leaderboards.bank", "board.bank");
        t.settings.Set("gamesService.leaderboards.daily", "board.daily");
        t.settings.Set("gamesService.leaderboards.original", "board.original");
        t.settings.Set("gamesService.leaderboards.timeBased", "board.time");
        t.settings.Set("gamesService.leaderboards.duelsWon", "board.duels");
        // Left unset for a fresh player. With it the constructor ends signed in; without it no
        // authenticate call is made until a test asks for one.
        if (rememberedSignIn) t.prefs->SetInt("useplaygames", 1);
        t.gamesService->SetLocalUser({"U1", "Nightowl", ""});
        auto& scene = t.NewScene("Game", [](host::Scene& s) {
            s.Add<LeaderboardsGP>("LeaderboardsGP");
            s.Add<CloudProfileSingleton>("CloudProfileSingleton");
        });
        boards = scene.Get<LeaderboardsGP>();
        // Gives the start-up work time to finish, so a remembered sign-in is already complete when
        // the constructor returns.
        t.Advance(0.1);
    }
    // The outcome arrives after LogIn has returned, hence the advance. A test that wants a failure
    // has to set it on the fake service first.
    void SignIn() {
        boards->LogIn();
        t.Advance(0.1);
    }
    // Each board gets a different amount, so a score sent to the wrong board shows up in the
    // comparison.
    void ReportAll() {
        boards->OnAddScoreToLeaderBorad(100);
        boards->OnAddScoreToDailyLeaderBorad(200);
        boards->OnAddScoreToOriginalLeaderBoard(300);
        boards->OnAddScoreToTimeBasedLeaderBoard(400);
        boards->OnAddScoreToMpLeaderBoard(5);
        t.Advance(0.1);
    }
    testing::TestHost t;
    LeaderboardsGP* boards = nullptr;
};

// The display text is the plain decimal form without separators, so a value of 1000 is expected as
// "1000" in a window row.
host::LeaderboardScore Score(std::string user, int rank, uint64_t value) {
    return {std::move(user), rank, value, std::to_string(value)};
}

TEST(LeaderboardsGP, SignsInAtStartOnlyOnceThePlayerHasSignedInBefore) {
    {
        Bridge fresh;
        EXPECT_EQ(fresh.t.gamesService->activateCalls, 1);
        EXPECT_EQ(fresh.t.gamesService->authenticateCalls, 0);
    }
    {
        Bridge remembered(true);
        EXPECT_EQ(remembered.t.gamesService->authenticateCalls, 1);
        EXPECT_TRUE(remembered.t.gamesService->IsAuthenticated());
    }
    // The third bridge is told to fail before it signs in. A failed attempt must not write the
    // remembered flag, or the next start would try to sign in for a player who never got in.
    Bridge failing;
    failing.t.gamesService->SetAuthenticateOutcome(false, "no server");
    // Drops the lines from start-up, so a match below comes from this sign-in.
    host::Log::ClearRecent();
    failing.SignIn();
    EXPECT_FALSE(failing.t.prefs->HasKey("useplaygames"));
    bool logged = false;
    for (const auto& line : host::Log::Recent(20))
        logged |= line.find("Login failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Reports three times: before the sign-in, during it and after the sign-out. Only the middle round
// may reach the service.
TEST(LeaderboardsGP, ScoresAreReportedToTheFiveBoardsOnlyWhileSignedIn) {
    Bridge b;
    b.ReportAll();
    EXPECT_TRUE(b.t.gamesService->scoreReports.empty()) << "nothing sent and nothing kept";
    b.SignIn();
    EXPECT_TRUE(b.t.gamesService->scoreReports.empty()) << "what was missed is not sent later";
    b.ReportAll();
    std::vector<std::string> boards;
    // Joins id and score into one text, so a single comparison covers the number of reports, their
    // order, the board and the amount.
    for (const auto& r : b.t.gamesService->scoreReports)
        boards.push_back(r.leaderboardId + "=" + std::to_string(r.score));
    EXPECT_EQ(boards,
              (std::vector<std::string>{"board.bank=100", "board.daily=200", "board.original=300",
                                        "board.time=400", "board.duels=5"}));
    b.boards->OnLogOut();
    b.ReportAll();
    // Still the five of the signed-in round. A report that got through after the sign-out would
    // make it more.
    EXPECT_EQ(b.t.gamesService->scoreReports.size(), 5u);
}

TEST(LeaderboardsGP, TheBackendFollowsTheGamesServiceNameWhileThereIsNoRatingId) {
    // An empty playerId and a null storedNick mean that the key is not written at all, which is
    // how a fresh install looks. The logins are the names the backend should be given: with "Lark"
    // stored and "Nightowl" from the service one login goes out, with "Nightowl" already stored
    // none does.
    struct Case {
        const char* what;
        const char* playerId;
        const char* storedNick;
        std::vector<std::string> logins;
    } cases[] = {
        {"a first sign-in", "", nullptr, {"Nightowl"}},
        {"the same name again", "", "Nightowl", {}},
        {"a new name", "", "Lark", {"Nightowl"}},
        {"a rating id already", "R7", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bridge for each case keeps the stored names and recorded logins of one case out of
        // the next.
        Bridge b;
        if (*c.playerId) b.t.prefs->SetString("playerId", c.playerId);
        if (c.storedNick) b.t.prefs->SetString("nickname", c.storedNick);
        b.SignIn();
        EXPECT_EQ(b.t.prefs->GetInt("useplaygames", 0), 1);
        EXPECT_EQ(b.boards->nickname, "Nightowl");
        std::vector<std::string> logins;
        // The cloud profile's own login at start goes by the device id; the sign-in's go by
        // the name.
        for (const auto& l : b.t.playerBackend->logins)
            if (!l.withDeviceId) logins.push_back(l.id);
        EXPECT_EQ(logins, c.logins);
        // After a sign-in without a rating id the service's name is the stored one, whether it was
        // missing, equal or different before.
        if (!*c.playerId) EXPECT_EQ(b.t.prefs->GetString("nickname"), "Nightowl");
    }
}

TEST(LeaderboardsGP, TheWindowShowsTheFiveAroundThePlayerAndTheChangeOfPlace) {
    Bridge b;
    b.boards->ShowDailyWindow(true);
    EXPECT_FALSE(b.boards->window.shown) << "signed out, the window stays shut";
    b.boards->OpenLeaderboards();
    EXPECT_TRUE(b.boards->gcAlertShown) << "the menu's button asks for a sign-in instead";
    b.boards->HideGCAlert();
    b.SignIn();
    for (const char* id : {"U2", "U3", "U4", "U5", "U6"})
        b.t.gamesService->AddUser({id, std::string("name-") + id, ""});

    // The steps share one bridge and build on each other, so their order counts. The badge is the
    // previous place minus the new one: 5 to 3 gives +2, 3 to 4 gives -1, 4 to 4 gives 0. The
    // first step has no earlier place to compare with and shows no badge.
    struct Step {
        int rank;
        bool badgeShown;
        const char* badge;
    } steps[] = {{5, false, ""}, {3, true, "+2"}, {4, true, "-1"}, {4, true, "0"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.rank);
        host::ScoresResult around;
        around.success = true;
        // The player at `rank`, four others around.
        int first = std::max(1, s.rank - 2);
        // The five places start two above the player: rank 5 gives 3 to 7, rank 3 gives 1 to 5,
        // rank 4 gives 2 to 6. The others are numbered from U2 again in each step, so the top row
        // belongs to U2 here.
        int u = 2;
        for (int r = first; r < first + 5; ++r)
            around.scores.push_back(r == s.rank ? Score("U1", r, 1000)
                                                : Score("U" + std::to_string(u++), r, 5000 - r));
        b.t.gamesService->SetScores("board.daily", around);
        b.boards->OpenLeaderboards();
        // Read before any time passes: the window reports loading as soon as it is asked for, and
        // the rows may be looked at only after the advances below.
        EXPECT_TRUE(b.boards->window.loading);
        b.t.Advance(0.1);
        b.t.Advance(0.1);
        const auto& w = b.boards->window;
        EXPECT_TRUE(w.shown);
        EXPECT_FALSE(w.loading);
        EXPECT_EQ(w.badgeShown, s.badgeShown);
        if (s.badgeShown) EXPECT_EQ(w.badgeText, s.badge);
        // The place is kept on the bridge, as it is what the next step's badge is worked out from.
        EXPECT_EQ(b.boards->localPlayerTempRank, s.rank);
        const size_t own = static_cast<size_t>(s.rank - first);
        EXPECT_TRUE(w.rows[own].local);
        EXPECT_EQ(w.rows[own].name, std::to_string(s.rank) + ". Nightowl");
        EXPECT_EQ(w.rows[own].score, "1000");
        EXPECT_EQ(w.topName, std::to_string(first) + ". " + (own == 0 ? "Nightowl" : "name-U2"));
        // Exactly one row may be marked as the player's; a mark left over from an earlier opening
        // would fail here.
        for (size_t i = 0; i < w.rows.size(); ++i) EXPECT_EQ(w.rows[i].local, i == own) << i;
        b.boards->ShowWeeklyWindow(false);
    }

    // Fewer scores than rows leave the rest empty and transparent.
    host::ScoresResult two;
    // The last step filled all five rows. With two scores now, rows 2 to 4 have to be cleared,
    // since leaving them alone would show names from the previous opening.
    two.success = true;
    two.scores = {Score("U2", 1, 9), Score("U1", 2, 8)};
    b.t.gamesService->SetScores("board.daily", two);
    b.boards->ShowWeeklyWindow(true);
    b.t.Advance(0.1);
    b.t.Advance(0.1);
    EXPECT_EQ(b.boards->window.rows[1].name, "2. Nightowl");
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_FALSE(b.boards->window.rows[i].filled);
        EXPECT_EQ(b.boards->window.rows[i].name, "");
    }
}

TEST(LeaderboardsGP, TheLegacyHighscoreIsRestoredOnce) {
    Bridge b;
    // Lower than the 5000 the service holds, so the restore has something to raise.
    b.t.prefs->SetInt("highscore", 100);
    b.SignIn();
    host::ScoresResult mine;
    mine.success = true;
    mine.scores = {Score("U1", 7, 5000)};
    mine.localUserScore = Score("U1", 7, 5000);
    mine.rangeStart = 7;
    mine.rangeCount = 1;
    b.t.gamesService->SetScores("board.bank", mine);
    // Counts how often the bridge asks the display to refresh, which should happen when a score is
    // restored and not on a later read.
    int refreshed = 0;
    b.boards->showHighscore = [&] { ++refreshed; };
    b.boards->getLocalPlayerScore();
    b.t.Advance(0.1);
    // The sign-in itself must not have queried scores, and the one query asks for the local player
    // by id.
    ASSERT_EQ(b.t.gamesService->scoreQueries.size(), 1u);
    EXPECT_EQ(b.t.gamesService->scoreQueries[0].userIds, std::vector<std::string>{"U1"});
    EXPECT_EQ(b.boards->localPlayerTempRank, 7);
    EXPECT_EQ(b.t.prefs->GetInt("highscore", 0), 5000);
    EXPECT_EQ(b.t.prefs->GetInt("playermoney", 0), 5000);
    EXPECT_EQ(b.t.prefs->GetInt("restoredHighscore", 0), 1);
    EXPECT_EQ(refreshed, 1);

    // A far better score arrives for the second read. The place still follows it, from 7 to 2, but
    // the restoredHighscore flag keeps the stored 5000 from being replaced.
    mine.scores = {Score("U1", 2, 90000)};
    mine.localUserScore = mine.scores[0];
    mine.rangeStart = 2;
    b.t.gamesService->SetScores("board.bank", mine);
    b.boards->getLocalPlayerScore();
    b.t.Advance(0.1);
    EXPECT_EQ(b.boards->localPlayerTempRank, 2);
    EXPECT_EQ(b.t.prefs->GetInt("highscore", 0), 5000) << "restored once only";
    EXPECT_EQ(refreshed, 1);
}

// No playerId is stored, so the upload of stats stops with a log line.
TEST(LeaderboardsGP, PlayerStatsNeedTheRatingIdAndPicturesFallBackToBlack) {
    Bridge b;
    host::Log::ClearRecent();
    b.boards->SendPlayerStats();
    bool logged = false;
    for (const auto& line : host::Log::Recent(20))
        logged |= line.find("Can't upload scores. No id!") != std::string::npos;
    EXPECT_TRUE(logged);

    // The picture goes into the image, or the image turns black.
    host::Image none("none"), missing("missing"), found("found");
    // The routine writes into the image through the pointer after this call has returned, so the
    // images must outlive it.
    b.boards->StartCoroutine(b.boards->LoadAvatar("", &none));
    b.t.Advance(0.1);
    EXPECT_EQ(none.Sprite(), "");
    EXPECT_EQ(none.GetColor(), (host::Color{0, 0, 0, 255}));
    EXPECT_EQ(b.boards->avatarDebugText, "No URL found.");

    b.t.http->AnswerUrl("http://pictures.test/missing.png",
                        testing::FakeHttp::Response::Status(404));
    b.t.http->AnswerUrl("http://pictures.test/me.png", testing::FakeHttp::Response::Ok("PNGDATA"));
    b.boards->StartCoroutine(b.boards->LoadAvatar("http://pictures.test/missing.png", &missing));
    b.boards->StartCoroutine(b.boards->LoadAvatar("http://pictures.test/me.png", &found));
    // Both downloads run side by side and get several frames to finish.
    for (int i = 0; i < 5; ++i) b.t.Advance(0.05);
    EXPECT_EQ(missing.Sprite(), "");
    EXPECT_EQ(missing.GetColor(), (host::Color{0, 0, 0, 255}));
    // A position of 0 means that the text starts with this prefix; the reason after it is left
    // open.
    EXPECT_EQ(b.boards->avatarDebugText.rfind("Error downloading image: ", 0), 0u);
    ASSERT_FALSE(found.Sprite().empty());
    EXPECT_FALSE(found.preserveAspect);
    // The sprite is a key under which the resources keep the downloaded bytes, and they have to
    // come back unchanged.
    auto kept = b.t.resources->KeptPicture(found.Sprite());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(std::string(kept->begin(), kept->end()), "PNGDATA");
}

}  // namespace
