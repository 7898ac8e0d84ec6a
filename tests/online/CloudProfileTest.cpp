// The cloud profile in the game's own scene: the login at start, the name of a new account,
// the upload of the six values, the restore and its comparisons, and a backend that cannot
// be reached.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "game/GameScene.h"
#include "host/log.h"
#include "online/CloudProfileSingleton.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/FakePlayerBackend.h"
#include "platform/testing/ScriptedRandom.h"

namespace {

using game_test::GameScene;

// Counts lines, not occurrences, and looks at no more than the latest 400. Tests that expect an
// exact number clear the log first.
int Count(const std::string& text) {
    int n = 0;
    for (const auto& line : host::Log::Recent(400)) n += line.find(text) != std::string::npos;
    return n;
}

TEST(CloudProfile, AFirstStartCreatesTheAccountNamesItAndUploadsTheZeros) {
    GameScene g;
    auto& backend = *g.t.playerBackend;
    // Building the scene already sends the login, so it is checked before any time passes. What
    // follows from the answer is checked after the Advance below.
    ASSERT_EQ(backend.logins.size(), 1u);
    EXPECT_TRUE(backend.logins[0].withDeviceId);
    EXPECT_EQ(backend.logins[0].id, g.t.app->DeviceUniqueIdentifier());
    EXPECT_TRUE(backend.logins[0].createAccount);
    g.t.Advance(0.5);

    EXPECT_EQ(g.profile->localPlayerId, "FAKE1");
    EXPECT_EQ(g.t.prefs->GetString("norvelid"), "FAKE1");
    ASSERT_EQ(backend.displayNames.size(), 1u);
    // The whole name must match: "Player" and one to eight digits without a leading zero, so a
    // number from 1 to 99999999.
    ASSERT_TRUE(std::regex_match(backend.displayNames[0], std::regex("Player[1-9][0-9]{0,7}")))
        << backend.displayNames[0];
    ASSERT_EQ(backend.userDataUpdates.size(), 1u);
    // The whole map is compared, so a missing or extra key fails as well. Experience is the one
    // value that isn't zero for a new player: it starts at 25.
    EXPECT_EQ(backend.userDataUpdates[0], (host::UserData{{"dailychallengemoney", "0"},
                                                          {"originalmoney", "0"},
                                                          {"timebasedmoney", "0"},
                                                          {"moneywon", "0"},
                                                          {"duelwins", "0"},
                                                          {"experience", "25"}}));
    EXPECT_EQ(backend.avatarUrls, (std::vector<std::string>{"3"}));
    // A newly created account has nothing to restore, so no download is asked for; logins to an
    // existing account expect one.
    EXPECT_EQ(backend.userDataGets, 0);
}

TEST(CloudProfile, ASignedInPlayerLogsInWithTheNicknameAndKeepsItAsName) {
    // The nickname and its account are put in place before the scene starts, because the login is
    // sent during start-up and picks its id then.
    GameScene g(2, [](testing::TestHost& t) {
        t.prefs->SetString("nickname", "Nightowl");
        t.playerBackend->AddAccount("Nightowl", "OWL").data = {{"moneywon", "0"}};
    });
    g.t.Advance(0.5);
    auto& backend = *g.t.playerBackend;
    ASSERT_EQ(backend.logins.size(), 1u);
    // A stored nickname replaces the device id as the login.
    EXPECT_FALSE(backend.logins[0].withDeviceId);
    EXPECT_EQ(backend.logins[0].id, "Nightowl");
    EXPECT_EQ(g.profile->localPlayerId, "OWL");
    EXPECT_EQ(backend.userDataGets, 1);
    EXPECT_EQ(backend.displayNames, (std::vector<std::string>{"Nightowl"}));
}

// The naming of a new account draws from its own stream: the seeded game draws as it would
// with no backend at all.
TEST(CloudProfile, ANewAccountsNameLeavesTheGamesDrawsAsTheyWere) {
    // Kept outside the block below, which ends the offline scene before the online one is built.
    // Only this count is carried over.
    int offlineDraws = 0;
    {
        GameScene offline(2, [](testing::TestHost& t) { t.playerBackend->SetOffline(true); });
        offline.t.Advance(0.5);
        offlineDraws = offline.t.random->Draws();
    }
    GameScene online;
    online.t.Advance(0.5);
    // Without a name actually given, equal counts would prove nothing about where its number was
    // drawn.
    ASSERT_EQ(online.t.playerBackend->displayNames.size(), 1u);
    EXPECT_EQ(online.t.random->Draws(), offlineDraws);
}

// The backup and the local values are what the start finds; the fields from bank to uploads are
// what must hold afterwards. The text in what also becomes the test's name once all but letters
// and digits are dropped, so it must stay unique in that form.
struct RestoreCase {
    const char* what;
    host::UserData backup;
    const char* localBank;
    int localDuels;
    const char* localXp;
    const char* bank;
    const char* wallet;
    int duels;
    const char* xp;
    bool uploads;
};

class CloudRestore : public ::testing::TestWithParam<RestoreCase> {};

// Each value is compared by itself and the greater one wins. With 5 duels stored here, a backup of
// 9 raises them to 9 and uploads nothing; a backup of 3 leaves 5 and causes one upload.
TEST_P(CloudRestore, TakesEveryGreaterValueAndUploadsWhenTheBackupIsBehind) {
    const RestoreCase& c = GetParam();
    GameScene g(2, [&c](testing::TestHost& t) {
        t.securePrefs->SetString("newHighscore", c.localBank);
        t.securePrefs->SetString("newPlayerMoney", c.localBank);
        t.securePrefs->SetString("xp", c.localXp);
        t.prefs->SetInt("numberOfMultiplayerWon", c.localDuels);
        // No nickname is stored, so the login uses the device id, and the account has to be filed
        // under it to be found.
        t.playerBackend->AddAccount(t.app->DeviceUniqueIdentifier(), "BACK").data = c.backup;
    });
    g.t.Advance(0.5);
    auto& backend = *g.t.playerBackend;
    EXPECT_EQ(backend.userDataGets, 1);
    EXPECT_EQ(g.Secure("newHighscore"), c.bank);
    EXPECT_EQ(g.Secure("newPlayerMoney"), c.wallet);
    EXPECT_EQ(g.Secure("xp"), c.xp);
    EXPECT_EQ(g.t.prefs->GetInt("numberOfMultiplayerWon", 0), c.duels);
    // The restored wins must reach the running stats object as well as the store, otherwise the
    // game would go on with the old number.
    EXPECT_EQ(g.stats->numberOfMultiplayerWon, c.duels);
    // The level depends on the experience, so the stored level must agree with a fresh calculation
    // after the restore.
    EXPECT_EQ(g.stats->curlevel, g.stats->GetCurrentLevel());
    EXPECT_EQ(backend.userDataUpdates.size(), c.uploads ? 1u : 0u);
    // The size check above doesn't stop the test, so an empty list has to be ruled out before its
    // first entry is read. The upload must carry the bank as it stands after the comparison, not
    // the backup's figure.
    if (c.uploads && !backend.userDataUpdates.empty())
        EXPECT_EQ(backend.userDataUpdates[0].at("moneywon"), c.bank);
}

// Matches the local values in the table's rows (1000, 5 duels, 400 experience), so a row built
// from it differs from the player's own state in one key only.
const host::UserData kEqual = {
    {"dailychallengemoney", "0"}, {"originalmoney", "0"}, {"timebasedmoney", "0"},
    {"moneywon", "1000"},         {"duelwins", "5"},      {"experience", "400"}};

// Changes a copy, which leaves the shared baseline as it is for the other rows.
host::UserData With(std::string key, std::string value) {
    host::UserData d = kEqual;
    d[key] = std::move(value);
    return d;
}

// A missing key is not the same as "0": without timebasedmoney the backup counts as behind and is
// uploaded, though the local total is zero too.
host::UserData Without(const std::string& key) {
    host::UserData d = kEqual;
    d.erase(key);
    return d;
}

// The backup has no key for the wallet, so the expected wallet follows the bank: 5000000 in the
// backup raises both from 1000. A value that is no number, such as "lots", never replaces a local
// one and makes the backup count as behind.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudRestore,
    ::testing::Values(
        RestoreCase{"equal", kEqual, "1000", 5, "400", "1000", "1000", 5, "400", false},
        RestoreCase{"a greater bank reaches the wallet too", With("moneywon", "5000000"), "1000", 5,
                    "400", "5000000", "5000000", 5, "400", false},
        RestoreCase{"fewer duels at the backend", With("duelwins", "3"), "1000", 5, "400", "1000",
                    "1000", 5, "400", true},
        RestoreCase{"more duels at the backend", With("duelwins", "9"), "1000", 5, "400", "1000",
                    "1000", 9, "400", false},
        RestoreCase{"more experience", With("experience", "10000"), "1000", 5, "400", "1000",
                    "1000", 5, "10000", false},
        RestoreCase{"a smaller bank", With("moneywon", "10"), "1000", 5, "400", "1000", "1000", 5,
                    "400", true},
        RestoreCase{"a key missing", Without("timebasedmoney"), "1000", 5, "400", "1000", "1000", 5,
                    "400", true},
        RestoreCase{"no number", With("moneywon", "lots"), "1000", 5, "400", "1000", "1000", 5,
                    "400", true},
        RestoreCase{"no data at all", {}, "1000", 5, "400", "1000", "1000", 5, "400", true}),
    [](const auto& info) {
        // Test names can't hold spaces, so "no number" becomes "nonumber". The cast is needed
        // because isalnum is undefined for negative char values.
        std::string name;
        for (char ch : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        return name;
    });

TEST(CloudProfile, OfflineTheLoginFailsOnceAndNothingElseReachesTheBackend) {
    // Must come before the scene is built, since the failing login is sent and may be logged
    // during start-up.
    host::Log::ClearRecent();
    GameScene g(2, [](testing::TestHost& t) { t.playerBackend->SetOffline(true, "no route"); });
    g.t.Advance(0.5);
    auto& backend = *g.t.playerBackend;
    EXPECT_TRUE(g.profile->localPlayerId.empty());
    EXPECT_EQ(Count("login failed: no route"), 1);
    // With no player id, each of these calls has to end without a request. The time that passes
    // afterwards gives a delayed one the chance to show up in the backend's records.
    g.profile->SetUserData();
    g.profile->GetUserData();
    g.profile->UpdateDuelWins();
    g.profile->GetStatistics();
    g.profile->SetAvatarImageUrl();
    g.profile->SetUserDisplayName("Someone");
    g.profile->GetWeeklyLeaderboardTop();
    g.profile->GetWeeklyLeaderboardAroundPlayer();
    g.t.Advance(0.5);
    EXPECT_TRUE(backend.userDataUpdates.empty());
    EXPECT_TRUE(backend.statisticUpdates.empty());
    EXPECT_TRUE(backend.displayNames.empty());
    EXPECT_TRUE(backend.avatarUrls.empty());
    EXPECT_TRUE(backend.leaderboardCalls.empty());
    EXPECT_EQ(backend.userDataGets + backend.statisticsGets, 0);
    // The id is stored only after a successful login, so a failed one must not leave an empty
    // entry behind.
    EXPECT_FALSE(g.t.prefs->HasKey("norvelid"));
}

TEST(CloudProfile, WeeklyWinsAndStatisticsGoToTheBackend) {
    GameScene g;
    g.t.Advance(0.5);
    // Set after the start has settled, so the one update found below comes from the explicit call.
    // The weekly count has its own key in the secure store, apart from the total of duels won.
    g.t.securePrefs->SetInt("weeklyDuelWins", 4);
    g.profile->UpdateDuelWins();
    g.t.Advance(0.25);
    auto& backend = *g.t.playerBackend;
    ASSERT_EQ(backend.statisticUpdates.size(), 1u);
    EXPECT_EQ(backend.statisticUpdates[0][0].name, "duelwins");
    EXPECT_EQ(backend.statisticUpdates[0][0].value, 4);
    host::Log::ClearRecent();
    // Reads back what the update above left at the backend. The answer shows only in the log,
    // which is why it was cleared just before.
    g.profile->GetStatistics();
    g.t.Advance(0.25);
    EXPECT_EQ(Count("Statistic (duelwins): 4"), 1);
}

}  // namespace
