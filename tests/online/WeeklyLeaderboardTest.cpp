// The weekly duel leaderboard window on the shipped screens: the menu's button, the week's
// leader and last week's winner, rows from the around-player list, the place-change badge,
// the minute between loads, and Escape.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "menu/MenuFixture.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardUi.h"
#include "online/LeaderboardsGP.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/FakePlayerBackend.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

using menu_test::MenuScene;

// Positions count from 0, as the backend gives them, while the window prints them from 1.
host::LeaderboardEntry Entry(std::string id, std::string name, int value, int position,
                             std::string avatar = "5") {
    return {std::move(id), std::move(name), value, position, std::move(avatar)};
}

// The version stands for the week: these tests use 42 for the running one and 41 for the one
// before.
host::LeaderboardResult Board(int version, std::vector<host::LeaderboardEntry> entries) {
    host::LeaderboardResult r;
    r.success = true;
    r.version = version;
    r.entries = std::move(entries);
    return r;
}

// Around the player "FAKE1" at `place` (from 1), the list starting with the leader when
// the place is near the top.
host::LeaderboardResult AroundAt(int place) {
    std::vector<host::LeaderboardEntry> entries;
    // Ten entries with up to five ahead of the player. Place 5 gives max(0, -1) = 0, so positions
    // 0 to 9 with the player at index 4; place 8 gives 2, so positions 2 to 11 with the player at
    // index 5.
    const int first = std::max(0, place - 1 - 5);
    for (int p = first; p < first + 10; ++p) {
        // The place counts from 1 and p from 0, hence the shift by one.
        const bool me = p == place - 1;
        // Scores fall by one per position, and only even positions carry an avatar, so a row
        // filled from the wrong entry shows up in its score and picture.
        entries.push_back(Entry(me ? "FAKE1" : "X" + std::to_string(p),
                                me ? "Me" : "Rival" + std::to_string(p), 50 - p, p,
                                p % 2 ? "" : "12"));
    }
    return Board(42, entries);
}

// A menu whose backend already holds the three answers the window asks for: the current top, last
// week's top and the list around the player.
struct Weekly {
    explicit Weekly(int place = 5) {
        m.Edition("EN");
        auto& backend = *m.t.playerBackend;
        // No version means the current week. Its answer carries 42, from which the window gets to
        // 41 for last week's winner.
        backend.SetLeaderboard("duelwins", std::nullopt,
                               Board(42, {Entry("L", "Leader", 12, 0, "7"), Entry("B", "B", 9, 1),
                                          Entry("C", "C", 8, 2)}));
        backend.SetLeaderboard("duelwins", 41, Board(41, {Entry("W", "Winner", 30, 0)}));
        backend.SetLeaderboardAroundPlayer("duelwins", AroundAt(place));
        // The scene owns the component, so this pointer is good only as long as the menu's scene
        // lives.
        ui = m.t.CurrentScene()->Get<LeaderboardUi>();
    }
    void Open() {
        m.Press("leaderboardButton");
        // A second of simulated time lets the requests finish and the window settle before
        // anything is checked.
        m.t.Advance(1.0);
    }
    void Close() {
        m.Press("weeklyClose");
        m.t.Advance(1.0);
    }
    MenuScene m;
    LeaderboardUi* ui = nullptr;
};

