// The sign-in alert and the leaderboard window as the game builds them, with the shipped
// layout, drawn by the real renderer: every text fits in every edition, the longest names and
// scores the service hands out included.

#include <gtest/gtest.h>

#include <string>

#include "menu/MenuFixture.h"
#include "online/LeaderboardsGP.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/FakeGamesService.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

TEST(LeaderboardWindows, TheAlertAndTheWindowFitTheirTextsInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    for (const std::string& code : test_support::PictureEditions()) {
        SCOPED_TRACE(code);
        menu_test::MenuScene m;
        m.Edition(code);
        LeaderboardsGP* boards = LeaderboardsGP::_instance;
        ASSERT_NE(boards, nullptr);
        // The podium opens the weekly duel window; its Daily Challenge button leads here.
        m.Press("leaderboardButton");
        m.t.Advance(1.0);
        m.Press("weeklyDailyBoards");
        ASSERT_TRUE(m.Open(boards->elements.gcAlert)) << "signed out, the button asks to sign in";
        test_support::ExpectTextsFit(screen, m.t.CurrentScene()->Root(), code + " alert");
        boards->HideGCAlert();
        m.t.Advance(1.0);

        // The widest a row gets: a name of 25 wide letters, a rank of five digits and the
        // largest score.
        const std::string wide(25, 'W');
        m.t.gamesService->SetLocalUser({"me", wide, ""});
        m.t.gamesService->SetSignedIn(true);
        host::ScoresResult around;
        around.success = true;
        for (int r = 1; r <= 5; ++r) {
            std::string id = r == 3 ? "me" : "u" + std::to_string(r);
            around.scores.push_back(
                {id, 99990 + r, 18446744073709551615ull, "18,446,744,073,709,551,615"});
            if (id != "me") m.t.gamesService->AddUser({id, wide, ""});
        }
        m.t.gamesService->SetScores(boards->dailyleaderboard, around);
        boards->localPlayerTempRank = 1;
        m.Press("weeklyDailyBoards");
        ASSERT_TRUE(m.Open(boards->elements.weeklyWindow));
        EXPECT_TRUE(boards->window.badgeShown);
        EXPECT_EQ(boards->window.rows[2].name, "99993. " + wide);
        test_support::ExpectTextsFit(screen, m.t.CurrentScene()->Root(), code + " window");
        ASSERT_TRUE(screen.Render(m.t.CurrentScene()->Root(), true));
    }
}

}  // namespace
