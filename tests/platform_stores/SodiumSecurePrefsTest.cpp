// The desktop encrypted store seen from the plain store underneath: what an editor of the
// preferences file could see or change, and how the store answers.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/testing/MemoryPrefs.h"

namespace {

using desktop::SodiumSecurePrefs;
using stores_test::Base64Decode;
using stores_test::Base64Encode;
using stores_test::LogRecorder;
using stores_test::TempFolder;

// Looks at the encrypted store from below: the fixture opens it over an in-memory plain store,
// Stored() reads the raw text behind a clear name, Plant() overwrites it past the encryption, and
// the tests then read through the store again. A sealed value that was altered, replaced or moved
// has to read as absent. The later tests build their own plain stores, in a file or in memory, and
// open them with right and wrong secrets; the check entry under kCheckName, or the sealed values
// where it is absent, decides whether Open() accepts them.
constexpr const char* kPass = "Tr1via-Night!";
constexpr const char* kSalt = "s4lt-Studi";
// Stores that share data have to share the stretch as well: it goes into the derived key, so the
// same secrets under other limits are refused, as the last test shows.
constexpr auto kFast = SodiumSecurePrefs::Stretch::Minimum;

class SodiumSecurePrefsTest : public ::testing::Test {
 protected:
    void SetUp() override { ASSERT_EQ(secure.Open(kPass, kSalt), ""); }

    // The fallback contains characters that Base64 does not use, so it cannot be taken for a
    // sealed value. StoredName() gives the name that the clear key has in the plain store.
    std::string Stored(std::string_view key) {
        return plain.GetString(secure.StoredName(key), "<absent>");
    }
    void Plant(std::string_view key, std::string_view stored) {
        plain.SetString(secure.StoredName(key), stored);
    }

