// The colour skins on the game's real screens: every skin restyles the tagged groups of the
// menu, the game screen, its windows and the duel's; the skin menu buys and chooses through
// its own buttons; and every screen in every skin is drawn by the real renderer.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "MenuFixture.h"
#include "duel/MultiplayerLogic.h"
#include "duel/MultiplayerUI.h"
#include "game/GameUI.h"
#include "platform/desktop/SdlScreen.h"
#include "progression/GameStats.h"
#include "progression/SkinsControl.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

namespace fs = std::filesystem;
using menu_test::MenuScene;
using nlohmann::json;

const json& Skins() {
    static const json skins = json::parse(menu_test::DataFile("screens/skins.json"))["skins"];
    return skins;
}

host::Color ColorOf(const json& text) {
    host::Color c;
    EXPECT_TRUE(host::Color::Parse(text.get<std::string>(), c)) << text;
    return c;
}

// The scene as a player who owns `skin` and wears it, with `wallet` to spend.
MenuScene::Prepare Wearing(const std::string& skin, int64_t wallet = 0) {
    return [skin, wallet](testing::TestHost& t) {
        t.prefs->SetString("skin", skin);
        const std::string key = SkinsControl::OwnershipKey(skin);
        if (!key.empty()) t.prefs->SetInt(key, 1);
        GameStats::WriteTotal(*t.securePrefs, GameStats::kWalletKey, wallet);
        // A returning player with no video to offer: the start-up offers stay away.
        t.prefs->SetInt("firstTime", 1);
        t.adNetwork->SetLoadsFill(false);
    };
}

struct Skinned : MenuScene {
    explicit Skinned(Prepare prepare, const std::string& edition = "EN")
        : MenuScene(std::move(prepare)) {
        Edition(edition);
    }
    host::Element& Get(const std::string& name) {
        host::Element* e = root->Find(name);
        if (!e) e = t.CurrentScene()->Root().Find(name);
        if (!e) ADD_FAILURE() << "no element " << name;
        static host::Element none("none");
        return e ? *e : none;
    }
};

// What a group member wears, by the part of the skin that dresses it.
struct Look {
    const char* element;
    enum Field { Top, Bottom, Rim, Pressed, Disabled, Fill, Text } field;
    const char* part;
};

const std::vector<Look>& Looks() {
    static const std::vector<Look> looks = {
        // The menu and its settings window.
        {"background", Look::Top, "BgImage"},
        {"background", Look::Bottom, "BgImage"},
        {"spotLeft", Look::Fill, "ElipseColor"},
        {"title", Look::Text, "TextColor"},
        {"playButton", Look::Top, "WhiteButton"},
        {"playHeader", Look::Text, "WhiteButtonTextColor"},
        {"dailyButton", Look::Top, "MenuButtonImage"},
        {"dailyButton", Look::Rim, "MenuButtonImage"},
        {"dailyButton", Look::Pressed, "AnswerButtonYellowImage"},
        {"dailyButton", Look::Disabled, "AnswerButtonGreyImage"},
        {"soundButton", Look::Top, "MenuButtonImage"},
        {"settingsButton", Look::Top, "MenuRoundButtonImage"},
        {"settingsButton", Look::Pressed, "MenuRoundButtonPressedImage"},
        {"settingsButton", Look::Disabled, "MenuRoundButtonDisabledImage"},
        {"settingsPanel", Look::Top, "AlertBackImage"},
        {"settingsPanel", Look::Rim, "AlertBackImage"},
        {"profileBar", Look::Top, "AlertBackImage"},
        {"floorGlow", Look::Fill, "ElipseColor"},
        // The game screen and its windows.
        {"gameBackground", Look::Top, "BgImage"},
        {"gameSpotLeft", Look::Fill, "ElipseColor"},
        {"answerAButton", Look::Top, "AnswerButtonImage"},
        {"answerAButton", Look::Pressed, "AnswerButtonYellowImage"},
        {"answerALetter", Look::Text, "TextColor"},
        {"fiftyButton", Look::Top, "MenuRoundButtonImage"},
        {"timerBack", Look::Fill, "TimerBackColor"},
        {"timerImage", Look::Fill, "TimerColor"},
        {"multiplayerTimerImage", Look::Fill, "TimerColor"},
        {"questionPanel", Look::Top, "AlertBackImage"},
        {"continueGameAdButton", Look::Top, "AnswerButtonGreenImage"},
        {"ladderPanel", Look::Top, "AlertBackImage"},
        {"ladderTitle", Look::Text, "TextColor"},
        {"moneyCell15TableDiv", Look::Fill, "TableDividerColor"},
        {"continueButton", Look::Top, "WhiteButton"},
        {"takeMoneyButton", Look::Top, "AlertButtonImage"},
        {"aRect", Look::Fill, "AudienceVoteFrontColor"},
        {"aRectBack", Look::Fill, "AudienceVoteBackColor"},
        {"statsPanel", Look::Top, "AlertBackImage"},
        {"levelPanel", Look::Top, "AlertBackImage"},
        // The duel's panels and windows, the achievements, the confirmations, the skin menu.
        {"mpPlayerPlate", Look::Top, "AlertBackImage"},
        {"mpAlertPanel", Look::Top, "AlertBackImage"},
        {"mpCancelReconnectButton", Look::Top, "AlertButtonImage"},
        {"mpResultClose", Look::Top, "WhiteButton"},
        {"mpResultDisc", Look::Top, "MenuRoundButtonImage"},
        {"achievementsPanel", Look::Top, "AlertBackImage"},
        {"quitWindowPanel", Look::Top, "AlertBackImage"},
        {"quitYes", Look::Top, "WhiteButton"},
        {"skinMenuPanel", Look::Top, "AlertBackImage"},
        {"blackBuyButton", Look::Top, "WhiteButton"},
    };
    return looks;
}

