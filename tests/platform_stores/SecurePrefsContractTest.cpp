// The behaviour every encrypted store shares, run against the desktop store (over a real
// SQLite file) and the in-memory one the component tests use.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "StoreTestSupport.h"
#include "host/save_batch.h"
#include "host/secure_prefs.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"

namespace {

using stores_test::LogRecorder;
using stores_test::TempFolder;

// Holds two stores to one set of promises: typed tests take a fixture struct as parameter, reach
// its store through Get() as a host::SecurePrefs, and play a quit and relaunch with Restart(). A
// closed store answers reads with defaults and drops writes, so values need Open() first, and
// Save() before a Restart() they must outlive. Restart() replaces the store object, so a reference
// taken from Get() earlier is dead and a new one is fetched. Two plain tests at the end cover
// batches, which put the flush off until the outermost batch ends.
constexpr const char* kPass = "Tr1via-Night!";
// Ten characters, next to thirteen in the pass phrase. The lengths are exact: the refusal cases
// below go one short and one long of each, so a replacement has to keep them.
constexpr const char* kSalt = "s4lt-Studi";

// Member order matters: the path needs the folder, the plain store needs the path, and Make()
// needs the plain store. Destruction runs the other way, so the encrypted store goes before the
// plain one it was built over, and both before the folder.
struct SodiumStore {
    TempFolder folder;
    std::string path = folder / "prefs.db";
    std::unique_ptr<desktop::SqlitePrefs> plain = std::make_unique<desktop::SqlitePrefs>(path);
    std::unique_ptr<desktop::SodiumSecurePrefs> store = Make();

    // The first store and the one after a restart both come from here, so they stretch the key
    // alike; other limits would give another key and the relaunch would be refused.
    std::unique_ptr<desktop::SodiumSecurePrefs> Make() {
        return std::make_unique<desktop::SodiumSecurePrefs>(
            *plain, desktop::SodiumSecurePrefs::Stretch::Minimum);
    }
    host::SecurePrefs& Get() { return *store; }
    // The game quits and starts again; the store is closed until opened.
    void Restart() {
        // Both objects are destroyed before either is rebuilt, the encrypted store first because
        // it was built over the plain one. What the new pair knows has to come from the file.
        store.reset();
        plain.reset();
        plain = std::make_unique<desktop::SqlitePrefs>(path);
        store = Make();
    }
};

struct MemoryStore {
    std::unique_ptr<testing::MemorySecurePrefs> store =
        std::make_unique<testing::MemorySecurePrefs>();

    host::SecurePrefs& Get() { return *store; }
    // With no file underneath, the values and the SealedWith() text are copied out before the
    // assignment destroys the old store, then put into a new one, which starts closed.
    void Restart() {
        testing::MemorySecurePrefs::Map kept = store->Values();
        std::string sealedWith = store->SealedWith();
        store = std::make_unique<testing::MemorySecurePrefs>();
        store->Values() = kept;
        store->SealedWith() = sealedWith;
    }
};

template <typename Store>
class SecurePrefsContract : public ::testing::Test {
 protected:
    Store s;
};

using Stores = ::testing::Types<SodiumStore, MemoryStore>;
TYPED_TEST_SUITE(SecurePrefsContract, Stores);

TYPED_TEST(SecurePrefsContract, BeforeOpenReadsAreDefaultsAndWritesAreDroppedWithALogLine) {
    host::SecurePrefs& secure = this->s.Get();
    LogRecorder log;
    EXPECT_FALSE(secure.IsOpen());
    secure.SetInt("money", 100);
    secure.SetString("avatar", "owl");
    secure.DeleteKey("spins");
    EXPECT_EQ(log.Matching("[SecurePrefs]").size(), 3u);
    EXPECT_TRUE(log.AnyContains("'money'"));
    EXPECT_EQ(secure.GetInt("money", -1), -1);
    EXPECT_FALSE(secure.HasKey("money"));

    // Opening must not replay the dropped writes: had they been queued, money would now be 100.
    ASSERT_EQ(secure.Open(kPass, kSalt), "");
    EXPECT_TRUE(secure.IsOpen());
    EXPECT_FALSE(secure.HasKey("money"));
    EXPECT_EQ(secure.GetString("avatar", "none"), "none");
}

TYPED_TEST(SecurePrefsContract, BadSecretsAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::string pass;
        std::string salt;
    };
    // Apart from the empty settings, each case breaks one rule and keeps the others. The tab
    // version is 6 + 1 + 6 = 13 characters, the right length, so the control character has to be
    // the reason.
    const std::vector<Case> cases = {
        {"empty settings", "", ""},
        {"pass phrase one short", "Tr1via-Night", kSalt},
        {"pass phrase one long", "Tr1via-Night!!", kSalt},
        {"pass phrase with a byte above ASCII", "Tr1via-Night\xc3", kSalt},
        {"pass phrase with a control character", "Tr1via\tNight!", kSalt},
        {"salt one short", kPass, "s4lt-Stud"},
        {"salt one long", kPass, "s4lt-Studio"},
        {"salt with a line break", kPass, "s4lt\nStudi"},
    };
    host::SecurePrefs& secure = this->s.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused Open also closes a store that was open.
        ASSERT_EQ(secure.Open(kPass, kSalt), "");
        // No Save() follows, so the 5 read back at the end of the round also shows that closing on
        // a refused Open() does not discard what was set.
        secure.SetInt("money", 5);
        LogRecorder log;
        std::string reason = secure.Open(c.pass, c.salt);
        EXPECT_EQ(reason, host::CheckSecretShape(c.pass, c.salt));
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(secure.IsOpen());
        EXPECT_TRUE(log.AnyContains("[SecurePrefs] " + reason));
        EXPECT_EQ(secure.GetInt("money", -1), -1);
        secure.SetInt("money", 6);
        ASSERT_EQ(secure.Open(kPass, kSalt), "");
        EXPECT_EQ(secure.GetInt("money"), 5);
    }
}

