// The store screenshots on the game scene as the game builds it, with its shipped layouts,
// drawn by the real SDL renderer off-screen into PNG files of a scratch folder.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/GameScene.h"
#include "host/engine.h"
#include "platform/desktop/SdlScreen.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "tools/HiResScreenShots.h"

using game_test::GameScene;

namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header (its IHDR chunk), or 0x0 for a file that is no PNG.
struct PngSize {
    uint32_t width = 0, height = 0;
    bool operator==(const PngSize&) const = default;
};
PngSize ReadPngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {};
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(signature, signature + 8, h) || std::string(h + 12, h + 16) != "IHDR")
        return {};
    auto be = [&](int at) {
        return uint32_t{h[at]} << 24 | uint32_t{h[at + 1]} << 16 | uint32_t{h[at + 2]} << 8 |
               uint32_t{h[at + 3]};
    };
    return {be(16), be(20)};
}

std::ostream& operator<<(std::ostream& os, const PngSize& s) {
    return os << s.width << "x" << s.height;
}

struct ShotsScene {
    explicit ShotsScene(int width = 270, int height = 350)
        : screen([] {
              desktop::SdlScreenOptions o;
              o.headless = true;
              o.width = 540;
              o.height = 960;
              o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
              return o;
          }()),
          g(
              2,
              [this, width, height](testing::TestHost& t) {
                  t.Get().screen = &screen;
                  t.settings.Set("tools.outputFolder", folder.Path());
                  t.settings.Set("tools.resWidth", std::to_string(width));
                  t.settings.Set("tools.resHeight", std::to_string(height));
                  // The game's default: a right answer opens the money ladder (shot 6).
                  t.prefs->SetInt("progressAnimation", 1);
                  // Nobody looks at the frames in between: only the shots are drawn.
                  t.Engine().SetDrawEveryFrame(false);
              },
              [this](host::Scene& s, GameScene& parts) {
                  shots = &s.Add<HiResScreenShots>("HiResScreenShots");
                  shots->menuScr = parts.mainMenu;
                  shots->menuUiScr = parts.menu;
                  shots->gameScr = parts.logic;
                  shots->gameUiScr = parts.ui;
              },
              true) {}

    std::string Shot(const std::string& lang, int n) const {
        return folder.Path() + "/screenshots/screen_" + lang + "_" + std::to_string(n) + ".png";
    }
    // Runs frames of `step` seconds until the tour has logged its end or `seconds` passed.
    void RunTour(double seconds, double step) {
        g.t.clock.SetFrameStep(step);
        for (int i = 0; i < static_cast<int>(seconds / step) && !log.Has("THE END"); ++i)
            g.t.RunFrames(1);
    }

    test_support::LogCapture log;
    test_support::TempFolder folder{"hires-shots"};
    desktop::SdlScreen screen;
    HiResScreenShots* shots = nullptr;
    GameScene g;
};

TEST(HiResScreenShots, ShotThreeInRussianIsNamedAfterTheLanguageAndNumber) {
    ShotsScene s;
    ASSERT_TRUE(s.screen.Ok());
    EXPECT_EQ(s.shots->resWidth, 270);
    Localisation::_instance->curLang = "RU";
    ASSERT_TRUE(s.shots->TakeHiResShot(3));
    const std::string path = s.folder.Path() + "/screenshots/screen_RU_3.png";
    EXPECT_EQ(HiResScreenShots::ScreenShotName(270, 350, 3), path);
    EXPECT_EQ(ReadPngSize(path), (PngSize{270, 350}));
    EXPECT_TRUE(s.log.Has("[HiResScreenShots] Took screenshot to: " + path));
    EXPECT_EQ(s.folder.Names(), std::vector<std::string>{"screenshots"});
}