    // Declared before the store built over it, so it is constructed first and destroyed last.
    testing::MemoryPrefs plain;
    SodiumSecurePrefs secure{plain, kFast};
};

TEST_F(SodiumSecurePrefsTest, ThePlainStoreShowsNeitherNamesNorValues) {
    secure.SetInt("money", 1000000);
    secure.SetString("avatarName", "Captain Owl");
    secure.SetString("money copy", "Captain Owl");
    const std::regex hashedName("s\\.[0-9a-f]{64}");
    const std::regex checkValue("[0-9a-f]{64}");
    // Three sealed values plus the check entry that Open() made.
    ASSERT_EQ(plain.Values().size(), 4u);
    for (const auto& [name, value] : plain.Values()) {
        if (name == SodiumSecurePrefs::kCheckName) {
            EXPECT_TRUE(std::regex_match(std::get<std::string>(value), checkValue));
            continue;
        }
        EXPECT_TRUE(std::regex_match(name, hashedName)) << name;
        // std::get throws if the variant holds an int, so this line also demands that money, set
        // as an int, is stored as text.
        const std::string& text = std::get<std::string>(value);
        EXPECT_EQ(text.find("Captain"), std::string::npos);
        EXPECT_EQ(Base64Decode(text).find("Captain"), std::string::npos);
    }
    EXPECT_TRUE(plain.HasKey(secure.StoredName("money")));
    // Equal values under two names, or written twice, never look alike.
    EXPECT_NE(Stored("avatarName"), Stored("money copy"));
    std::string first = Stored("avatarName");
    // Same name and same value, yet the stored text must change; otherwise the file would show
    // that a value had been written again unchanged.
    secure.SetString("avatarName", "Captain Owl");
    EXPECT_NE(Stored("avatarName"), first);
    EXPECT_EQ(secure.GetString("avatarName"), "Captain Owl");

    // The names and the check depend on the secrets, not only on the clear name.
    testing::MemoryPrefs otherPlain;
    SodiumSecurePrefs other(otherPlain, kFast);
    ASSERT_EQ(other.Open("Another-pass!", kSalt), "");
    EXPECT_NE(other.StoredName("money"), secure.StoredName("money"));
    EXPECT_NE(otherPlain.GetString(SodiumSecurePrefs::kCheckName),
              plain.GetString(SodiumSecurePrefs::kCheckName));
    SodiumSecurePrefs same(plain, kFast);
    ASSERT_EQ(same.Open(kPass, kSalt), "");
    EXPECT_EQ(same.StoredName("money"), secure.StoredName("money"));
    EXPECT_EQ(same.GetInt("money"), 1000000);
}

TEST_F(SodiumSecurePrefsTest, EveryAlteredByteOfASealedValueReadsAsAbsentAndIsLogged) {
    secure.SetInt("money", 250);
    const std::string original = Stored("money");
    const std::string sealed = Base64Decode(original);
    // The helpers must reproduce the stored text exactly, so that in the loop the flipped bit is
    // the one difference and not a change in encoding.
    ASSERT_EQ(Base64Encode(sealed), original);
    // 24 bytes of nonce and 16 of tag make 40; being longer shows that the loop reaches the
    // encrypted content too.
    ASSERT_GT(sealed.size(), 24u + 16u);

    for (size_t i = 0; i < sealed.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        std::string altered = sealed;
        // Flipping the lowest bit changes the byte whatever its value, where writing a fixed byte
        // could happen to match.
        altered[i] = static_cast<char>(altered[i] ^ 0x01);
        Plant("money", Base64Encode(altered));
        LogRecorder log;
        EXPECT_FALSE(secure.HasKey("money"));
        EXPECT_EQ(secure.GetInt("money", -1), -1);
        // HasKey() and GetInt() have both met the damaged value by now, and together they may log
        // just one line. Each round plants a different text, which must be reported anew.
        std::vector<std::string> lines = log.Matching("[SecurePrefs]");
        ASSERT_EQ(lines.size(), 1u);  // once, however often it is read
        EXPECT_NE(lines[0].find("'money'"), std::string::npos) << lines[0];
    }
    // Putting the original text back makes the value readable again, so the store must not
    // remember the key as damaged.
    Plant("money", original);
    EXPECT_EQ(secure.GetInt("money"), 250);
}

TEST_F(SodiumSecurePrefsTest, ForeignStoredValuesReadAsAbsentWithoutCrashing) {
    secure.SetString("avatar", "owl");
    const std::string original = Stored("avatar");
    // The entries fail at different depths. "short" decodes to 5 bytes, fewer than the 24 of a
    // nonce; the 40-byte cut has room for a nonce and a tag and nothing else; taking off four
    // Base64 characters removes the last group, so the rest still decodes and has to fail
    // authentication.
    const std::vector<std::pair<const char*, std::string>> foreign = {
        {"empty", ""},
        {"not base64", "not base64 at all!"},
        {"too short to hold a nonce", Base64Encode("short")},
        {"nonce and tag only", Base64Encode(Base64Decode(original).substr(0, 40))},
        {"cut short", original.substr(0, original.size() - 4)},
        {"trailing junk", original + "AAAA"},
        {"missing padding or more", original + "="},
        {"a clear value", "owl"},
    };
    for (const auto& [what, stored] : foreign) {
        SCOPED_TRACE(what);
        Plant("avatar", stored);
        LogRecorder log;
        EXPECT_FALSE(secure.HasKey("avatar"));
        EXPECT_EQ(secure.GetString("avatar", "default"), "default");
        EXPECT_TRUE(log.AnyContains("[SecurePrefs]"));
    }
    // Here the plain store holds the wrong kind under the hashed name: an int where sealed text
    // belongs. Neither read may return the 42.
    plain.SetInt(secure.StoredName("avatar"), 42);
    EXPECT_FALSE(secure.HasKey("avatar"));
    EXPECT_EQ(secure.GetInt("avatar", -1), -1);

    // Writing again through the store repairs it.
    secure.SetString("avatar", "fox");
    EXPECT_EQ(secure.GetString("avatar"), "fox");
}

TEST_F(SodiumSecurePrefsTest, ValuesMovedBetweenNamesReadAsAbsent) {
    secure.SetInt("money", 10);
    secure.SetInt("highscore", 1000000);
    std::string money = Stored("money");
    std::string highscore = Stored("highscore");
    // Both texts were sealed by this store with the key in use, so their content is intact; they
    // must fail because each belongs to another name. Otherwise the swap would turn 10 money into
    // 1000000.
    Plant("money", highscore);
    Plant("highscore", money);
    LogRecorder log;
    EXPECT_FALSE(secure.HasKey("money"));
    EXPECT_FALSE(secure.HasKey("highscore"));
    EXPECT_EQ(secure.GetInt("money", -1), -1);
    EXPECT_TRUE(log.AnyContains("'money'"));
    EXPECT_TRUE(log.AnyContains("'highscore'"));
    // Copied under a name never written, too.
    Plant("spins", money);
    EXPECT_FALSE(secure.HasKey("spins"));
}

TEST_F(SodiumSecurePrefsTest, NoLogLineCarriesTheSecretsOrTheValues) {
    LogRecorder log;
    secure.SetString("avatarName", "Captain Owl");
    std::string sealed = Stored("avatarName");
    // Dropping the first character damages the value, so the read on the next line has something
    // to report.
    Plant("avatarName", sealed.substr(1));
    secure.GetString("avatarName");
    SodiumSecurePrefs wrong(plain, kFast);
    wrong.Open("Wrong-phrase!", kSalt);
    wrong.GetString("avatarName");
    // These two are refused for their shape, and each contains a real secret whole. A log line
    // that quoted the rejected input would therefore be caught by the search below.
    wrong.Open(std::string(kPass) + "x", kSalt);
    wrong.Open(kPass, std::string(kSalt) + "x");
    ASSERT_FALSE(log.Lines().empty());
    for (const std::string& line : log.Lines()) {
        for (std::string_view secret :
             {std::string_view(kPass), std::string_view(kSalt), std::string_view("Wrong-phrase!"),
              std::string_view("Captain Owl"), std::string_view(sealed)})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// Every value of the plain store, both kinds, as a restart would find it in the file.
std::map<std::string, std::pair<int, std::string>> FileContents(const std::string& path) {
    desktop::SqlitePrefs plain(path);
    std::map<std::string, std::pair<int, std::string>> contents;
    // Both kinds are read for each key, so the pair also shows which kind is stored: a number
    // gives {12, "<number>"}, a text gives {INT_MIN, the text}. A value that kept its name but
    // changed its kind would show up in a comparison.
    for (const std::string& key : plain.KeysStartingWith(""))
        contents[key] = {plain.GetInt(key, INT_MIN), plain.GetString(key, "<number>")};
    return contents;
}

// The store on a real file, opened again with the right or other secrets: as sealed today
// (with the check), as sealed before the check existed, and never written.
TEST(SodiumSecurePrefs, TheStoreOpensOnlyWithTheSecretsThatSealedIt) {
    // WithoutCheck leaves Open() nothing but the sealed values to judge the secrets by; with one
    // of them damaged, the other must settle it.
    enum class Made { Empty, Checked, WithoutCheck, WithoutCheckOneValueDamaged };
    struct Case {
        const char* what;
        Made made;
        const char* pass;
        const char* salt;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"empty, the secrets of the game", Made::Empty, kPass, kSalt, true},
        {"empty, other secrets", Made::Empty, "Tr1via-Night?", "s4lt-Studj", true},
        {"checked, right secrets", Made::Checked, kPass, kSalt, true},
        {"checked, another pass phrase", Made::Checked, "Tr1via-Night?", kSalt, false},
        {"checked, another salt", Made::Checked, kPass, "s4lt-Studj", false},
        {"no check yet, right secrets", Made::WithoutCheck, kPass, kSalt, true},
        {"no check yet, another pass phrase", Made::WithoutCheck, "Tr1via-Night?", kSalt, false},
        {"no check yet, another salt", Made::WithoutCheck, kPass, "s4lt-Studj", false},
        {"no check yet, one value damaged, right secrets", Made::WithoutCheckOneValueDamaged, kPass,
         kSalt, true},
        {"no check yet, one value damaged, other secrets", Made::WithoutCheckOneValueDamaged,
         "Tr1via-Night?", kSalt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::string path = folder / "prefs.db";
        {
            desktop::SqlitePrefs plain(path);
            ASSERT_TRUE(plain.IsOpen());
            // Each file gets this unencrypted value, the empty case included. It must not count as
            // a sealed one, or a file holding nothing else would refuse other secrets.
            plain.SetInt("rightQuestAnswered", 12);
            if (c.made != Made::Empty) {
                SodiumSecurePrefs secure(plain, kFast);
                ASSERT_EQ(secure.Open(kPass, kSalt), "");
                secure.SetInt("money", 777);
                secure.SetString("avatar", "owl");
                // Taking the entry out after sealing gives a file as it was before the check
                // existed. StoredName() below still works, since the store itself stays open.
                if (c.made != Made::Checked) plain.DeleteKey(SodiumSecurePrefs::kCheckName);
                if (c.made == Made::WithoutCheckOneValueDamaged)
                    plain.SetString(secure.StoredName("avatar"), "not sealed");
            }
            ASSERT_TRUE(plain.Save());
        }
        const auto before = FileContents(path);
        {
            desktop::SqlitePrefs plain(path);
            SodiumSecurePrefs secure(plain, kFast);
            LogRecorder log;
            std::string problem = secure.Open(c.pass, c.salt);
            EXPECT_EQ(secure.IsOpen(), c.opens);
            if (c.opens) {
                EXPECT_EQ(problem, "");
                EXPECT_TRUE(plain.HasKey(SodiumSecurePrefs::kCheckName));
                EXPECT_TRUE(secure.Health().Fine());
            } else {
                EXPECT_EQ(problem, SodiumSecurePrefs::kSealedWithAnotherKey);
                EXPECT_TRUE(log.AnyContains("[SecurePrefs] " + problem));
                // What the game shows: the values are not the player's, and nothing saves.
                const host::StoreHealth health = secure.Health();
                EXPECT_FALSE(health.readable);
                EXPECT_FALSE(health.saving);
                EXPECT_EQ(health.problem, host::StoreProblem::OtherKey);
            }
            if (c.made != Made::Empty && c.opens) {
                EXPECT_EQ(secure.GetInt("money"), 777);
            } else {
                EXPECT_FALSE(secure.HasKey("money"));
                EXPECT_EQ(secure.GetInt("money", -1), -1);
            }
            if (!c.opens) {
                secure.SetInt("money", 1);
                secure.SetString("spins", "3");
                secure.DeleteKey("avatar");
            }
            // True for a refused store too, although its Health() reports that it is not saving:
            // its writes were dropped, and the comparison below shows that the file did not
            // change.
            ASSERT_TRUE(secure.Save());
        }
        if (!c.opens) {
            EXPECT_EQ(FileContents(path), before) << "a refused store wrote nothing";
        }

        // The check made on this open is on the file: the right secrets open it again and
        // other ones are refused from now on, however the store was made.
        desktop::SqlitePrefs plain(path);
        EXPECT_TRUE(plain.HasKey(SodiumSecurePrefs::kCheckName) || !c.opens);
        EXPECT_EQ(plain.GetInt("rightQuestAnswered"), 12);
        // An empty file opened with other secrets now belongs to those, so the right ones below
        // would be refused.
        if (c.made == Made::Empty) continue;
        SodiumSecurePrefs right(plain, kFast);
        ASSERT_EQ(right.Open(kPass, kSalt), "");
        EXPECT_EQ(right.GetInt("money"), 777);
        if (c.made != Made::WithoutCheckOneValueDamaged) {
            EXPECT_EQ(right.GetString("avatar"), "owl");
        }
        SodiumSecurePrefs wrong(plain, kFast);
        EXPECT_EQ(wrong.Open("Tr1via-Night?", kSalt), SodiumSecurePrefs::kSealedWithAnotherKey);
    }
}

// An empty store opened with other secrets belongs to them from then on.
TEST(SodiumSecurePrefs, AnEmptyStoreKeepsTheSecretsItWasFirstOpenedWith) {
    TempFolder folder;
    std::string path = folder / "prefs.db";
    {
        desktop::SqlitePrefs plain(path);
        SodiumSecurePrefs secure(plain, kFast);
        ASSERT_EQ(secure.Open("Tr1via-Night?", kSalt), "");
        ASSERT_TRUE(secure.Save());
    }
    desktop::SqlitePrefs plain(path);
    SodiumSecurePrefs secure(plain, kFast);
    // No sealed value was written, so the check entry saved above is all that can refuse these
    // secrets. The refusal leaves the object usable: the next line opens it.
    EXPECT_EQ(secure.Open(kPass, kSalt), SodiumSecurePrefs::kSealedWithAnotherKey);
    ASSERT_EQ(secure.Open("Tr1via-Night?", kSalt), "");
}

// The key stretched ahead on a thread is the key Open() would derive, and is used only for the
// secrets it was prepared with.
TEST(SodiumSecurePrefs, AKeyPreparedAheadOpensOnlyForItsOwnSecrets) {
    testing::MemoryPrefs plain;
    {
        SodiumSecurePrefs secure(plain, kFast);
        ASSERT_EQ(secure.Open(kPass, kSalt), "");
        secure.SetInt("money", 777);
    }
    struct Case {
        const char* name;
        const char* preparedPass;
        const char* openPass;
        bool opens;
    };
    // The second and third rows catch a prepared key used without comparing secrets: the second
    // would then be refused with the right pass phrase, and the third would open and show 777 with
    // a wrong one.
    const Case cases[] = {
        {"prepared with the same secrets", kPass, kPass, true},
        {"prepared with others, opened with the right ones", "Tr1via-Night?", kPass, true},
        {"prepared with the right ones, opened with others", kPass, "Tr1via-Night?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SodiumSecurePrefs secure(plain, kFast);
        secure.Prepare(c.preparedPass, kSalt);
        EXPECT_EQ(secure.Open(c.openPass, kSalt).empty(), c.opens);
        EXPECT_EQ(secure.GetInt("money", -1), c.opens ? 777 : -1);
    }
    SodiumSecurePrefs unused(plain, kFast);
    unused.Prepare(kPass, kSalt);  // never opened: the destructor waits for it and wipes it
}

// The game's own stretching, once, to be sure the interactive limits work on this machine.
TEST(SodiumSecurePrefs, TheInteractiveStretchOpensAndReadsBack) {
    testing::MemoryPrefs plain;
    {
        SodiumSecurePrefs secure(plain);
        ASSERT_EQ(secure.Open(kPass, kSalt), "");
        secure.SetInt("money", 9);
    }
    SodiumSecurePrefs fast(plain, kFast);
    EXPECT_EQ(fast.Open(kPass, kSalt), SodiumSecurePrefs::kSealedWithAnotherKey);  // other limits
    SodiumSecurePrefs secure(plain);
    ASSERT_EQ(secure.Open(kPass, kSalt), "");
    EXPECT_EQ(secure.GetInt("money"), 9);
}

}  // namespace