TYPED_TEST(SecurePrefsContract, ValuesOfBothKindsSurviveARestart) {
    host::SecurePrefs& secure = this->s.Get();
    ASSERT_EQ(secure.Open(kPass, kSalt), "");
    secure.SetInt("money", 1000000);
    secure.SetInt("lowest", INT_MIN);
    secure.SetInt("highest", INT_MAX);
    secure.SetString("totalMoney", "9223372036854775807");
    secure.SetString("empty", "");
    // The length is given because a string built from the bare literal would stop at the zero byte
    // and hold just "a".
    secure.SetString("binary", std::string("a\0b\xff", 4));
    secure.SetString("long", std::string(50000, 'q'));
    secure.SetInt("deleted", 3);
    secure.SetInt("kind changes", 4);
    // The later write decides the kind as well as the value: after the restart the int read gives
    // its default and the string read gives "four".
    secure.SetString("kind changes", "four");
    secure.DeleteKey("deleted");
    ASSERT_TRUE(secure.Save());

    this->s.Restart();
    host::SecurePrefs& again = this->s.Get();
    EXPECT_FALSE(again.HasKey("money"));  // closed until opened
    ASSERT_EQ(again.Open(kPass, kSalt), "");
    EXPECT_EQ(again.GetInt("money"), 1000000);
    EXPECT_EQ(again.GetInt("lowest"), INT_MIN);
    EXPECT_EQ(again.GetInt("highest"), INT_MAX);
    EXPECT_EQ(again.GetString("totalMoney"), "9223372036854775807");
    EXPECT_TRUE(again.HasKey("empty"));
    EXPECT_EQ(again.GetString("empty", "default"), "");
    EXPECT_EQ(again.GetString("binary"), std::string("a\0b\xff", 4));
    EXPECT_EQ(again.GetString("long"), std::string(50000, 'q'));
    EXPECT_FALSE(again.HasKey("deleted"));
    EXPECT_EQ(again.GetInt("deleted", -1), -1);
    // Reading a value as the other kind gives the default.
    EXPECT_EQ(again.GetInt("kind changes", -1), -1);
    EXPECT_EQ(again.GetString("kind changes"), "four");
    EXPECT_EQ(again.GetString("money", "none"), "none");
    EXPECT_FALSE(again.HasKey("never written"));
}

TYPED_TEST(SecurePrefsContract, AStoreWithoutValuesOpensWithAnySecrets) {
    for (auto [pass, salt] : {std::pair{kPass, kSalt}, std::pair{"Another-pass!", kSalt},
                              std::pair{kPass, "other-salt"}}) {
        SCOPED_TRACE(std::string(pass) + " / " + salt);
        // A new store for each pair: once a shared one held money sealed under the first pair, the
        // next pair would be refused.
        TypeParam fresh;
        EXPECT_EQ(fresh.Get().Open(pass, salt), "");
        EXPECT_TRUE(fresh.Get().IsOpen());
        fresh.Get().SetInt("money", 3);
        EXPECT_EQ(fresh.Get().GetInt("money"), 3);
    }
}