// The size is the picture's, never the name's; a picture of any shape is filled by the
// layout (its background reaches every corner) instead of being letterboxed.
TEST(HiResScreenShots, TheSizeChangesThePictureNotTheName) {
    ShotsScene s;
    const PngSize sizes[] = {{2550, 3300}, {540, 960}, {1200, 600}};
    const std::string path = s.Shot("EN", 4);
    for (const PngSize& size : sizes) {
        s.shots->resWidth = static_cast<int>(size.width);
        s.shots->resHeight = static_cast<int>(size.height);
        EXPECT_EQ(HiResScreenShots::ScreenShotName(s.shots->resWidth, s.shots->resHeight, 4), path);
        ASSERT_TRUE(s.shots->TakeHiResShot(4)) << size;
        EXPECT_EQ(ReadPngSize(path), size);

        SDL_Surface* picture = IMG_Load(path.c_str());
        ASSERT_NE(picture, nullptr);
        auto lit = [&](int x, int y) {
            const auto* p = static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch +
                            x * picture->format->BytesPerPixel;
            return p[0] + p[1] + p[2] > 30;
        };
        const int w = picture->w - 1, h = picture->h - 1;
        EXPECT_TRUE(lit(0, 0) && lit(w, 0) && lit(0, h) && lit(w, h) && lit(w / 2, h / 2))
            << size << ": a corner is black";
        SDL_FreeSurface(picture);
    }
    EXPECT_EQ(s.folder.Names(), std::vector<std::string>{"screenshots"});
    EXPECT_EQ(fs::path(path).parent_path().string(), s.folder.Path() + "/screenshots");
}

TEST(HiResScreenShots, CreatedBusySoNoTourStartsOnItsOwn) {
    ShotsScene s;
    s.shots->langs = {"EN"};
    s.g.t.Advance(10);
    EXPECT_TRUE(s.shots->scriptisBusy);
    EXPECT_FALSE(s.log.Has("Took screenshot"));
    EXPECT_EQ(s.shots->langNo, 0);
}

// What each tour shot shows, read from the game's own records when it is taken.
struct Seen {
    double at = 0;
    bool modesWindow = false, game = false, timer = false, duelPanel = false, call = false,
         poll = false, ladder = false;
    // What the bound elements show, which the picture is drawn from.
    bool timerOnScreen = false, duelPanelOnScreen = false;
    GameUI::AnswerPicture right = GameUI::AnswerPicture::Normal;
};