TEST(WeeklyLeaderboard, TheMenusButtonOpensTheWeekWithItsLeaderAndLastWeeksWinner) {
    Weekly w;
    ASSERT_NE(w.ui, nullptr);
    // AroundAt marks the player's entry with this id; under any other id no row would count as the
    // local one.
    ASSERT_EQ(CloudProfileSingleton::_instance->localPlayerId, "FAKE1");
    w.Open();
    EXPECT_TRUE(w.m.Shown("weeklyLeaderboardWindow"));
    EXPECT_EQ(w.ui->topNameText, "1. Leader");
    EXPECT_EQ(w.ui->topScoreText, "12" + Localisation::_instance->GetWinLocalisation(12));
    // The avatar number is padded to three digits, so "7" becomes avatar_007.
    EXPECT_EQ(w.ui->topAvatarSprite, "Avatars/avatar_007");
    EXPECT_EQ(w.ui->lastWeekText, "Last week's winner: Winner");
    EXPECT_FALSE(w.ui->loading);

    auto& calls = w.m.t.playerBackend->leaderboardCalls;
    // Top three, ten around the player, then last week's single winner. The last one comes after
    // the top answer, because its version is that answer's 42 less one.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[0].aroundPlayer);
    EXPECT_EQ(calls[0].maxResults, 3);
    EXPECT_TRUE(calls[1].aroundPlayer);
    EXPECT_EQ(calls[1].maxResults, 10);
    EXPECT_EQ(calls[2].version, 41);
    EXPECT_EQ(calls[2].maxResults, 1);

    // The list starts with the leader: row 0 stays hidden, row i holds entry i.
    EXPECT_FALSE(w.ui->rowShown[0]);
    // At place 5 the list begins at position 0, so row and position agree: row 4 reads "5. Me"
    // with a score of 46.
    for (size_t i = 1; i < LeaderboardUi::kRows; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(w.ui->rowShown[i]);
        const LeaderboardCell& cell = w.ui->playerCells[i];
        const bool me = i == 4;
        EXPECT_EQ(cell.local, me);
        EXPECT_EQ(cell.nameText,
                  std::to_string(i + 1) + ". " + (me ? "Me" : "Rival" + std::to_string(i)));
        EXPECT_EQ(cell.scoreText, std::to_string(50 - i) + " " +
                                      Localisation::_instance->GetWinLocalisation(50 - int(i)));
        EXPECT_EQ(cell.avatarSprite, i % 2 ? "" : "Avatars/avatar_012");
        EXPECT_EQ(cell.badgeText, "") << "no earlier place: no badge";
        EXPECT_TRUE(cell.backgroundImage->Active());
    }
    // The place is stored counted from 1, ready for the comparison at the next load.
    EXPECT_EQ(w.m.t.prefs->GetInt("weeklyDuelPlace", 0), 5);
}

TEST(WeeklyLeaderboard, ThePlaceChangeShowsAsABadgeOnThePlayersRow) {
    struct Case {
        int before;
        int now;
        const char* badge;
    } cases[] = {{8, 5, "+3"}, {5, 8, "-3"}, {5, 5, ""}, {0, 7, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.now));
        // A new menu for each case, so neither the minute between loads nor a stored place carries
        // over from the last one.
        Weekly w(c.now);
        // Must be written before the window opens, since loading compares this value and then
        // overwrites it.
        w.m.t.prefs->SetInt("weeklyDuelPlace", c.before);
        w.Open();
        // The player's row moves with the place, row 4 for place 5 and row 5 for place 7 or 8, so
        // it is searched for.
        const LeaderboardCell* mine = nullptr;
        for (size_t i = 0; i < LeaderboardUi::kRows; ++i)
            if (w.ui->rowShown[i] && w.ui->playerCells[i].local) mine = &w.ui->playerCells[i];
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->badgeText, c.badge);
        // The badge becomes a std::string so that its text is compared and not the pointer.
        EXPECT_EQ(mine->counterObj->Active(), std::string(c.badge) != "");
        EXPECT_EQ(mine->plusCountText->Text(), c.badge);
        EXPECT_EQ(w.m.t.prefs->GetInt("weeklyDuelPlace", 0), c.now);
    }
}

TEST(WeeklyLeaderboard, ReopeningWithinAMinuteSendsNothingAndEscapeCloses) {
    Weekly w;
    w.Open();
    const size_t sent = w.m.t.playerBackend->leaderboardCalls.size();
    w.m.Back();
    EXPECT_FALSE(w.m.Shown("weeklyLeaderboardWindow"));
    EXPECT_FALSE(w.ui->shown);
    // With the second spent in each opening, the window reopens about 29 simulated seconds after
    // the first load, well inside the minute.
    w.m.t.Advance(28);
    w.Open();
    EXPECT_EQ(w.m.t.playerBackend->leaderboardCalls.size(), sent);
    EXPECT_EQ(w.ui->topNameText, "1. Leader") << "it shows what it showed";
    EXPECT_TRUE(w.ui->rowShown[4]);
    w.Close();
    // Past the minute whether it is counted from the load or from the last opening.
    w.m.t.Advance(61);
    w.Open();
    // The second load repeats the full set of requests, so the count doubles exactly.
    EXPECT_EQ(w.m.t.playerBackend->leaderboardCalls.size(), 2 * sent);
    EXPECT_EQ(w.ui->loads, 2);
}

