// The colour skins' rules: prices, the strict wallet rule of the skin menu, ownership, the
// purchase as one commit of the wallet and the ownership flag, and the shipped skin data
// (every part present, every text readable on what it is drawn on).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/GameStats.h"
#include "progression/SkinsControl.h"
#include "support/TempFolder.h"

namespace {

using nlohmann::json;

// A file that cannot be opened gives an empty string rather than an error, so a wrong folder shows
// up later, when the text is parsed.
std::string DataFile(const std::string& path) {
    std::ifstream in(std::string(VELQUOR_SOURCE_DATA_DIR) + "/" + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string SkinsData() { return DataFile("screens/skins.json"); }

// The component on the testing host, with the shipped skin data and the statistics whose
// wallet it pays from; no screens.
class SkinsRules : public ::testing::Test {
 protected:
    // The order matters: the pass phrase and salt come from the settings, so the config folder is
    // loaded before the secure store is opened. A failed ASSERT here keeps the test body from
    // running. Skin data, dictionary and language are put in place before Build, which creates the
    // components that use them.
    void SetUp() override {
        for (const std::string& problem :
             t.settings.LoadFolder(std::string(VELQUOR_SOURCE_DATA_DIR) + "/config"))
            ADD_FAILURE() << problem;
        ASSERT_EQ(
            t.securePrefs->Open(t.settings.Get("secure.passPhrase"), t.settings.Get("secure.salt")),
            "");
        t.resources->AddText("screens/skins.json", SkinsData());
        t.resources->AddText("Localisation/DictionaryEN.json",
                             DataFile("Localisation/DictionaryEN.json"));
        t.prefs->SetString("language", "EN");
    }

    // Makes a new scene over the same stores, so a second call in one test acts as a restart with
    // the saved data kept. It also points `skins` at the new component; the reference returned by
    // an earlier call belongs to the replaced scene. One frame is run before anything is checked.
    SkinsControl& Build() {
        t.NewScene("Game", [this](host::Scene& s) {
            s.Add<Localisation>("Localisation");
            s.Add<GameStats>("GameStats");
            skins = &s.Add<SkinsControl>("SkinsControl");
        });
        t.RunFrames(1);
        return *skins;
    }
    // Writes past the component, straight into the secure store. A menu already drawn does not
    // follow, so the tests call SetSkinMenu or ShowSkinMenu before they look at the rows again.
    void SetWallet(int64_t amount) {
        GameStats::WriteTotal(*t.securePrefs, GameStats::kWalletKey, amount);
        t.securePrefs->Save();
    }
    // Reads the stored total, not the menu's text. A wallet that was never written counts as 0.
    int64_t Wallet() const {
        return GameStats::ReadTotal(*t.securePrefs, GameStats::kWalletKey, 0);
    }
    // Rows stand in the order of kSkinNames, so the position of the name is the position of the
    // row. A name outside the list gives the index just past the last name, and `at` throws for it
    // when there is one row per name.
    const SkinsControl::MenuRow& Row(const std::string& name) const {
        const auto& names = SkinsControl::kSkinNames;
        const size_t i = size_t(std::find(names.begin(), names.end(), name) - names.begin());
        return skins->menuRows.at(i);
    }

    testing::TestHost t;
    // Null until Build runs; the scene owns the component.
    SkinsControl* skins = nullptr;
};

TEST_F(SkinsRules, AFirstStartWearsTheShowSkinOwnedAndOffersPurple) {
    SkinsControl& s = Build();
    // The default "<absent>" tells a missing key from a stored one: the start must really write
    // the skin's name, not just behave as if it were there.
    EXPECT_EQ(t.prefs->GetString("skin", "<absent>"), "show");
    EXPECT_EQ(t.prefs->GetInt("showSkin", 0), 1);
    EXPECT_EQ(s.appliedSkin, "show");
    s.ShowSkinMenu();
    EXPECT_TRUE(s.skinMenuShown);
    EXPECT_TRUE(Row("show").choosenShown);
    EXPECT_FALSE(Row("show").buyShown);
    EXPECT_FALSE(Row("show").chooseShown);
    // Purple can be chosen although no ownership flag was set for it and the wallet is empty.
    EXPECT_TRUE(Row("purple").chooseShown);
    EXPECT_FALSE(Row("purple").choosenShown);
    for (const char* paid : {"black", "green", "pink", "blue", "gold"}) {
        SCOPED_TRACE(paid);
        EXPECT_FALSE(Row(paid).buyShown) << "an empty wallet buys nothing";
        EXPECT_FALSE(Row(paid).chooseShown);
        EXPECT_FALSE(Row(paid).choosenShown);
    }
    EXPECT_EQ(s.moneyText, "Your balance: 0");
}

TEST_F(SkinsRules, PricesAreTheMenusAndAWalletOfExactlyThePriceBuysNothing) {
    struct Case {
        const char* skin;
        int64_t price;
        const char* priceText;
        const char* key;
    };
    // Each pass expects the show skin to be worn when it starts and puts it back on at its end, so
    // the cases do not depend on each other. For black the pass runs with 1,000,000, which buys
    // nothing, then with 1,000,001, which buys the skin and leaves 1.
    const Case cases[] = {{"black", 1'000'000, "$1,000,000", "blackSkin"},
                          {"green", 10'000'000, "$10,000,000", "greenSkin"},
                          {"pink", 30'000'000, "$30,000,000", "pinkSkin"},
                          {"blue", 50'000'000, "$50,000,000", "blueSkin"},
                          {"gold", 100'000'000, "$100,000,000", "goldSkin"}};
    SkinsControl& s = Build();
    EXPECT_EQ(s.PriceOf("show"), 10'000);
    // -1 stands both for a skin that is not sold and for a name that is unknown. The show skin has
    // a price even though a first start already owns it.
    EXPECT_EQ(s.PriceOf("purple"), -1);
    EXPECT_EQ(s.PriceOf("silver"), -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        EXPECT_EQ(s.PriceOf(c.skin), c.price);
        EXPECT_EQ(SkinsControl::OwnershipKey(c.skin), c.key);

        SetWallet(c.price);
        s.SetSkinMenu();
        EXPECT_EQ(Row(c.skin).priceText, c.priceText);
        EXPECT_FALSE(Row(c.skin).buyShown) << "a wallet equal to the price does not buy";
        // The purchase is tried even though its button is hidden: the strict comparison has to
        // hold in BuySkin itself, not just in what the menu draws.
        EXPECT_FALSE(s.BuySkin(c.skin));
        EXPECT_EQ(Wallet(), c.price);
        // A refused purchase leaves no ownership key at all, not even one holding 0, and the skin
        // worn stays the same.
        EXPECT_FALSE(t.prefs->HasKey(c.key));
        EXPECT_EQ(t.prefs->GetString("skin", ""), "show");

        SetWallet(c.price + 1);
        s.SetSkinMenu();
        EXPECT_TRUE(Row(c.skin).buyShown) << "one unit more does";
        EXPECT_EQ(s.moneyText, "Your balance: " + std::to_string(c.price + 1))
            << "the wallet as a plain number";
        ASSERT_TRUE(s.BuySkin(c.skin));
        EXPECT_EQ(Wallet(), 1);
        EXPECT_EQ(t.prefs->GetInt(c.key, 0), 1);
        EXPECT_EQ(t.prefs->GetString("skin", ""), c.skin);
        EXPECT_EQ(s.appliedSkin, c.skin);
        // No redraw is asked for here: BuySkin itself has to refresh the balance text and the
        // rows.
        EXPECT_EQ(s.moneyText, "Your balance: 1");
        EXPECT_TRUE(Row(c.skin).choosenShown);
        EXPECT_FALSE(Row(c.skin).buyShown);
        EXPECT_FALSE(Row(c.skin).chooseShown);
        // Choosing the show skin again puts the bought one back to a choose button.
        s.SetSkinButton("show");
        EXPECT_TRUE(Row(c.skin).chooseShown);
        EXPECT_FALSE(Row(c.skin).buyShown);
        EXPECT_FALSE(Row(c.skin).choosenShown);
    }
}

TEST_F(SkinsRules, BuyingGoldWearsItAndThePreviousSkinOffersItsChooseButton) {
    SetWallet(250'000'000);
    SkinsControl& s = Build();
    s.ShowSkinMenu();
    EXPECT_TRUE(Row("gold").buyShown);
    ASSERT_TRUE(s.BuySkin("gold"));
    // 250,000,000 less the price of 100,000,000.
    EXPECT_EQ(Wallet(), 150'000'000);
    EXPECT_EQ(s.appliedSkin, "gold");
    EXPECT_TRUE(Row("gold").choosenShown);
    EXPECT_TRUE(Row("show").chooseShown);
    EXPECT_FALSE(Row("show").choosenShown);
    // Owned for good: buying it again only chooses it, and costs nothing.
    s.SetSkinButton("purple");
    // Purple was put on first, so gold coming back shows that this call really changed the skin. A
    // second charge would have left 50,000,000.
    ASSERT_TRUE(s.BuySkin("gold"));
    EXPECT_EQ(Wallet(), 150'000'000);
    EXPECT_EQ(t.prefs->GetString("skin", ""), "gold");
}

TEST_F(SkinsRules, ChoosingNeedsOwnershipAndAnUnknownNameWearsPurple) {
    SetWallet(5'000'000);
    SkinsControl& s = Build();
    // The wallet of 5,000,000 would cover black's 1,000,000, so the refusal comes from the missing
    // ownership, and choosing must not turn into buying.
    s.SetSkinButton("black");
    EXPECT_EQ(t.prefs->GetString("skin", ""), "show") << "a skin not bought is not chosen";
    EXPECT_EQ(Wallet(), 5'000'000);
    s.SetSkinButton("purple");
    EXPECT_EQ(t.prefs->GetString("skin", ""), "purple");
    EXPECT_EQ(s.appliedSkin, "purple");
    EXPECT_FALSE(t.prefs->HasUnsavedChanges()) << "the choice is flushed at once";
    // Purple is worn at this moment and still cannot be bought: having no price makes BuySkin fail
    // before the wallet is touched, just as for the unknown name.
    EXPECT_FALSE(s.BuySkin("purple")) << "purple is not sold";
    EXPECT_FALSE(s.BuySkin("silver"));
    EXPECT_EQ(Wallet(), 5'000'000);

    // A stored name outside the list is kept, and shows the purple set.
    t.prefs->SetString("skin", "silver");
    // The second Build plays the restart. The stored name and the applied skin may differ from
    // here on: the first stays "silver", the second falls back to "purple".
    Build();
    EXPECT_EQ(t.prefs->GetString("skin", ""), "silver");
    EXPECT_EQ(skins->appliedSkin, "purple");
    EXPECT_EQ(t.prefs->GetInt("showSkin", 0), 1);
}

TEST_F(SkinsRules, HidingTheMenuShowsEveryButtonAgainHalfASecondLater) {
    SetWallet(2'000'000);
    SkinsControl& s = Build();
    s.ShowSkinMenu();
    ASSERT_FALSE(Row("gold").buyShown);
    s.HideSkinMenu();
    EXPECT_FALSE(s.skinMenuShown);
    // The two steps lie on either side of the half second: at 0.25 s the rows are still as drawn,
    // at 0.75 s in total they have been reset.
    t.Advance(0.25);
    EXPECT_FALSE(Row("gold").buyShown);
    t.Advance(0.5);
    for (size_t i = 0; i < SkinsControl::kSkinNames.size(); ++i) {
        SCOPED_TRACE(std::string(SkinsControl::kSkinNames[i]));
        // The reset looks at neither wallet nor ownership. The first row is the exception that
        // keeps its buy button hidden; the later rows show both buttons.
        EXPECT_EQ(s.menuRows[i].buyShown, i > 0);
        EXPECT_TRUE(s.menuRows[i].chooseShown);
    }
    // The next opening draws the menu from the wallet again.
    s.ShowSkinMenu();
    // 2,000,000 is above black's 1,000,000 and below green's 10,000,000, so the rows differ again
    // once the menu is drawn from the wallet.
    EXPECT_TRUE(Row("black").buyShown);
    EXPECT_FALSE(Row("green").buyShown);
}

// --- the purchase as one commit, on the desktop stores ---

constexpr const char* kPass = "Vq7#stud1o!Lx";
// The live store and its copies are opened with this same pair, since ReadCopy has to read back
// what the live store wrote.
constexpr const char* kSalt = "n1ghtSh0w5";

// The plain store handed to the game; before each flush it asks for, `onSave` runs.
class WatchedPrefs : public host::Prefs {
 public:
    // The inner store is held by reference and must outlive this object.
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
    // The hook runs before the call is passed on, so it sees the files as they are just before
    // that flush takes effect. Batch calls go through without running the hook.
    bool Save() override {
        if (onSave) onSave();
        return inner_.Save();
    }
    void BeginBatch() override { inner_.BeginBatch(); }
    bool EndBatch() override { return inner_.EndBatch(); }
    // Empty means that flushes are not watched; the test sets it just for the time of the
    // purchase.
    std::function<void()> onSave;

 private:
    host::Prefs& inner_;
};

// What a restart finds in the files: the wallet, the ownership flag and the current skin.
struct Found {
    // "-" when the key is missing, so a lost wallet cannot be mistaken for an empty one.
    std::string wallet;
    int owned = 0;
    std::string skin;
    // Compares all three members, which is what lets the test call a state whole: a wallet of
    // "2000000" with `owned` still 0 equals neither the state before nor the one after.
    bool operator==(const Found&) const = default;
};

// Opens a copy, so the live database is neither closed nor disturbed. SQLite may keep recent
// commits in the "-wal" file beside the database, so the side files are copied too when they
// exist; without them the copy could look older than it is. copy_file throws if its target exists,
// so each call needs a folder of its own.
Found ReadCopy(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(to);
    for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(from + suffix))
            std::filesystem::copy_file(from + suffix, to + "/prefs.db" + suffix);
    desktop::SqlitePrefs plain(to + "/prefs.db");
    desktop::SodiumSecurePrefs secure(plain, desktop::SodiumSecurePrefs::Stretch::Minimum);
    EXPECT_EQ(secure.Open(kPass, kSalt), "");
    return {secure.GetString("newPlayerMoney", "-"), plain.GetInt("blackSkin", 0),
            plain.GetString("skin", "-")};
}

TEST(SkinPurchaseCommit, AKillDuringThePurchaseFindsAllOfItOrNone) {
    // Folder and host are declared outside the inner block, so the database is closed before its
    // folder goes away.
    test_support::TempFolder folder("skin-purchase");
    const std::string file = folder / "prefs.db";
    testing::TestHost t;
    {
        desktop::SqlitePrefs disk(file);
        ASSERT_TRUE(disk.IsOpen());
        // The secure store is built on top of this wrapper, not on `disk`, so the flushes it asks
        // for pass through the hook as well.
        WatchedPrefs plain(disk);
        desktop::SodiumSecurePrefs secure(plain, desktop::SodiumSecurePrefs::Stretch::Minimum);
        ASSERT_EQ(secure.Open(kPass, kSalt), "");
        GameStats::WriteTotal(secure, GameStats::kWalletKey, 3'000'000);
        plain.SetString("skin", "show");
        secure.Save();
        t.resources->AddText("screens/skins.json", SkinsData());
        // The host must point at the disk stores before the scene is made, so that its components
        // work on them.
        t.Get().prefs = &plain;
        t.Get().securePrefs = &secure;
        SkinsControl* skins = nullptr;
        t.NewScene("Game", [&skins](host::Scene& s) {
            s.Add<GameStats>("GameStats");
            skins = &s.Add<SkinsControl>("SkinsControl");
        });
        t.RunFrames(1);
        // Puts whatever the start-up wrote on disk, so that `before` is a settled state to compare
        // with.
        disk.Save();

        const Found before = ReadCopy(file, folder / "before");
        ASSERT_EQ(before, (Found{"3000000", 0, "show"}));
        std::vector<Found> atKills;
        // Takes one copy for each flush the purchase asks for. The growing size of the list names
        // the folders kill0, kill1 and so on, which keeps them apart.
        plain.onSave = [&] {
            atKills.push_back(ReadCopy(file, folder / ("kill" + std::to_string(atKills.size()))));
        };
        ASSERT_TRUE(skins->BuySkin("black"));
        plain.onSave = nullptr;
        const Found after = ReadCopy(file, folder / "after");
        EXPECT_EQ(after, (Found{"2000000", 1, "black"}));
        // With no flush recorded the loop below would pass without checking anything.
        ASSERT_FALSE(atKills.empty());
        for (size_t i = 0; i < atKills.size(); ++i) {
            SCOPED_TRACE("killed at flush request " + std::to_string(i + 1));
            EXPECT_TRUE(atKills[i] == before || atKills[i] == after)
                << atKills[i].wallet << " " << atKills[i].owned << " " << atKills[i].skin;
        }
        // Replaces the game scene while the disk stores are still alive, then gives the host its
        // own stores back. `disk`, `plain` and `secure` end with this block but the host lives on,
        // and would otherwise keep pointers to destroyed objects.
        t.NewScene("Empty", [](host::Scene&) {});
        t.Get().prefs = t.prefs.get();
        t.Get().securePrefs = t.securePrefs.get();
    }
}

// --- the shipped skin data ---

double Luminance(const host::Color& c) {
    // Turns a stored sRGB channel into linear light as WCAG defines it. Alpha plays no part, so
    // the colours are compared as if they were opaque.
    auto channel = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, and black with white gives 1.05 / 0.05 = 21. A colour that cannot be parsed is reported
// as a failure and the calculation goes on.
double Contrast(const std::string& a, const std::string& b) {
    host::Color ca, cb;
    EXPECT_TRUE(host::Color::Parse(a, ca)) << a;
    EXPECT_TRUE(host::Color::Parse(b, cb)) << b;
    const double la = Luminance(ca), lb = Luminance(cb);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(SkinData, EverySkinDefinesEveryPartAndAMissingOneIsRefused) {
    testing::TestHost t;
    t.resources->AddText("screens/skins.json", SkinsData());
    SkinsControl* skins = nullptr;
    // No frame is run and no other component is added: the sets can be looked up as soon as the
    // component is in the scene.
    t.NewScene("Game", [&skins](host::Scene& s) { skins = &s.Add<SkinsControl>("SkinsControl"); });
    for (std::string_view name : SkinsControl::kSkinNames) {
        SCOPED_TRACE(std::string(name));
        const SkinsControl::SkinSet* set = skins->FindSet(name);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->pictures.size(), SkinsControl::kPictureParts.size());
        EXPECT_EQ(set->colors.size(), SkinsControl::kColorParts.size());
    }
    json data = json::parse(SkinsData());
    data["skins"]["pink"]["colors"].erase("TimerColor");
    EXPECT_FALSE(skins->LoadSets(data.dump()));
    data = json::parse(SkinsData());
    // This file has all its parts, but one holds a value that is not accepted, so loading must
    // check the values and not just the names.
    data["skins"]["gold"]["pictures"]["BgImage"]["stateColor"] = "gold";
    EXPECT_FALSE(skins->LoadSets(data.dump()));
    EXPECT_NE(skins->FindSet("pink"), nullptr) << "a refused file leaves the skins as they were";
}

// Text drawn on a skin's shapes stays readable (WCAG's 4.5:1 for text) on both stops of each
// gradient, and the round buttons' gold icons stand out (3:1 for graphics).
TEST(SkinData, EveryTextIsReadableOnWhatEverySkinDrawsItOn) {
    const json skins = json::parse(SkinsData())["skins"];
    const std::string bodyText = "#F4ECFFFF", smallText = "#C9B8FFFF", buttonText = "#FFFFFFFF",
                      icon = "#FFD46AFF";
    struct Pair {
        std::string text;  // a colour part, or a fixed colour of the layouts
        const char* picture;
        double least;
    };
    const std::vector<Pair> pairs = {
        {"TextColor", "BgImage", 4.5},
        {"TextColor", "AlertBackImage", 4.5},
        {"TextColor", "AnswerButtonImage", 4.5},
        {bodyText, "BgImage", 4.5},
        {bodyText, "AlertBackImage", 4.5},
        {smallText, "BgImage", 4.5},
        {smallText, "AlertBackImage", 4.5},
        {buttonText, "MenuButtonImage", 4.5},
        {buttonText, "AlertButtonImage", 4.5},
        {buttonText, "AnswerButtonImage", 4.5},
        {"WhiteButtonTextColor", "WhiteButton", 4.5},
        {icon, "MenuRoundButtonImage", 3.0},
    };
    for (const auto& [name, skin] : skins.items()) {
        for (const Pair& p : pairs) {
            // A leading '#' marks a fixed colour; anything else is the name of a colour part,
            // looked up in the skin being checked.
            const std::string text =
                p.text[0] == '#' ? p.text : skin["colors"][p.text].get<std::string>();
            // Each stop is measured by itself, so a text that reads well on one end of the
            // gradient still fails on the other.
            for (const json& stop : skin["pictures"][p.picture]["gradient"]) {
                const double c = Contrast(text, stop.get<std::string>());
                EXPECT_GE(c, p.least) << name << ": " << p.text << " on " << p.picture << " ("
                                      << stop.get<std::string>() << ")";
            }
        }
    }
}

}  // namespace
