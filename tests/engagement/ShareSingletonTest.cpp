// Sharing a picture of the screen, on the game scene as the game builds it with its shipped
// layouts: how far down each flow captures, the texts handed to the share sheet in every
// edition, the share bonus once in seven days, and what the player sees when nothing can
// take a share.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engagement/ShareSingleton.h"
#include "host/clock.h"
#include "host/prefs.h"
#include "host/secure_prefs.h"
#include "menu/MenuFixture.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/FakeShare.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/RecordingScreen.h"
#include "support/PictureEditions.h"
#include "support/TempFolder.h"
#include "support/TextsFit.h"

namespace {

using namespace std::chrono_literals;
using Flow = ShareSingleton::Flow;

struct Share : menu_test::MenuScene {
    explicit Share(Prepare prepare = {})
        : MenuScene([prepare](testing::TestHost& t) {
              t.settings.Set("edition.storeWebPrefix", "https://velquor.app/get/");
              if (prepare) prepare(t);
          }) {
        share = ShareSingleton::_instance;
        EXPECT_NE(share, nullptr);
    }
    int64_t Bank() const { return std::stoll(t.securePrefs->GetString("newHighscore", "0")); }
    int64_t Wallet() const { return std::stoll(t.securePrefs->GetString("newPlayerMoney", "0")); }
    void Run(Flow flow) {
        switch (flow) {
            case Flow::Menu:
                share->ShareFromMenu();
                break;
            case Flow::Question:
                share->ShareQuestion();
                break;
            case Flow::Result:
                share->ShareResult();
                break;
            case Flow::MpResult:
                share->ShareMpResult();
                break;
        }
        t.Advance(0.25);
    }
    ShareSingleton* share = nullptr;
};

// The capture reaches 100 design units below the flow's edge: the upper edge of the menu's
// Play button, the lower edge of the last answer, the upper edge of the result's menu button
// and of the duel result's close button, those two raised by 75 units.
TEST(ShareCapture, EachFlowCapturesDownToItsEdgeOnTheShippedLayouts) {
    Share s;
    struct Case {
        Flow flow;
        const char* edge;
        float edgeFromTop;  // design units, read off the layouts
        int rows;
    };
    const Case cases[] = {
        {Flow::Menu, "playButton", 1050, 1150},
        {Flow::Question, "answerDButton", 1610, 1710},
        {Flow::Result, "resultToMenuButton", 1235, 1335},
        {Flow::MpResult, "mpResultClose", 1505, 1605},
    };
    for (const Case& c : cases) {
        const ShareSingleton::FlowPlan& plan = ShareSingleton::PlanOf(c.flow);
        SCOPED_TRACE(plan.operation);
        host::Element* edge = s.t.CurrentScene()->Root().Find(c.edge);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(s.share->GetScreenshotHeight(edge, plan.parentYPos, plan.minusHeight), c.rows);
        // The title band waits at the edge for the picture.
        EXPECT_FLOAT_EQ(s.share->elements.titleImageRect->position.y, c.edgeFromTop);
    }
}

// On a screen of another height the edge is first snapped to that screen's pixels.
TEST(ShareCapture, TheEdgeSnapsToThePixelsOfTheScreen) {
    struct Case {
        float edge;
        int pixelHeight;
        int rows;
    };
    const Case cases[] = {
        {1050, 1920, 1150}, {1050, 960, 575},   {1235, 960, 668}, {1235, 1280, 889},
        {1610, 2400, 2138}, {1900, 1920, 1920}, {-200, 1920, 0},  {1234.6f, 1920, 1335},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareSingleton::CaptureRows(c.edge, c.pixelHeight), c.rows)
            << c.edge << " on " << c.pixelHeight;
}

// The subject is the game's title and each flow's text its line with the edition's store
// link, in every edition.
TEST(ShareTexts, EveryEditionSharesItsOwnLinesAndStoreLink) {
    Share s;
    for (std::string code : {"EN", "BR", "CO", "CZ", "DE", "ES", "FR", "GB", "GR", "HU", "IT", "NL",
                             "PL", "PR", "RO", "RU", "TRI", "VIE"}) {
        SCOPED_TRACE(code);
        s.t.prefs->SetString("language", code);
        s.Edition(code);
        const nlohmann::json dict =
            nlohmann::json::parse(menu_test::DataFile("Localisation/Dictionary" + code + ".json"));
        std::string id;
        for (char c : code) id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string link = "https://velquor.app/get/com.velquor.quiz." + id;
        EXPECT_EQ(s.share->StoreLink(), link);
        EXPECT_EQ(s.share->ShareText(Flow::Menu), dict["playNow"].get<std::string>() + "\n" + link);
        EXPECT_EQ(s.share->ShareText(Flow::Question),
                  dict["answerQuestion"].get<std::string>() + "\n" + link);
        EXPECT_EQ(s.share->ShareText(Flow::Result), link);
        EXPECT_EQ(s.share->ShareText(Flow::MpResult), link);
        EXPECT_EQ(s.share->shareLabel, dict["shareForBonus"].get<std::string>());
    }
}

// The stored time of the last bonus: a week to the millisecond brings the bonus back.
TEST(ShareBonus, ComesBackSevenDaysAfterTheLastOneAndNotAnHourSooner) {
    const host::TimePoint now = host::VirtualClock().UtcNow();
    struct Case {
        const char* what;
        std::chrono::milliseconds ago;
        bool due;
        const char* label;
    };
    const Case cases[] = {
        {"6 days 23 hours", 6 * 24h + 23h, false, "Share"},
        {"7 days less a minute", 7 * 24h - 1min, false, "Share"},
        {"7 days", 7 * 24h, true, "Share for $100,000"},
        {"a month", 30 * 24h, true, "Share for $100,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stored = host::FormatIso8601(now - c.ago);
        EXPECT_EQ(ShareSingleton::BonusDue(stored, now, 0), c.due);
        // A later start decides the offer a second after it starts.
        Share s([&](testing::TestHost& t) {
            t.securePrefs->SetString(ShareSingleton::kBonusKey, stored);
        });
        EXPECT_EQ(s.share->shareForBonus, c.due);
        EXPECT_EQ(s.share->shareLabel, c.label);
        EXPECT_EQ(s.share->elements.bonusObj->Active(), c.due);
        EXPECT_EQ(s.share->elements.shareText->Text(), c.label);
    }
    EXPECT_TRUE(ShareSingleton::BonusDue(std::nullopt, now, 0)) << "never shared";
    // The older local form reads in the device's zone; text that is no time offers the bonus.
    EXPECT_FALSE(ShareSingleton::BonusDue("12/26/2026 03:00:00 AM", now, 120));
    EXPECT_TRUE(ShareSingleton::BonusDue("12/19/2026 01:00:00 AM", now, 60));
    EXPECT_TRUE(ShareSingleton::BonusDue("last Tuesday", now, 0));
}

TEST(ShareBonus, TheFirstResultSharePaysOnceIntoBankAndWallet) {
    Share s;
    ASSERT_TRUE(s.share->shareForBonus);
    const int64_t bank = s.Bank(), wallet = s.Wallet();
    // The other flows never pay, even while the bonus is on offer.
    for (Flow flow : {Flow::Menu, Flow::Question, Flow::MpResult}) s.Run(flow);
    EXPECT_EQ(s.Bank(), bank);
    EXPECT_FALSE(s.t.securePrefs->HasKey(ShareSingleton::kBonusKey));
    EXPECT_TRUE(s.share->shareForBonus);

    const host::TimePoint before = s.t.clock.UtcNow();
    s.Run(Flow::Result);
    EXPECT_EQ(s.Bank(), bank + 100000);
    EXPECT_EQ(s.Wallet(), wallet + 100000);
    EXPECT_FALSE(s.share->shareForBonus);
    EXPECT_FALSE(s.share->elements.bonusObj->Active());
    EXPECT_EQ(s.share->elements.shareText->Text(), "Share");
    // Stored as ISO 8601 in UTC, whatever the device's language and zone.
    host::TimePoint stored;
    ASSERT_TRUE(
        host::ParseIso8601(s.t.securePrefs->GetString(ShareSingleton::kBonusKey).c_str(), stored));
    EXPECT_LE(std::chrono::abs(stored - before), 1s);

    s.Run(Flow::Result);
    EXPECT_EQ(s.Bank(), bank + 100000) << "a second result share in the run pays nothing";
}

// The recording screen writes no picture: the player is told, nothing is handed on, and the
// bonus (paid as the flow starts) stays paid.
TEST(ShareFailure, APictureThatCannotBeWrittenIsSaidOnScreen) {
    Share s;
    s.Run(Flow::Result);
    EXPECT_TRUE(s.t.share->Requests().empty());
    EXPECT_TRUE(s.share->noticeShown);
    EXPECT_EQ(s.share->noticeText,
              "Sharing is not available here: the picture could not be shared.");
    EXPECT_TRUE(s.share->elements.notice->Active());
    ASSERT_EQ(s.t.screen->ShotRequests().size(), 1u);
    EXPECT_EQ(s.t.screen->ShotRequests()[0].second, 1335);
    EXPECT_EQ(s.Bank(), 100000);
    // Neither the title band nor the invitation is left on screen.
    EXPECT_FALSE(s.share->elements.titleImageRect->Active());
    EXPECT_FALSE(s.share->elements.downloadNowObj->Active());
    s.t.Advance(4.5);
    EXPECT_FALSE(s.share->elements.notice->Active()) << "the notice goes by itself";
}

TEST(ShareFailure, ADeviceThatCannotShareShowsNoShareButton) {
    {
        Share s([](testing::TestHost& t) { t.share->SetAvailable(false); });
        for (const char* name :
             {"menuShareButton", "shareButton", "resultShareButton", "mpResultShareButton"}) {
            host::Element* b = s.t.CurrentScene()->Root().Find(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_FALSE(b->Active()) << name;
        }
        s.Run(Flow::Menu);
        EXPECT_TRUE(s.share->noticeShown);
        EXPECT_TRUE(s.t.screen->ShotRequests().empty());
    }
    Share able;
    EXPECT_TRUE(able.t.CurrentScene()->Root().Find("menuShareButton")->Active());
    EXPECT_TRUE(able.t.CurrentScene()->Root().Find("resultShareButton")->Active());
    EXPECT_TRUE(able.t.CurrentScene()->Root().Find("mpResultShareButton")->Active());
}

// The title band, the invitation, the result's share label and the notice fit in every
// edition; EN, RU and GR are drawn for a look.
TEST(SharePictures, TheBandAndTheShareTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    test_support::TempFolder cache("share-pictures");
    Share s;
    s.t.share->SetCacheFolder(cache.Path());
    s.Start("classic");
    s.t.Advance(3);
    host::Element& root = s.t.CurrentScene()->Root();
    for (const std::string& code : test_support::PictureEditions()) {
        SCOPED_TRACE(code);
        s.t.prefs->SetString("language", code);
        s.Edition(code);
        const size_t shared = s.t.share->Requests().size();
        s.share->elements.titleImageRect->SetActive(true);
        s.share->elements.downloadNowObj->SetActive(true);
        s.share->elements.notice->SetActive(true);
        s.share->elements.noticeLabel->SetText(
            Localisation::_instance->GetLocalisedValue("shareFailed"));
        test_support::ExpectTextsFit(screen, *s.share->elements.titleImageRect, code + " band");
        test_support::ExpectTextsFit(screen, *s.share->elements.notice, code + " notice");
        for (bool bonus : {true, false}) {
            s.share->ShareOption(bonus);
            test_support::ExpectTextsFit(screen, *root.Find("resultShareButton"),
                                         code + " result share");
        }
        test_support::ExpectTextsFit(screen, *root.Find("menuShareButton"), code + " menu share");
        s.share->elements.titleImageRect->SetActive(false);
        s.share->elements.downloadNowObj->SetActive(false);
        s.share->elements.notice->SetActive(false);

        // The picture of a question as it is shared, read back: as wide as the screen, its top
        // rows only, no alpha.
        s.t.Get().screen = &screen;
        s.Run(Flow::Question);
        s.t.Get().screen = s.t.screen.get();
        ASSERT_EQ(s.t.share->Requests().size(), shared + 1);
        SDL_Surface* p = IMG_Load((cache.Path() + "/shared img.png").c_str());
        ASSERT_NE(p, nullptr) << IMG_GetError();
        EXPECT_EQ(p->w, 1080);
        EXPECT_EQ(p->h, 1710);
        EXPECT_EQ(p->format->Amask, 0u);
        SDL_FreeSurface(p);
        const nlohmann::json dict =
            nlohmann::json::parse(menu_test::DataFile("Localisation/Dictionary" + code + ".json"));
        EXPECT_EQ(s.t.share->Requests().back().subject, dict["velquor"].get<std::string>());
        EXPECT_EQ(s.t.share->Requests().back().text, s.share->ShareText(Flow::Question));
        EXPECT_EQ(s.t.share->Requests().back().filePath, cache.Path() + "/shared img.png");
        // VELQUOR_SHARE_SHOTS=DIR keeps the pictures of EN, RU and GR to look at.
        const char* keep = std::getenv("VELQUOR_SHARE_SHOTS");
        if (keep && (code == "EN" || code == "RU" || code == "GR")) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy_file(cache.Path() + "/shared img.png",
                                       std::filesystem::path(keep) / ("question-" + code + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