TEST(WeeklyLeaderboard, WithoutABackendPlayerTheSignInAlertShowsInstead) {
    // Set through the menu's setup callback, because the menu otherwise comes up with a signed-in
    // player.
    MenuScene m([](testing::TestHost& t) { t.playerBackend->SetOffline(true); });
    m.Press("leaderboardButton");
    m.t.Advance(1.0);
    EXPECT_TRUE(LeaderboardsGP::_instance->gcAlertShown);
    EXPECT_FALSE(m.Shown("weeklyLeaderboardWindow"));
    EXPECT_TRUE(m.t.playerBackend->leaderboardCalls.empty());
}

TEST(WeeklyLeaderboard, AFailedRequestKeepsTheLoadingSignAndIsLoggedOnce) {
    Weekly w;
    // Three failures are armed but only two are used: last week's request needs the version from
    // the top answer, which never comes.
    w.m.t.playerBackend->FailNextCalls(3, "board closed");
    host::Log::ClearRecent();
    w.Open();
    EXPECT_TRUE(w.ui->loading);
    EXPECT_TRUE(w.m.Shown("weeklyLeaderboardWindow"));
    int logged = 0;
    // Each line holding the message adds one, so a failure reported twice would raise the count.
    for (const auto& line : host::Log::Recent(100))
        logged += line.find("board closed") != std::string::npos;
    EXPECT_EQ(logged, 2) << "the top and the around-player request, once each";
}

TEST(WeeklyLeaderboard, TheWindowShowsTheBackendIdOfTheLastLogin) {
    MenuScene m([](testing::TestHost& t) { t.prefs->SetString("norvelid", "7F3A21C09B"); });
    auto* id = m.t.CurrentScene()->Root().FindAs<host::Label>("idText");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Text(), "7F3A21C09B");
}

namespace fs = std::filesystem;

// The window as a player sees it, with the longest names the backend takes in a plain
// alphabet, in every edition: every text fits, and the pictures of a few are kept with
// VELQUOR_WEEKLY_SHOTS=folder.
TEST(WeeklyLeaderboardPictures, TheWindowIsDrawnAndItsTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    const char* keep = std::getenv("VELQUOR_WEEKLY_SHOTS");
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir =
        keep ? fs::path(keep)
             : fs::temp_directory_path() / ("velquor_weeklyshots_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Pictures are saved for these editions only; the text check runs for all of them.
    const std::set<std::string> shot = {"EN", "RU", "GR", "VIE"};
    for (const std::string& edition : test_support::PictureEditions()) {
        SCOPED_TRACE(edition);
        Weekly w(8);
        // Replaces the English that Weekly's constructor has just chosen.
        w.m.Edition(edition);
        // Coming from 11 to 8 puts a +3 badge on the player's row, so its text is measured too.
        w.m.t.prefs->SetInt("weeklyDuelPlace", 11);
        auto& backend = *w.m.t.playerBackend;
        backend.SetLeaderboard(
            "duelwins", std::nullopt,
            Board(42, {Entry("L", "Alexandrina Konstantinova", 1234, 0, "110")}));
        backend.SetLeaderboard("duelwins", 41, Board(41, {Entry("W", "Player89999999", 99, 0)}));
        host::LeaderboardResult around = AroundAt(8);
        // Swaps the five letters of "Rival" for a long name and keeps the position after it, so
        // "Rival10" ends in 10 and the names stay distinct.
        for (auto& e : around.entries)
            if (e.playerId != "FAKE1")
                e.displayName = "Maximilian Oberhausener" + e.displayName.substr(5, 2);
        backend.SetLeaderboardAroundPlayer("duelwins", around);
        w.Open();
        // A window still loading would pass the fit check without its long texts.
        ASSERT_FALSE(w.ui->loading);
        test_support::ExpectTextsFit(screen, w.m.t.CurrentScene()->Root(), edition);
        if (!shot.count(edition)) continue;
        ASSERT_TRUE(screen.Render(w.m.t.CurrentScene()->Root(), true));
        const fs::path file = dir / ("weekly_" + edition + ".png");
        ASSERT_TRUE(screen.SaveScreenshot(file.string()));
        // An empty picture of this size compresses to far less, so the floor catches a window that
        // was never drawn.
        EXPECT_GT(fs::file_size(file), 10'000u) << file;
    }
    // Only the temporary folder is removed; one named by the variable stays for whoever asked for
    // it.
    if (!keep) fs::remove_all(dir);
}

}  // namespace