void ExpectWears(Skinned& s, const std::string& skin) {
    const json& set = Skins()[skin];
    for (const Look& look : Looks()) {
        SCOPED_TRACE(skin + ": " + look.element + " (" + look.part + ")");
        host::Element& e = s.Get(look.element);
        auto* image = dynamic_cast<host::Image*>(&e);
        auto* button = dynamic_cast<host::Button*>(&e);
        auto* label = dynamic_cast<host::Label*>(&e);
        const json& picture = set["pictures"].value(look.part, json::object());
        const json& color = set["colors"].value(look.part, json());
        switch (look.field) {
            case Look::Top:
                ASSERT_TRUE(image);
                EXPECT_EQ(image->GetColor().ToHex(), ColorOf(picture["gradient"][0]).ToHex());
                break;
            case Look::Bottom:
                ASSERT_TRUE(image);
                EXPECT_EQ(image->color2.ToHex(), ColorOf(picture["gradient"][1]).ToHex());
                break;
            case Look::Rim:
                ASSERT_TRUE(image);
                EXPECT_EQ(image->outlineColor.ToHex(), ColorOf(picture["outlineColor"]).ToHex());
                break;
            case Look::Pressed:
                ASSERT_TRUE(button);
                EXPECT_EQ(button->pressedColor.ToHex(), ColorOf(picture["stateColor"]).ToHex());
                break;
            case Look::Disabled:
                ASSERT_TRUE(button);
                EXPECT_EQ(button->disabledColor.ToHex(), ColorOf(picture["stateColor"]).ToHex());
                break;
            case Look::Fill:
                ASSERT_TRUE(image);
                EXPECT_EQ(image->GetColor().ToHex(),
                          ColorOf(color.is_array() ? color[0] : color).ToHex());
                if (color.is_array()) EXPECT_EQ(image->color2.ToHex(), ColorOf(color[1]).ToHex());
                break;
            case Look::Text:
                ASSERT_TRUE(label);
                EXPECT_EQ(label->color.ToHex(), ColorOf(color).ToHex());
                break;
        }
    }
}

TEST(SkinScreens, EverySkinRestylesItsGroupsOnEveryScreen) {
    for (const std::string skin : {"purple", "show", "black", "green", "pink", "blue", "gold"}) {
        Skinned s(Wearing(skin));
        EXPECT_EQ(s.skins->appliedSkin, skin);
        ExpectWears(s, skin);
    }
    // A stored name outside the list wears the purple set.
    Skinned unknown(Wearing("silver"));
    ExpectWears(unknown, "purple");
}

TEST(SkinScreens, EveryGroupTheSkinsDressHasMembersAndNoTagIsMisspelt) {
    Skinned s(Wearing("show"));
    std::set<std::string> found;
    std::function<void(const host::Element&)> walk = [&](const host::Element& e) {
        for (const std::string& g : e.groups) found.insert(g);
        for (const auto& child : e.Children()) walk(*child);
    };
    walk(s.t.CurrentScene()->Root());
    const std::set<std::string> dressed = {
        "bgImages",           "alertBackImages", "alertButtons",       "whiteButtons",
        "menuButtons",        "answerButtons",   "answerGreenButtons", "audienceVoteBacks",
        "audienceVoteFronts", "elipses",         "menuRoundButtons",   "handleScrollImage",
        "timerImage",         "timerBackImage",  "orangeTexts",        "whiteButtonTexts",
        "roundButtonsImages"};
    // Groups for pictures no screen has yet (the rate prompt's stars, the continue
    // countdown's ring) may stay empty.
    const std::set<std::string> optional = {"rateStarsImage", "timerContinueImage"};
    for (const std::string& g : dressed) EXPECT_TRUE(found.count(g)) << "no element in " << g;
    for (const std::string& g : found)
        EXPECT_TRUE(dressed.count(g) || optional.count(g)) << "no skin dresses group " << g;
}

