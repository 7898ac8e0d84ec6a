/*
 * Plays the achievements through the menu scene with a fake games service, from counts gathered on
 * the device to reports and the rows on screen. Statistics are changed directly, then the window
 * is opened through the statistics window and signed in by its button. The cases follow the stored
 * sign-in choice across a success, a failure and a new start. The last case opens both windows
 * before any game and compares their texts with the edition's words. Most steps are followed by a
 * short advance, because windows and service replies need time to pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameLogic.h"
#include "menu/AchievementsWindow.h"
#include "menu/MenuFixture.h"
#include "online/LeaderboardsGP.h"
#include "platform/testing/FakeGamesService.h"
#include "progression/GameStats.h"

namespace {

using menu_test::MenuScene;

// The shipped achievement ids, as the game reads them from data/config.
void ShippedIds(testing::TestHost& t) {
    // The setting key is the shared prefix plus the achievement's name, and the value is a test id
    // ending in the same name. This has to run as scene setup, so that the ids are in place when
    // the game starts.
    for (const GameStats::AchievementInfo& a : GameStats::AchievementList())
        t.settings.Set(std::string(GameStats::kAchievementSettingPrefix) + std::string(a.name),
                       "velquor.test." + std::string(a.name));
}

// Gives the live component and not a copy, so a reference taken before signing in shows the new
// state afterwards.
AchievementsWindow& Window(MenuScene& m) {
    auto* w = dynamic_cast<AchievementsWindow*>(m.t.Engine().FindComponent("AchievementsWindow"));
    EXPECT_NE(w, nullptr);
    return *w;
}

std::vector<std::string> Unlocked(const AchievementsWindow& w) {
    std::vector<std::string> names;
    // Keeps the order of the rows, so comparing the result with a list checks the order as well as
    // the names.
    for (const auto& row : w.rows)
        if (row.unlocked) names.push_back(row.name);
    return names;
}

TEST(AchievementList, NamesEveryAchievementOnceWithItsId) {
    MenuScene m(ShippedIds);
    std::vector<std::string> seen;
    for (const GameStats::AchievementInfo& a : GameStats::AchievementList()) {
        // Counted before the name is added, so a count above zero means an earlier entry has the
        // same name.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), a.name), 0) << a.name;
        seen.emplace_back(a.name);
        EXPECT_EQ(m.stats->AchievementId(a.name), "velquor.test." + std::string(a.name))
            << "every listed achievement is one of the statistics' fields";
    }
    // Ties the list to the window's fixed row count; one added without the other fails here.
    EXPECT_EQ(seen.size(), AchievementsWindow::kCount);
}

// The fault of the first desktop builds: nothing ever signed in, so no achievement was ever
// reported. A sign-in from the window reports what had been reached, is remembered, and
// every later start signs in again so the next answers report themselves.
TEST(Achievements, SignedOutTheWindowOffersASignInAfterWhichReachedOnesAreReportedAndShown) {
    MenuScene m(ShippedIds);
    m.Edition("EN");
    EXPECT_FALSE(m.t.gamesService->IsAuthenticated()) << "never signed in: not at start";
    // Played while signed out: one right answer, one game won.
    m.stats->AddAnsweredQuest(true, 1);
    m.stats->AddPlayedGame(true, 15, "classic");
    // The counts are kept on the device, but nothing may be sent to the service while signed out.
    EXPECT_TRUE(m.t.gamesService->progressReports.empty());

    m.Press("statsButton");
    m.t.Advance(0.5);
    m.Press("statsAchievements");
    m.t.Advance(0.5);
    AchievementsWindow& w = Window(m);
    ASSERT_TRUE(m.Shown("achievementsWindow"));
    EXPECT_FALSE(w.signedIn);
    EXPECT_EQ(m.t.CurrentScene()->Root().Find("achievementsSummary")->Active(), true);
    EXPECT_EQ(w.summaryText, "Sign in to collect your achievements.");
    EXPECT_TRUE(w.elements.signInButton->ActiveInHierarchy());
    // Signed out, the window shows what this device's counts have reached.
    EXPECT_EQ(Unlocked(w), (std::vector<std::string>{"oneQuestion", "winGame"}));
    // Samples the first row, one with a small number and the last, index 20 of 21. The last shows
    // that large amounts are written with separators.
    EXPECT_EQ(w.rows[0].text, "Answer your first question");
    EXPECT_EQ(w.rows[3].text, "Give 50 right answers");
    EXPECT_EQ(w.rows[20].text, "Reach a bank of $1,000,000,000");

    m.Press("achievementsSignIn");
    m.t.Advance(0.5);
    EXPECT_TRUE(m.t.gamesService->IsAuthenticated());
    // This stored 1 is what the next start reads to sign in without being asked, as the following
    // case does by setting it beforehand.
    EXPECT_EQ(m.t.prefs->GetInt("useplaygames", 0), 1);
    // The service held nothing before, so these two entries can only come from the counts gathered
    // while signed out.
    const auto& kept = m.t.gamesService->Achievements();
    EXPECT_EQ(kept.count("velquor.test.oneQuestion"), 1u);
    EXPECT_EQ(kept.count("velquor.test.winGame"), 1u);
    EXPECT_EQ(kept.size(), 2u) << "nothing that was not reached";
    EXPECT_TRUE(w.signedIn);
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(Unlocked(w), (std::vector<std::string>{"oneQuestion", "winGame"}));
    EXPECT_EQ(w.summaryText, "2 / 21");
    EXPECT_FALSE(w.elements.signInButton->ActiveInHierarchy());
    // Unlocked rows differ from locked ones in shape, not only in colour.
    EXPECT_EQ(w.elements.icons[0]->shape, host::Shape::Circle);
    EXPECT_EQ(w.elements.icons[2]->shape, host::Shape::Ring);
}

TEST(Achievements, ASignInIsRememberedSoTheNextStartReportsAsThePlayerGoes) {
    // The setup does both jobs before the scene starts: it supplies the ids and the remembered
    // sign-in.
    MenuScene m([](testing::TestHost& t) {
        ShippedIds(t);
        t.prefs->SetInt("useplaygames", 1);
    });
    m.t.Advance(0.5);
    ASSERT_TRUE(m.t.gamesService->IsAuthenticated()) << "signed in again at start";
    m.stats->AddAnsweredQuest(true, 1);
    m.t.Advance(0.5);
    EXPECT_EQ(m.t.gamesService->Achievements().count("velquor.test.oneQuestion"), 1u);
}

TEST(Achievements, AFailedSignInChangesNothingAndTheWindowStaysSignedOut) {
    MenuScene m(ShippedIds);
    // Set before the button is pressed, since the outcome decides how that attempt ends.
    m.t.gamesService->SetAuthenticateOutcome(false, "no account");
    m.Press("statsButton");
    m.t.Advance(0.5);
    m.Press("statsAchievements");
    m.t.Advance(0.5);
    m.Press("achievementsSignIn");
    m.t.Advance(0.5);
    EXPECT_FALSE(m.t.gamesService->IsAuthenticated());
    // A failed attempt must not be remembered, or the next start would try to sign in by itself.
    EXPECT_EQ(m.t.prefs->GetInt("useplaygames", 0), 0);
    EXPECT_FALSE(Window(m).signedIn);
    EXPECT_TRUE(Window(m).elements.signInButton->ActiveInHierarchy()) << "to try again";
}

}  // namespace

namespace {

// Opened from the menu before any game, the statistics and the achievements speak the
// edition's language, captions and buttons alike.
TEST(StatisticsWindow, OpenedFromTheMenuItIsInTheEditionsLanguage) {
    struct Case {
        // A null answered text means that no fixed wording is checked for that edition, only that
        // the row agrees with the localisation table.
        const char* code;
        const char* answered;
        const char* close;
        const char* firstAchievement;
    };
    for (const Case& c : {Case{"RU", "Отвечено вопросов", "Закрыть", "Ответьте на первый вопрос"},
                          Case{"GR", nullptr, "Κλείσιμο", "Απάντησε στην πρώτη σου ερώτηση"}}) {
        SCOPED_TRACE(c.code);
        MenuScene m;
        m.Edition(c.code);
        m.Press("statsButton");
        m.t.Advance(0.5);
        host::Element& root = m.t.CurrentScene()->Root();
        // Looks for the label inside a named parent, because both windows have a close button with
        // a child called closeLabel. A miss returns a visible marker instead of dereferencing
        // null, so the comparison fails with a readable text.
        auto text = [&](const char* parent, const char* label) {
            host::Element* p = root.Find(parent);
            auto* l = p ? p->FindAs<host::Label>(label) : nullptr;
            return l ? l->Text() : std::string("<missing>");
        };
        const std::string answered = Localisation::_instance->GetLocalisedValue("totalAnswered");
        EXPECT_FALSE(answered.empty());
        if (c.answered) {
            EXPECT_EQ(answered, c.answered);
        }
        EXPECT_EQ(text("statsRow2", "totalAnswered"), answered);
        EXPECT_EQ(text("statsClose", "closeLabel"), c.close);
        m.Press("statsAchievements");
        m.t.Advance(0.5);
        EXPECT_EQ(text("achRow1", "achName1"), c.firstAchievement);
        EXPECT_EQ(text("achievementsClose", "closeLabel"), c.close);
    }
}

}  // namespace