TYPED_TEST(SecurePrefsContract, OtherSecretsAreRefusedAndTheValuesOutliveThem) {
    host::SecurePrefs& secure = this->s.Get();
    ASSERT_EQ(secure.Open(kPass, kSalt), "");
    secure.SetInt("money", 777);
    secure.SetString("avatar", "owl");
    ASSERT_TRUE(secure.Save());

    // Each pair differs from the right one in a single character and keeps the right shape, so the
    // refusal has to come from the sealed data and not from the shape check.
    for (auto [pass, salt] : {std::pair{"Tr1via-Night?", kSalt}, std::pair{kPass, "s4lt-Studj"}}) {
        SCOPED_TRACE(std::string(pass) + " / " + salt);
        this->s.Restart();
        host::SecurePrefs& other = this->s.Get();
        LogRecorder log;
        EXPECT_EQ(other.Open(pass, salt), host::SecurePrefs::kSealedWithAnotherKey);
        EXPECT_FALSE(other.IsOpen());
        EXPECT_TRUE(log.AnyContains("[SecurePrefs] " +
                                    std::string(host::SecurePrefs::kSealedWithAnotherKey)));
        EXPECT_FALSE(other.HasKey("money"));
        EXPECT_EQ(other.GetInt("money", -1), -1);
        other.SetInt("money", 1);
        other.SetString("avatar", "fox");
        other.DeleteKey("avatar");
        other.Save();
    }
    // Refused while open, too: the store closes and keeps its values.
    this->s.Restart();
    host::SecurePrefs& again = this->s.Get();
    ASSERT_EQ(again.Open(kPass, kSalt), "");
    EXPECT_EQ(again.Open("Tr1via-Night?", kSalt), host::SecurePrefs::kSealedWithAnotherKey);
    EXPECT_FALSE(again.IsOpen());
    ASSERT_EQ(again.Open(kPass, kSalt), "");
    EXPECT_EQ(again.GetInt("money"), 777);
    EXPECT_EQ(again.GetString("avatar"), "owl");
}

// The sealed values live in the plain store: a batch over both commits them with the plain
// values in the plain store's one flush, and nothing of either before it.
TEST(SodiumSecurePrefs, ABatchCommitsSealedAndPlainValuesTogether) {
    SodiumStore s;
    ASSERT_EQ(s.Get().Open(kPass, kSalt), "");
    // Opens a second pair of stores on the same file, so it sees what is committed there and not
    // what the first pair holds in memory.
    auto persisted = [&s](const char* sealedKey, const char* plainKey) {
        desktop::SqlitePrefs plain(s.path);
        desktop::SodiumSecurePrefs secure(plain, desktop::SodiumSecurePrefs::Stretch::Minimum);
        EXPECT_EQ(secure.Open(kPass, kSalt), "");
        return std::pair{secure.HasKey(sealedKey), plain.HasKey(plainKey)};
    };
    {
        host::SaveBatch batch(*s.plain, s.store.get());
        s.Get().SetString("newHighscore", "5000");
        // Inside the batch, true means accepted, not written: the check below still finds neither
        // key in the file.
        EXPECT_TRUE(s.Get().Save());
        s.plain->SetInt("playedGames", 1);
        EXPECT_TRUE(s.plain->Save());
        EXPECT_EQ(persisted("newHighscore", "playedGames"), std::pair(false, false));
        EXPECT_TRUE(batch.End());
    }
    EXPECT_EQ(persisted("newHighscore", "playedGames"), std::pair(true, true));
}

TEST(MemorySecurePrefs, ABatchIsOneFlushAndReportsItsFailure) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "working");
        LogRecorder log;
        testing::MemorySecurePrefs secure;
        ASSERT_EQ(secure.Open(kPass, kSalt), "");
        // With failing saves the inner Save() and End() still return true, because nothing has
        // been flushed yet. The failure surfaces in outer.End(), and the failed attempt counts as
        // one flush.
        secure.SetFailSaves(fail);
        testing::MemoryPrefs plain;
        host::SaveBatch outer(plain, &secure);
        {
            host::SaveBatch inner(plain, &secure);
            secure.SetInt("spins", 1);
            EXPECT_TRUE(secure.Save());
            EXPECT_TRUE(inner.End());
        }
        EXPECT_TRUE(secure.Save());
        EXPECT_EQ(secure.FlushCount(), 0);
        EXPECT_EQ(outer.End(), !fail);
        EXPECT_EQ(secure.FlushCount(), 1);
        EXPECT_EQ(log.Count("[SecurePrefs] cannot save"), fail ? 1 : 0);
    }
}

}  // namespace
