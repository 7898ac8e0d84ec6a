#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engagement/AdvertismentLogic.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/screen.h"
#include "menu/MenuFixture.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/FakeAdNetwork.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/ScriptedRandom.h"
#include "support/PictureEditions.h"

namespace {

namespace fs = std::filesystem;

const char* const kCards[] = {"PhotoPuzzle", "Sudoku", "Tangram"};

// The shipped game scene with its screens, on an edition's real dictionary, with the store
// ids of the promoted apps as the game ships them.
struct Promo : menu_test::MenuScene {
    explicit Promo(const std::string& edition = "EN", bool configured = true)
        : MenuScene([configured](testing::TestHost& t) {
              if (!configured) return;
              EXPECT_EQ(t.settings.LoadJson(menu_test::DataFile("config/promotion.json"),
                                            "promotion.json"),
                        "");
          }) {
        if (edition != "EN") Edition(edition);
    }

    host::Element& Get(const std::string& name) {
        host::Element* e = t.CurrentScene()->Root().Find(name);
        if (!e) ADD_FAILURE() << "no element " << name;
        static host::Element none("none");
        return e ? *e : none;
    }
    host::Label& Label(const std::string& name) {
        auto* l = dynamic_cast<host::Label*>(&Get(name));
        if (!l) ADD_FAILURE() << "not a label " << name;
        static host::Label none("none");
        return l ? *l : none;
    }
    bool WindowOpen(const std::string& name) {
        host::Element& e = Get(name);
        const host::Animator* a = e.GetAnimator();
        return e.ActiveInHierarchy() && a && (a->IsInState("Show") || a->IsInState("Stay"));
    }
    bool CardOpen() { return WindowOpen("adInterstitialObjectSudoku"); }
    // The small cards drawn now, by name.
    std::string ShownCards() {
        std::string shown;
        for (const char* id : kCards)
            if (Get(std::string("adObject") + id).ActiveInHierarchy()) shown += id;
        return shown;
    }
    bool Tap(const std::string& name) { return t.Engine().Tap(name); }
    // A finger on the middle of an element, as the window delivers it.
    void Touch(const std::string& name) {
        const host::Rect r = Get(name).WorldRect();
        for (auto type : {host::InputEvent::Type::PointerDown, host::InputEvent::Type::PointerUp}) {
            host::InputEvent e;
            e.type = type;
            e.x = r.x + r.w / 2;
            e.y = r.y + r.h / 2;
            t.Engine().Inject(e);
        }
        t.RunFrames(1);
    }
    void BackKey() {
        host::InputEvent back;
        back.type = host::InputEvent::Type::Back;
        t.Engine().Inject(back);
        t.RunFrames(1);
    }
    // One quick lost game to its result screen.
    void LoseToResult() {
        Start("classic");
        AnswerWrong();
        t.Advance(3.0);
        ui->HideEndGameButton();
        t.Advance(0.5);
    }
    // The next game's end is the own card's turn in the rotation.
    void OwnCardNext() {
        logic->lastAdInterstitial = true;
        logic->myAdInterstitialShowed = false;
        logic->tillNextVideo = 1;
    }
};

// A game lost to its result, then back to the menu: whether the own card came up at its end
// (closed with its button once it can be). A network advertisement is sat out.
bool LoseAGame(Promo& g) {
    g.LoseToResult();
    const bool own = g.CardOpen();
    g.t.adNetwork->FinishShow();
    if (own) {
        g.t.Advance(AdvertismentLogic::kCloseAfterSeconds);
        EXPECT_TRUE(g.Tap("interstitialCloseButton"));
        g.t.Advance(0.5);
        EXPECT_FALSE(g.CardOpen());
    }
    g.ui->GoMenu();
    g.t.Advance(1.0);
    return own;
}

TEST(OwnPromotion, TheFullScreenCardComesOnceInARunInTheEndOfGameRotation) {
    Promo g;
    std::vector<int> ownAt;
    for (int game = 1; game <= 10; ++game)
        if (LoseAGame(g)) ownAt.push_back(game);
    // Every second end shows an advertisement: network interstitial, own card, video, ...
    EXPECT_EQ(ownAt, std::vector<int>{4});
    // With an interstitial due at every end, the own card still does not come again.
    g.t.clock.ShiftWallClock(std::chrono::minutes(3));
    for (int game = 11; game <= 14; ++game) EXPECT_FALSE(LoseAGame(g)) << game;
    EXPECT_TRUE(g.logic->myAdInterstitialShowed);
}

TEST(OwnPromotion, TheCloseButtonWaitsFiveSecondsAndTheCardClosesItselfAtThirty) {
    Promo g;
    g.OwnCardNext();
    g.LoseToResult();
    ASSERT_TRUE(g.CardOpen());
    ASSERT_TRUE(g.WindowOpen("resultWindow"));
    EXPECT_EQ(g.t.adNetwork->VisibleBanners(), 0);
    // Seconds since the card came up (half a second ago), and what it shows then.
    struct Moment {
        double at;
        const char* closeLabel;
        const char* selfCloseLabel;
        bool closable;
    } moments[] = {{0.5, "5", "30", false},   {1.0, "4", "29", false}, {2.0, "3", "28", false},
                   {4.875, "1", "26", false}, {5.0, "X", "25", true},  {29.875, "X", "1", true}};
    double now = 0.5;
    for (const Moment& m : moments) {
        g.t.Advance(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        EXPECT_TRUE(g.CardOpen());
        EXPECT_EQ(g.Label("timerCloseTextSudoku").Text(), m.closeLabel);
        EXPECT_EQ(g.Label("timerInterstitialTextSudoku").Text(), m.selfCloseLabel);
        EXPECT_EQ(g.promo->interstitialCloseButton, m.closable);
        EXPECT_EQ(g.Get("interstitialCloseButton").Interactable(), m.closable);
    }
    g.t.Advance(0.125);
    EXPECT_FALSE(g.promo->adInterstitialObjectSudoku);
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Get("adInterstitialObjectSudoku").Active());
    EXPECT_EQ(g.t.adNetwork->VisibleBanners(), 1);
    // The result it covered is still there, as it was.
    EXPECT_TRUE(g.WindowOpen("resultWindow"));
}

TEST(OwnPromotion, BeforeItsFiveSecondsNeitherTheButtonNorBackClosesTheCard) {
    Promo g;
    g.OwnCardNext();
    g.LoseToResult();
    ASSERT_TRUE(g.CardOpen());
    EXPECT_FALSE(g.Tap("interstitialCloseButton"));
    // Back goes to the card, not to the result under it.
    g.BackKey();
    g.t.Advance(0.5);
    EXPECT_TRUE(g.CardOpen());
    EXPECT_TRUE(g.WindowOpen("resultWindow"));
    EXPECT_FALSE(g.WindowOpen("leaveGameWindow"));
    // The card takes every touch while it is up: the result's buttons under it are out of reach.
    g.Touch("replayButton");
    g.t.Advance(0.5);
    EXPECT_TRUE(g.WindowOpen("resultWindow"));
    // Its own play button takes one.
    g.Touch("interstitialPlayButton");
    EXPECT_EQ(g.t.app->OpenedUrls().size(), 1u);
    g.t.Advance(4.5);
    g.BackKey();
    g.t.Advance(0.5);
    EXPECT_FALSE(g.CardOpen());
    EXPECT_TRUE(g.WindowOpen("resultWindow"));
    // With the card gone, back is the screens' own again: it closes the result.
    g.BackKey();
    g.t.Advance(0.5);
    EXPECT_FALSE(g.WindowOpen("resultWindow"));
}

TEST(OwnPromotion, ShowingTheCardAgainStartsBothCountdownsOver) {
    Promo g;
    g.promo->ShowInterstitial();
    g.t.Advance(12.0);
    ASSERT_EQ(g.Label("timerInterstitialTextSudoku").Text(), "18");
    ASSERT_TRUE(g.promo->interstitialCloseButton);
    g.promo->ShowInterstitial();
    EXPECT_EQ(g.Label("timerCloseTextSudoku").Text(), "5");
    EXPECT_EQ(g.Label("timerInterstitialTextSudoku").Text(), "30");
    EXPECT_FALSE(g.Get("interstitialCloseButton").Interactable());
    // The first showing's countdown would have closed it 18 seconds from now.
    g.t.Advance(29.875);
    EXPECT_TRUE(g.CardOpen());
    g.t.Advance(0.75);
    EXPECT_FALSE(g.CardOpen());
    // Closed, its countdowns are over: nothing moves or reopens it later.
    g.t.Advance(40.0);
    EXPECT_FALSE(g.promo->adInterstitialObjectSudoku);
    EXPECT_EQ(g.Label("timerInterstitialTextSudoku").Text(), "1");
}

TEST(OwnPromotion, EachCardOpensItsAppsStorePageForTheEdition) {
    const std::string sudoku = "market://details?id=com.velquor.sudoku";
    const std::string tangram = "market://details?id=com.velquor.tangram";
    const std::string photo = "market://details?id=com.velquor.photopuzzle";
    const std::string photoRu = "market://details?id=com.velquor.photopuzzle.ru";
    // The button tapped: the full-screen card's, or a small card (a tap anywhere on it).
    struct Case {
        const char* button;
        const std::string& link;
    };
    const std::map<std::string, std::vector<Case>> editions = {
        {"EN",
         {{"interstitialPlayButton", sudoku},
          {"adObjectSudoku", sudoku},
          {"adObjectTangram", tangram},
          {"adObjectPhotoPuzzle", photo}}},
        {"RU",
         {{"interstitialPlayButton", sudoku},
          {"adObjectTangram", tangram},
          {"adObjectPhotoPuzzle", photoRu}}},
        {"GR", {{"adObjectPhotoPuzzle", photo}}},
        {"VIE", {{"adObjectPhotoPuzzle", photo}}}};
    for (const auto& [edition, cases] : editions) {
        Promo g(edition);
        g.LoseToResult();
        for (const Case& c : cases) {
            SCOPED_TRACE(edition + " " + c.button);
            const std::string button = c.button;
            if (button == "interstitialPlayButton") {
                g.promo->ShowInterstitial();
                g.t.Advance(0.5);
            } else {
                g.promo->HideInterstitial();
                g.t.Advance(0.5);
                const std::string card = button.substr(std::string("adObject").size());
                for (int i = 0; i < 60 && g.ShownCards() != card; ++i)
                    g.promo->ChooseAdvertisment(true);
                ASSERT_EQ(g.ShownCards(), card);
            }
            const size_t opened = g.t.app->OpenedUrls().size();
            ASSERT_TRUE(g.Tap(button));
            ASSERT_EQ(g.t.app->OpenedUrls().size(), opened + 1);
            EXPECT_EQ(g.t.app->OpenedUrls().back(), c.link);
        }
    }
}

TEST(OwnPromotion, AStorePageThatCannotOpenIsLoggedAndChangesNothing) {
    {
        Promo g("EN", false);
        game_test::LogLines log;
        g.promo->ShowInterstitial();
        g.t.Advance(0.5);
        ASSERT_TRUE(g.Tap("interstitialPlayButton"));
        EXPECT_TRUE(g.t.app->OpenedUrls().empty());
        EXPECT_TRUE(log.Has({"[AdvertismentLogic]", "promotion.sudokuPackageId"}));
        EXPECT_TRUE(g.CardOpen());
    }
    Promo g;
    game_test::LogLines log;
    g.t.app->SetOpenResult(false);
    g.promo->OpenUrlTangram();
    EXPECT_TRUE(log.Has({"[AdvertismentLogic]", "com.velquor.tangram", "could not be opened"}));
}

TEST(OwnPromotion, TheResultScreenShowsOneSmallCardChosenAtRandom) {
    Promo g;
    g.LoseToResult();
    EXPECT_EQ(g.ShownCards().size() > 0, true);
    const std::string first = g.ShownCards();
    EXPECT_TRUE(first == "PhotoPuzzle" || first == "Sudoku" || first == "Tangram") << first;
    g.ui->GoMenu();
    g.t.Advance(1.0);
    EXPECT_FALSE(g.promo->adObjectPhotoPuzzle || g.promo->adObjectSudoku ||
                 g.promo->adObjectTangram);

    // The pick is the card's own draw: the game's random source, which deals the questions,
    // draws nothing for it.
    const int gameDraws = g.t.random->Draws();
    std::map<std::string, int> withPhoto, withoutPhoto;
    for (int i = 0; i < 3000; ++i) {
        g.promo->ChooseAdvertisment(true);
        ++withPhoto[std::string(g.promo->adObjectPhotoPuzzle ? "P" : "") +
                    (g.promo->adObjectSudoku ? "S" : "") + (g.promo->adObjectTangram ? "T" : "")];
        g.promo->ChooseAdvertisment(false);
        ++withoutPhoto[std::string(g.promo->adObjectPhotoPuzzle ? "P" : "") +
                       (g.promo->adObjectSudoku ? "S" : "") +
                       (g.promo->adObjectTangram ? "T" : "")];
    }
    EXPECT_EQ(g.t.random->Draws(), gameDraws);
    ASSERT_EQ(withPhoto.size(), 3u);
    for (const char* one : {"P", "S", "T"}) EXPECT_NEAR(withPhoto[one], 1000, 100) << one;
    ASSERT_EQ(withoutPhoto.size(), 2u);
    for (const char* one : {"S", "T"}) EXPECT_NEAR(withoutPhoto[one], 1500, 110) << one;
}

TEST(OwnPromotion, ALanguageChangeRelabelsTheCardsAtOnce) {
    Promo g;
    g.promo->ShowInterstitial();
    g.LoseToResult();
    const std::string shown = g.ShownCards();
    ASSERT_FALSE(shown.empty());
    g.Edition("RU");
    EXPECT_EQ(g.Label("adInterstitialTitleTextSudoku").Text(), "Судоку");
    EXPECT_EQ(g.Label("interstitialPlayTextSudoku").Text(), "Играть сейчас");
    EXPECT_EQ(g.Label("adTitleTextTangram").Text(), "Танграм");
    EXPECT_EQ(g.Label("adTextPhotoPuzzle").Text(),
              Localisation::_instance->GetLocalisedValue("photoPuzzleAdText"));
    EXPECT_EQ(g.Label("adTitleTextSudoku").font, host::Font::LatoBold);
    EXPECT_EQ(g.Label("adTextSudoku").font, host::Font::LatoRegular);
    // Relabelling leaves what is on screen as it was.
    EXPECT_TRUE(g.CardOpen());
    EXPECT_EQ(g.ShownCards(), shown);
    g.Edition("DE");
    EXPECT_EQ(g.Label("playTextTangram").Text(), "Jetzt spielen");
    EXPECT_EQ(g.Label("adTitleTextSudoku").font, host::Font::MontserratSemiBold);
    EXPECT_EQ(g.Label("adTextSudoku").font, host::Font::MontserratMedium);
}

// Pictures of every card go here; VELQUOR_PROMO_SHOTS keeps them.
fs::path ShotDir() {
    if (const char* keep = std::getenv("VELQUOR_PROMO_SHOTS")) {
        fs::create_directories(keep);
        return keep;
    }
    fs::path p = fs::temp_directory_path() / ("velquor_promoshots_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

class ShotDirCleanup : public ::testing::Environment {
 public:
    void TearDown() override {
        if (std::getenv("VELQUOR_PROMO_SHOTS")) return;
        std::error_code ec;
        fs::remove_all(ShotDir(), ec);
    }
};
const auto* const kShotCleanup = ::testing::AddGlobalTestEnvironment(new ShotDirCleanup);

bool Inside(const host::Rect& inner, const host::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x + inner.w <= outer.x + outer.w + 0.5f &&
           inner.y + inner.h <= outer.y + outer.h + 0.5f;
}

bool Overlap(const host::Rect& a, const host::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Every label of a shown subtree, measured in its font at the least size it may shrink to:
// none may run out of its box, nor its box out of `frame`.
void ExpectTextsFit(desktop::SdlScreen& screen, const host::Element& e, const host::Rect& frame,
                    const std::string& where) {
    if (!e.ActiveInHierarchy()) return;
    if (const auto* l = dynamic_cast<const host::Label*>(&e); l && !l->Text().empty()) {
        const host::Rect r = l->WorldRect();
        const float size = l->minFontSize > 0 ? l->minFontSize : l->fontSize;
        const host::TextSize m = screen.MeasureText(l->font, size, l->Text(), l->Wraps() ? r.w : 0);
        EXPECT_LE(m.width, r.w + 1) << where << ": " << l->Name() << " '" << l->Text() << "'";
        EXPECT_LE(m.height, r.h + 1) << where << ": " << l->Name() << " '" << l->Text() << "'";
        EXPECT_TRUE(Inside(r, frame)) << where << ": " << l->Name() << " leaves its card";
    }
    for (const auto& child : e.Children()) ExpectTextsFit(screen, *child, frame, where);
}

TEST(OwnPromotionPictures, EveryCardIsDrawnAndItsTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    // English, the two editions in Lato, and the longest texts (the Portuguese tangram text,
    // the French sudoku text, the German play label).
    const std::vector<std::string> shot = {"EN", "RU", "GR", "PR", "FR", "DE"};
    Promo g;
    for (const std::string& edition : test_support::PictureEditions()) {
        const char* code = edition.c_str();
        SCOPED_TRACE(code);
        const bool save = std::find(shot.begin(), shot.end(), code) != shot.end();
        g.Edition(code);
        auto take = [&](const std::string& name) {
            if (!save) return;
            ASSERT_TRUE(screen.Render(g.t.CurrentScene()->Root(), true));
            ASSERT_TRUE(screen.SaveScreenshot(
                (ShotDir() / ("promo_" + std::string(code) + "_" + name + ".png")).string()));
        };
        g.promo->ShowInterstitial();
        g.t.Advance(1.0);
        const host::Rect panel = g.Get("promoCardPanel").WorldRect();
        EXPECT_TRUE(Inside(panel, host::Rect{0, 0, 1080, 1920}));
        ExpectTextsFit(screen, g.Get("promoCardPanel"), panel, std::string(code) + " card");
        take("card");
        g.t.Advance(AdvertismentLogic::kCloseAfterSeconds);
        take("card_closable");
        ASSERT_TRUE(g.Tap("interstitialCloseButton"));
        g.t.Advance(0.5);

        g.LoseToResult();
        const host::Rect resultPanel = g.Get("resultPanel").WorldRect();
        for (const char* id : kCards) {
            for (int i = 0; i < 60 && g.ShownCards() != id; ++i) g.promo->ChooseAdvertisment(true);
            ASSERT_EQ(g.ShownCards(), id);
            g.t.RunFrames(1);
            const host::Rect card = g.Get(std::string("adObject") + id).WorldRect();
            EXPECT_FALSE(Overlap(card, resultPanel)) << id;
            EXPECT_TRUE(Inside(card, host::Rect{0, 0, 1080, 1920})) << id;
            ExpectTextsFit(screen, g.Get(std::string("adObject") + id), card,
                           std::string(code) + " " + id);
            take(std::string("result_") + id);
        }
        g.ui->GoMenu();
        // The network's interstitial after that game stays until closed, over everything.
        g.t.adNetwork->CloseShow();
        g.t.Advance(1.0);
    }
}

}  // namespace