// A whole tour of one edition on the virtual clock, with K pressed part way: shots 0 to 6 at
// the table's times, each of its screen, shot 7 in between, and the tour goes on to its end.
TEST(HiResScreenShots, TourOfOneEditionTakesItsSevenShotsAndKTakesSeven) {
    ShotsScene s;
    std::map<int, Seen> seen;
    GameUI& ui = *s.g.ui;
    GameLogic& logic = *s.g.logic;
    const int sink = host::Log::AddSink([&](host::LogLevel, const std::string& line) {
        const std::string mark = "Took screenshot to: ";
        const size_t at = line.find(mark);
        if (at == std::string::npos) return;
        const std::string name = fs::path(line.substr(at + mark.size())).stem().string();
        Seen v;
        v.at = s.g.t.clock.GameTime();
        host::Animator* modes = s.g.menu->gameModsWindowAnimator;
        v.modesWindow = modes && modes->CurrentState() == "Stay";
        v.game = ui.gameWindowShown;
        v.timer = ui.timerShown;
        v.duelPanel = ui.multiplayerPanelShown;
        v.timerOnScreen = (ui.elements.timerObj && ui.elements.timerObj->ActiveInHierarchy()) ||
                          (ui.elements.multiplayerTimerObj &&
                           ui.elements.multiplayerTimerObj->ActiveInHierarchy());
        v.duelPanelOnScreen = ui.elements.mpInGameUI && ui.elements.mpInGameUI->ActiveInHierarchy();
        v.call = ui.call.shown;
        v.poll = ui.poll.shown;
        v.ladder = ui.ladder.progressShown;
        if (logic.correctAnswer >= 1 && logic.correctAnswer <= 4)
            v.right = ui.answers[static_cast<size_t>(logic.correctAnswer - 1)].picture;
        seen[name.back() - '0'] = v;
    });
    s.shots->langs = {"EN"};
    s.shots->scriptisBusy = false;
    s.g.t.RunFrames(1);
    const double start = s.g.t.clock.GameTime();
    ASSERT_TRUE(s.shots->scriptisBusy);

    s.RunTour(11.0, 0.01);  // past shot 0, before the call window
    ASSERT_TRUE(seen.count(0));
    s.g.t.Engine().Inject(host::InputEvent{host::InputEvent::Type::Key, 0, 0, "K"});
    s.g.t.RunFrames(1);
    ASSERT_TRUE(seen.count(7)) << "K took no shot";
    s.g.t.RunFrames(5);
    EXPECT_EQ(s.log.Count("screen_EN_7.png"), 1) << "K is one shot, not one a frame";
    s.shots->takeHiResShot = true;
    s.g.t.RunFrames(1);
    EXPECT_EQ(s.log.Count("screen_EN_7.png"), 2);
    EXPECT_FALSE(s.shots->takeHiResShot);

    s.RunTour(30.0, 0.01);
    host::Log::RemoveSink(sink);
    ASSERT_TRUE(s.log.Has("[HiResScreenShots] ==========THE END============="));
    EXPECT_EQ(s.shots->langNo, 1);
    EXPECT_TRUE(s.shots->scriptisBusy);

    for (int n = 0; n <= 7; ++n)
        EXPECT_EQ(ReadPngSize(s.Shot("EN", n)), (PngSize{270, 350})) << "shot " << n;
    // The shots' times from the tour's start: the sum of the waits before each, which each
    // end in the first frame at or past their end, so up to a frame (0.01 s) late apiece.
    struct When {
        int shot;
        double at;
        int waits;
    };
    const When times[] = {{2, 2.05, 2},   {1, 6.05, 3},   {0, 9.05, 5},  {3, 13.05, 7},
                          {4, 15.95, 10}, {5, 20.16, 15}, {6, 23.16, 16}};
    for (const When& w : times) {
        EXPECT_GE(seen[w.shot].at - start, w.at - 1e-4) << "shot " << w.shot;
        EXPECT_LE(seen[w.shot].at - start, w.at + 0.01 * w.waits + 1e-4) << "shot " << w.shot;
    }
    EXPECT_TRUE(seen[2].modesWindow && !seen[2].game);
    EXPECT_TRUE(seen[1].game && !seen[1].timer);
    EXPECT_TRUE(seen[0].timer && seen[0].duelPanel);
    EXPECT_TRUE(seen[0].timerOnScreen && seen[0].duelPanelOnScreen);
    EXPECT_TRUE(seen[3].call && !seen[3].timer && !seen[3].duelPanel);
    EXPECT_TRUE(!seen[3].timerOnScreen && !seen[3].duelPanelOnScreen);
    EXPECT_TRUE(seen[4].poll && !seen[4].call);
    EXPECT_TRUE(!seen[5].poll && seen[5].right == GameUI::AnswerPicture::Win);
    EXPECT_TRUE(seen[6].ladder);
    // After the tour the player is back in the menu with the money taken.
    EXPECT_FALSE(ui.gameWindowShown);
    EXPECT_TRUE(logic.tookMoney);
    EXPECT_TRUE(s.log.Has("no duel screen in this scene"));
    EXPECT_EQ(s.log.Count("no duel screen in this scene"), 1);
}

// Two editions run one after the other, each named after its own code.
TEST(HiResScreenShots, TourGoesOnLanguageByLanguage) {
    ShotsScene s;
    s.g.t.resources->AddText("Localisation/DictionaryRU.json",
                             game_wiring::ReadDataFile("Localisation/DictionaryRU.json"));
    s.shots->langs = {"EN", "RU"};
    s.shots->scriptisBusy = false;
    s.RunTour(70.0, 0.05);
    ASSERT_TRUE(s.log.Has("THE END"));
    EXPECT_EQ(s.shots->langNo, 2);
    for (const char* lang : {"EN", "RU"})
        for (int n = 0; n <= 6; ++n)
            EXPECT_TRUE(fs::exists(s.Shot(lang, n))) << lang << " shot " << n;
    EXPECT_EQ(Localisation::_instance->curLang, "RU");
    EXPECT_EQ(s.log.Count("THE END"), 1);
}

}  // namespace