// The player's way: the settings, the skins button, the buy button; the new skin is on every
// screen at once and stays after the next start.
TEST(SkinScreens, ASkinBoughtInTheMenuIsWornEverywhereAndKeptForTheNextStart) {
    Skinned s(Wearing("show", 1'500'000));
    ExpectWears(s, "show");
    s.Press("settingsButton");
    s.Press("skinsButton");
    ASSERT_TRUE(s.Open(s.skins->elements.skinMenu));
    EXPECT_EQ(s.Get("moneyText").Type(), host::ElementType::Label);
    EXPECT_EQ(static_cast<host::Label&>(s.Get("moneyText")).Text(), "Your balance: 1500000");
    EXPECT_TRUE(s.Get("blackBuyButton").ActiveInHierarchy());
    EXPECT_FALSE(s.Get("blackChooseButton").ActiveInHierarchy());
    EXPECT_FALSE(s.Get("greenBuyButton").ActiveInHierarchy()) << "the wallet cannot pay it";
    EXPECT_FALSE(s.Get("greenChooseButton").ActiveInHierarchy());
    EXPECT_TRUE(s.Get("showChoosenImage").ActiveInHierarchy());
    EXPECT_TRUE(s.Get("purpleChooseButton").ActiveInHierarchy());

    s.Press("blackBuyButton");
    EXPECT_EQ(GameStats::ReadTotal(*s.t.securePrefs, GameStats::kWalletKey, 0), 500'000);
    EXPECT_EQ(s.t.prefs->GetInt("blackSkin", 0), 1);
    ExpectWears(s, "black");
    EXPECT_EQ(static_cast<host::Label&>(s.Get("moneyText")).Text(), "Your balance: 500000");
    EXPECT_TRUE(s.Get("blackChoosenImage").ActiveInHierarchy());
    EXPECT_FALSE(s.Get("blackBuyButton").ActiveInHierarchy());
    EXPECT_TRUE(s.Get("showChooseButton").ActiveInHierarchy());
    EXPECT_FALSE(s.Get("showChoosenImage").ActiveInHierarchy());

    // Back closes the skin menu first, then the settings beneath it.
    s.Back();
    EXPECT_FALSE(s.Shown("skinMenu"));
    EXPECT_TRUE(s.Shown("settingsWindow"));
    s.Press("skinsButton");
    ASSERT_TRUE(s.Open(s.skins->elements.skinMenu));
    s.Press("skinMenuClose");
    s.t.Advance(1.0);
    EXPECT_FALSE(s.Shown("skinMenu"));
    s.Back();
    EXPECT_FALSE(s.Shown("settingsWindow"));

    // A game then wears it in every state its answers take.
    s.Start("classic");
    s.t.Advance(0.5);
    const json& black = Skins()["black"]["pictures"];
    auto top = [&](int n) {
        return static_cast<host::Button&>(s.Get(std::string("answer") + "ABCD"[n - 1] + "Button"))
            .GetColor()
            .ToHex();
    };
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(top(n), ColorOf(black["AnswerButtonImage"]["gradient"][0]).ToHex());
    s.ui->HighlightAnswer(2, 0);
    EXPECT_EQ(top(2), ColorOf(black["AnswerButtonYellowImage"]["gradient"][0]).ToHex());
    EXPECT_EQ(top(1), ColorOf(black["AnswerButtonImage"]["gradient"][0]).ToHex());
    EXPECT_EQ(static_cast<host::Button&>(s.Get("answerAButton")).disabledColor.ToHex(),
              ColorOf(black["AnswerButtonGreyImage"]["stateColor"]).ToHex());

    // The next start (the same stores) wears black from the first frame.
    const std::string stored = s.t.prefs->GetString("skin", "");
    EXPECT_EQ(stored, "black");
    Skinned again([](testing::TestHost& t) {
        t.prefs->SetString("skin", "black");
        t.prefs->SetInt("blackSkin", 1);
    });
    ExpectWears(again, "black");
}

// --- every screen in every skin, drawn ---

fs::path ShotDir() {
    if (const char* keep = std::getenv("VELQUOR_SKIN_SHOTS")) {
        fs::create_directories(keep);
        return keep;
    }
    fs::path p = fs::temp_directory_path() / ("velquor_skinshots_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

class ShotDirCleanup : public ::testing::Environment {
 public:
    void TearDown() override {
        if (std::getenv("VELQUOR_SKIN_SHOTS")) return;
        std::error_code ec;
        fs::remove_all(ShotDir(), ec);
    }
};
const auto* const kShotCleanup = ::testing::AddGlobalTestEnvironment(new ShotDirCleanup);

using test_support::ExpectTextsFit;

desktop::SdlScreen& Screen() {
    static desktop::SdlScreen screen([] {
        desktop::SdlScreenOptions o;
        o.headless = true;
        o.width = 540;
        o.height = 960;
        o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
        return o;
    }());
    return screen;
}

TEST(SkinMenuTexts, FitInEveryEdition) {
    for (const std::string& edition : test_support::PictureEditions()) {
        const char* code = edition.c_str();
        SCOPED_TRACE(code);
        Skinned s(Wearing("show", 20'000'000), code);
        s.skins->ShowSkinMenu();
        s.t.Advance(1.0);
        // Every row's label at its longest: the price, and buy or choose by turns.
        ExpectTextsFit(Screen(), s.Get("skinMenu"), std::string(code) + " buy");
        s.skins->ClearSkinMenu();
        ExpectTextsFit(Screen(), s.Get("skinMenu"), std::string(code) + " all buttons");
        EXPECT_NE(static_cast<host::Label&>(s.Get("showSkinName")).Text(), "")
            << "the show skin's name is in the dictionary";
    }
}

// The colour a saved picture has at a design point.
host::Color PixelAt(const fs::path& file, int x, int y) {
    host::Color c{0, 0, 0, 0};
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        ADD_FAILURE() << "cannot read " << file;
        return c;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return c;
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    c = {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], 255};
    SDL_FreeSurface(s);
    return c;
}

// The menu, the skin menu, a question, a chosen answer, the ladder and a duel, in every skin;
// the pictures stay in $VELQUOR_SKIN_SHOTS when it is set.
class SkinPictures : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(SkinPictures, EveryScreenInEverySkinIsDrawn) {
    desktop::SdlScreen& screen = Screen();
    const auto [code, skinName] = GetParam();
    const std::string skin = skinName;
    Skinned s(Wearing(skin, 40'000'000), code);
    auto take = [&](const std::string& name) {
        s.t.Advance(1.0);
        ASSERT_TRUE(screen.Render(s.t.CurrentScene()->Root(), true));
        ASSERT_TRUE(screen.SaveScreenshot(
            (ShotDir() / ("skin_" + skin + "_" + code + "_" + name + ".png")).string()));
    };
    take("menu");
    // The frame's left edge just above the ad banner's strip shows the skin's background,
    // nothing over it.
    const host::Color drawn =
        PixelAt(ShotDir() / ("skin_" + skin + "_" + code + "_menu.png"), 6, 1830);
    const host::Color bottom = ColorOf(Skins()[skin]["pictures"]["BgImage"]["gradient"][1]);
    EXPECT_NEAR(drawn.r, bottom.r, 10);
    EXPECT_NEAR(drawn.g, bottom.g, 10);
    EXPECT_NEAR(drawn.b, bottom.b, 10);
    s.skins->ShowSkinMenu();
    take("skins");
    s.skins->HideSkinMenu();
    s.Start("classic");
    s.t.Advance(0.5);
    s.ui->ShowTutorial(false);
    take("question");
    s.ui->HighlightAnswer(s.logic->correctAnswer, 0);
    take("chosen");
    s.ui->ShowMoneyProgress();
    take("ladder");
    s.ui->HideProgress();
    s.ui->GoMenu();
    s.t.Advance(1.0);
    s.mp->StartMP();
    s.t.Advance(11);
    s.mpUI->ShowOpponentUI("Player77777", 42, 99);
    take("duel");
}

// English, the two editions drawn in Lato, and the one with the longest labels; under the
// sanitizers one Latin and one Lato edition, each skin's drawing being the same code.
#if defined(__SANITIZE_ADDRESS__)
#define VELQUOR_SKIN_EDITIONS ::testing::Values("EN", "GR")
#else
#define VELQUOR_SKIN_EDITIONS ::testing::Values("EN", "RU", "GR", "HU")
#endif
INSTANTIATE_TEST_SUITE_P(EditionsAndSkins, SkinPictures,
                         ::testing::Combine(VELQUOR_SKIN_EDITIONS,
                                            ::testing::Values("purple", "show", "black", "green",
                                                              "pink", "blue", "gold")));

}  // namespace
