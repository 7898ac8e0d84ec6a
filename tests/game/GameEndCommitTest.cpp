// A game's end pays the counters, the experience, the prize and the mode's total: one commit of
// the stores, so a game killed at its end is paid in full or not at all. Played on the desktop
// encrypted store, which keeps its sealed values inside the plain store, as in the game.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "GameScene.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/desktop/SqlitePrefs.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using game_test::GameScene;

constexpr const char* kPass = "Vq7#stud1o!Lx";
constexpr const char* kSalt = "n1ghtSh0w5";

// The plain store the game is given, passing every call on to `inner`; each Save() the game
// asks for (where a flush used to commit) first runs `onSave`, then the store's Save().
class WatchedPrefs : public host::Prefs {
 public:
    explicit WatchedPrefs(host::Prefs& inner) : inner_(inner) {}

    int GetInt(std::string_view key, int defaultValue) const override {
        return inner_.GetInt(key, defaultValue);
    }
    void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value); }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        return inner_.GetString(key, defaultValue);
    }
    void SetString(std::string_view key, std::string_view value) override {
        inner_.SetString(key, value);
    }
    bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
    void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
    std::vector<std::string> KeysStartingWith(std::string_view prefix) const override {
        return inner_.KeysStartingWith(prefix);
    }
    bool Save() override {
        const bool saved = inner_.Save();
        if (onSave) onSave();
        return saved;
    }
    void BeginBatch() override { inner_.BeginBatch(); }
    bool EndBatch() override { return inner_.EndBatch(); }

    std::function<void()> onSave;

 private:
    host::Prefs& inner_;
};

// The game scene on `plain`, with the desktop encrypted store over it.
struct SealedGame {
    explicit SealedGame(host::Prefs& plain)
        : secure(plain, desktop::SodiumSecurePrefs::Stretch::Minimum),
          g(2, [this, &plain](testing::TestHost& t) {
              EXPECT_EQ(secure.Open(kPass, kSalt), "");
              plain.SetString("language", "EN");
              plain.SetInt("tutorialShown", 1);
              plain.SetInt("progressAnimation", 0);
              plain.Save();
              t.Get().prefs = &plain;
              t.Get().securePrefs = &secure;
          }) {}
    ~SealedGame() {
        // The scene goes first, while the stores it was given still exist.
        g.t.NewScene("Empty", [](host::Scene&) {});
        g.t.Get().prefs = g.t.prefs.get();
        g.t.Get().securePrefs = g.t.securePrefs.get();
    }

    // Eleven right answers in the original mode, then the money taken on the last rung:
    // a won game with a prize, paid two seconds later.
    void PlayToThePrize() {
        g.Start("original");
        g.PassQuestions(11);
        ASSERT_EQ(g.logic->passedQuestion, 11);
        g.logic->TakeMoney();
    }

    desktop::SodiumSecurePrefs secure;
    GameScene g;
};

TEST(GameEndCommit, TheGameEndIsOneFlushAndAFailedOneIsReportedOnce) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing store" : "working store");
        testing::MemoryPrefs plain;
        SealedGame game(plain);
        game.PlayToThePrize();
        test_support::LogCapture log;
        plain.SetFailSaves(fail);
        const int flushes = plain.FlushCount();
        game.g.t.Advance(2.5);
        ASSERT_TRUE(game.g.ui->result.shown);
        EXPECT_EQ(plain.FlushCount() - flushes, 1);
        EXPECT_EQ(log.Count("was not flushed"), fail ? 1 : 0);
        EXPECT_EQ(log.Count("[GameLogic] the game's end was not flushed"), fail ? 1 : 0);
        EXPECT_EQ(plain.HasUnsavedChanges(), fail) << "a failed flush keeps the changes pending";
    }
}

// What a start after a kill would find in the database, read from a copy of its files.
struct Found {
    int played = 0;
    int won = 0;
    std::string xp;
    std::string bank;
    std::string wallet;
    std::string modeTotal;

    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
    *os << "{played " << f.played << ", won " << f.won << ", xp " << f.xp << ", bank " << f.bank
        << ", wallet " << f.wallet << ", original total " << f.modeTotal << "}";
}

Found ReadCopy(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(to);
    for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(from + suffix))
            std::filesystem::copy_file(from + suffix, to + "/prefs.db" + suffix);
    desktop::SqlitePrefs plain(to + "/prefs.db");
    desktop::SodiumSecurePrefs secure(plain, desktop::SodiumSecurePrefs::Stretch::Minimum);
    EXPECT_EQ(secure.Open(kPass, kSalt), "");
    return {plain.GetInt("playedGames"),
            plain.GetInt("numberOfOriginalWon"),
            secure.GetString("xp", "-"),
            secure.GetString("newHighscore", "-"),
            secure.GetString("newPlayerMoney", "-"),
            secure.GetString("newHighscoreoriginal", "-")};
}

TEST(GameEndCommit, AKillDuringTheGameEndFindsAllOfItOrNone) {
    test_support::TempFolder folder("game-end");
    const std::string file = folder / "prefs.db";
    desktop::SqlitePrefs disk(file);
    ASSERT_TRUE(disk.IsOpen());
    WatchedPrefs plain(disk);
    SealedGame game(plain);
    game.PlayToThePrize();

    const Found before = ReadCopy(file, folder / "before");
    ASSERT_EQ(before.played, 0);
    ASSERT_EQ(before.bank, "-");
    // The process dies at any point where a flush is asked for: what its files hold then is
    // what the next start finds.
    std::vector<Found> atKills;
    plain.onSave = [&] {
        atKills.push_back(ReadCopy(file, folder / ("kill" + std::to_string(atKills.size()))));
    };
    game.g.t.Advance(2.5);
    ASSERT_TRUE(game.g.ui->result.shown);
    plain.onSave = nullptr;

    const std::string prize = std::to_string(game.g.ui->result.money);
    ASSERT_NE(prize, "0");
    const Found after = ReadCopy(file, folder / "after");
    EXPECT_EQ(after,
              (Found{1, 1, std::to_string(std::stoll(before.xp) + 100), prize, prize, prize}));
    ASSERT_GE(atKills.size(), 3u) << "the game's end asks for a flush of each part it pays";
    for (size_t i = 0; i < atKills.size(); ++i) {
        SCOPED_TRACE("killed at flush request " + std::to_string(i + 1));
        EXPECT_TRUE(atKills[i] == before || atKills[i] == after)
            << ::testing::PrintToString(atKills[i]);
    }
}

}  // namespace
