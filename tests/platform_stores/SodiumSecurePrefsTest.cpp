// The desktop encrypted store seen from the plain store underneath: what an editor of the
// preferences file could see or change, and how the store answers.

#include <gtest/gtest.h>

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

constexpr const char* kPass = "Tr1via-Night!";
constexpr const char* kSalt = "s4lt-Studi";
constexpr auto kFast = SodiumSecurePrefs::Stretch::Minimum;

class SodiumSecurePrefsTest : public ::testing::Test {
 protected:
    void SetUp() override { ASSERT_EQ(secure.Open(kPass, kSalt), ""); }

    std::string Stored(std::string_view key) {
        return plain.GetString(secure.StoredName(key), "<absent>");
    }
    void Plant(std::string_view key, std::string_view stored) {
        plain.SetString(secure.StoredName(key), stored);
    }

    testing::MemoryPrefs plain;
    SodiumSecurePrefs secure{plain, kFast};
};

TEST_F(SodiumSecurePrefsTest, ThePlainStoreShowsNeitherNamesNorValues) {
    secure.SetInt("money", 1000000);
    secure.SetString("avatarName", "Captain Owl");
    secure.SetString("money copy", "Captain Owl");
    const std::regex hashedName("s\\.[0-9a-f]{64}");
    ASSERT_EQ(plain.Values().size(), 3u);
    for (const auto& [name, value] : plain.Values()) {
        EXPECT_TRUE(std::regex_match(name, hashedName)) << name;
        const std::string& text = std::get<std::string>(value);
        EXPECT_EQ(text.find("Captain"), std::string::npos);
        EXPECT_EQ(Base64Decode(text).find("Captain"), std::string::npos);
    }
    EXPECT_TRUE(plain.HasKey(secure.StoredName("money")));
    // Equal values under two names, or written twice, never look alike.
    EXPECT_NE(Stored("avatarName"), Stored("money copy"));
    std::string first = Stored("avatarName");
    secure.SetString("avatarName", "Captain Owl");
    EXPECT_NE(Stored("avatarName"), first);
    EXPECT_EQ(secure.GetString("avatarName"), "Captain Owl");

    // The names depend on the secrets, not only on the clear name.
    SodiumSecurePrefs other(plain, kFast);
    ASSERT_EQ(other.Open("Another-pass!", kSalt), "");
    EXPECT_NE(other.StoredName("money"), secure.StoredName("money"));
    ASSERT_EQ(other.Open(kPass, kSalt), "");
    EXPECT_EQ(other.StoredName("money"), secure.StoredName("money"));
    EXPECT_EQ(other.GetInt("money"), 1000000);
}

TEST_F(SodiumSecurePrefsTest, EveryAlteredByteOfASealedValueReadsAsAbsentAndIsLogged) {
    secure.SetInt("money", 250);
    const std::string original = Stored("money");
    const std::string sealed = Base64Decode(original);
    ASSERT_EQ(Base64Encode(sealed), original);
    ASSERT_GT(sealed.size(), 24u + 16u);

    for (size_t i = 0; i < sealed.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        std::string altered = sealed;
        altered[i] = static_cast<char>(altered[i] ^ 0x01);
        Plant("money", Base64Encode(altered));
        LogRecorder log;
        EXPECT_FALSE(secure.HasKey("money"));
        EXPECT_EQ(secure.GetInt("money", -1), -1);
        std::vector<std::string> lines = log.Matching("[SecurePrefs]");
        ASSERT_EQ(lines.size(), 1u);  // once, however often it is read
        EXPECT_NE(lines[0].find("'money'"), std::string::npos) << lines[0];
    }
    Plant("money", original);
    EXPECT_EQ(secure.GetInt("money"), 250);
}

TEST_F(SodiumSecurePrefsTest, ForeignStoredValuesReadAsAbsentWithoutCrashing) {
    secure.SetString("avatar", "owl");
    const std::string original = Stored("avatar");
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
    Plant("avatarName", sealed.substr(1));
    secure.GetString("avatarName");
    SodiumSecurePrefs wrong(plain, kFast);
    wrong.Open("Wrong-phrase!", kSalt);
    wrong.GetString("avatarName");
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

TEST(SodiumSecurePrefs, AWrongPassPhraseOrSaltReadsAbsentAndSpoilsNothing) {
    TempFolder folder;
    std::string path = folder / "prefs.db";
    {
        desktop::SqlitePrefs plain(path);
        SodiumSecurePrefs secure(plain, kFast);
        ASSERT_EQ(secure.Open(kPass, kSalt), "");
        secure.SetInt("money", 777);
        secure.SetString("avatar", "owl");
        ASSERT_TRUE(secure.Save());
    }
    for (auto [pass, salt] : {std::pair{"Tr1via-Night?", kSalt}, std::pair{kPass, "s4lt-Studj"}}) {
        desktop::SqlitePrefs plain(path);
        SodiumSecurePrefs secure(plain, kFast);
        ASSERT_EQ(secure.Open(pass, salt), "");
        EXPECT_FALSE(secure.HasKey("money"));
        EXPECT_EQ(secure.GetInt("money", -1), -1);
        EXPECT_EQ(secure.GetString("avatar", "none"), "none");
        secure.SetInt("money", 1);  // lands under another name
        ASSERT_TRUE(secure.Save());
    }
    desktop::SqlitePrefs plain(path);
    SodiumSecurePrefs secure(plain, kFast);
    ASSERT_EQ(secure.Open(kPass, kSalt), "");
    EXPECT_EQ(secure.GetInt("money"), 777);
    EXPECT_EQ(secure.GetString("avatar"), "owl");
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
    ASSERT_EQ(fast.Open(kPass, kSalt), "");
    EXPECT_FALSE(fast.HasKey("money"));  // other limits, other keys
    SodiumSecurePrefs secure(plain);
    ASSERT_EQ(secure.Open(kPass, kSalt), "");
    EXPECT_EQ(secure.GetInt("money"), 9);
}

}  // namespace
