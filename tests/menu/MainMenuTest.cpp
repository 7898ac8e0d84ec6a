/*
 * Drives the main menu the way a player does, by pressing named buttons in a MenuScene, and checks
 * the outcome in the stores, the labels, the windows and the fake platform services. A press goes
 * through MainMenu, which changes a stored value or starts a game, and MenuUI shows the result.
 * Many tests depend on canPress, which falls when a game starts and rises again back in the menu.
 * Clock, HTTP answers and opened pages come from the test host, so time moves only when a test
 * moves it. Tests that compare English texts choose the EN edition first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/clock.h"
#include "menu/MenuFixture.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"

namespace {

using menu_test::MenuScene;

// 2027-03-10 06:30 UTC: half an hour before the challenge day turns.
const host::TimePoint kBeforeTurn = host::DateTime{2027, 3, 10, 6, 30}.ToTimePoint();

TEST(DailyChallenge, TwoAttemptsADayThenTheNoAttemptsWindowUntilSevenUtc) {
    MenuScene m;
    // The clock is set after the menu was built, so the day and the attempts have to be worked out
    // from the time at the moment of asking.
    m.t.clock.SetUtc(kBeforeTurn);
    // Before 07:00 UTC the challenge day is still the previous date.
    EXPECT_EQ(m.mainMenu->GetDayString(), "03/09/2027");
    EXPECT_EQ(m.mainMenu->TodayAttempts(), 2);

    // An attempt is spent when the game starts, not when it ends: the first press leaves 1, the
    // second 0. The count is stored under the challenge day followed by "attempts", and the -1
    // default tells a missing key from a real 0.
    for (int expected : {1, 0}) {
        m.Press("dailyButton");
        EXPECT_EQ(m.logic->gameMode, "daily");
        EXPECT_TRUE(m.ui->gameWindowShown);
        EXPECT_EQ(m.t.securePrefs->GetInt("03/09/2027attempts", -1), expected);
        EXPECT_EQ(m.Text("challengeLifesText"), std::to_string(expected));
        EXPECT_EQ(m.menu->challengeLifesText, std::to_string(expected));
        // A second tap while the game runs starts nothing and spends nothing.
        m.Press("dailyButton");
        EXPECT_EQ(m.t.securePrefs->GetInt("03/09/2027attempts", -1), expected);
        m.ui->GoMenu();
        m.t.RunFrames(1);
        ASSERT_TRUE(m.mainMenu->canPress) << "back in the menu the buttons work again";
    }

    m.Press("dailyButton");
    EXPECT_FALSE(m.ui->gameWindowShown) << "no attempt left: no game";
    EXPECT_EQ(m.t.securePrefs->GetInt("03/09/2027attempts", -1), 0);
    EXPECT_TRUE(m.Open(m.menu->noAttemptsWindow));
    // The video button shows only while a rewarded video is loaded.
    EXPECT_EQ(m.menu->adAttemptsButton->Active(), m.ads->CanShowRewardedAd());
    m.Press("noAttemptsClose");
    EXPECT_FALSE(m.Open(m.menu->noAttemptsWindow));

    // 06:30 plus 31 minutes is 07:01, one minute past the turn. The attempts come back because the
    // new day has its own key, with nothing stored under it yet.
    m.t.clock.SetUtc(kBeforeTurn + std::chrono::minutes(31));
    EXPECT_EQ(m.mainMenu->GetDayString(), "03/10/2027");
    EXPECT_EQ(m.mainMenu->TodayAttempts(), 2) << "a new challenge day starts with two";
    m.Press("dailyButton");
    EXPECT_EQ(m.t.securePrefs->GetInt("03/10/2027attempts", -1), 1);
}

TEST(GameModes, EachModeButtonStartsThatGameAndClosesTheWindow) {
    for (const char* mode : {"classic", "original", "time"}) {
        SCOPED_TRACE(mode);
        // Each mode needs a fresh scene, since starting a game lowers canPress and the next mode's
        // button would be ignored.
        MenuScene m;
        m.Press("playButton");
        ASSERT_TRUE(m.Open(m.menu->gameModsWindowAnimator));
        m.Press((std::string(mode) + "Button").c_str());
        EXPECT_EQ(m.logic->gameMode, mode);
        EXPECT_TRUE(m.ui->gameWindowShown);
        EXPECT_FALSE(m.mainMenu->canPress);
        EXPECT_FALSE(m.Open(m.menu->gameModsWindowAnimator));
        EXPECT_EQ(m.logic->questionNo, 1) << "the first question is dealt";
    }
}

// The menu opens the encrypted store; refused (sealed with other secrets), it logs the
// reason and keeps it where a screen can show it, and the store stays closed.
TEST(SecureStore, SecretsOtherThanTheStoresAreRefusedAndTheReasonIsKept) {
    // Created before the scene so that it also catches what the menu logs while starting.
    game_test::LogLines log;
    game_test::GameScene g(2, [](testing::TestHost& t) {
        // Written while the store is still open under its first secrets; the end of the test reads
        // this value back to show that the refusal did not damage the data.
        t.securePrefs->SetInt("money", 777);
        ASSERT_EQ(t.securePrefs->Open("", "").empty(), false);  // closes it
        t.settings.Set("secure.passPhrase", "Another-pass!");
        t.settings.Set("secure.salt", "other-salt");
    });
    ASSERT_NE(g.mainMenu, nullptr);
    const std::string reason(host::SecurePrefs::kSealedWithAnotherKey);
    EXPECT_EQ(g.mainMenu->SecureStoreError(), reason);
    EXPECT_FALSE(g.t.securePrefs->IsOpen());
    EXPECT_TRUE(log.Has({"[MainMenu]", reason}));
    nlohmann::json state;
    g.mainMenu->WriteState(state);
    EXPECT_EQ(state["secureStoreError"], reason);
    EXPECT_EQ(state["secureStoreOpen"], false);
    // A closed store answers with the caller's default, so -1 comes back instead of 777.
    EXPECT_EQ(g.t.securePrefs->GetInt("money", -1), -1);
    // With the first secrets the store opens again, an empty reason meaning success, and the money
    // is still there.
    ASSERT_EQ(g.t.securePrefs->Open("Vq7#stud1o!Lx", "n1ghtSh0w5"), "");
    EXPECT_EQ(g.t.securePrefs->GetInt("money"), 777);
}

TEST(Settings, DefaultsAreWrittenAtFirstStartAndStoredChoicesKept) {
    {
        MenuScene m;
        EXPECT_EQ(m.t.prefs->GetString("sound"), "on");
        EXPECT_EQ(m.t.prefs->GetString("timeMode"), "unlimited");
        EXPECT_TRUE(m.t.prefs->HasKey("insurance"));
        EXPECT_EQ(m.t.prefs->GetInt("insurance", -1), 0);
        EXPECT_FALSE(m.t.prefs->HasKey("screenSleep")) << "the system's setting needs no key";
        // -2 stands for the system's own sleep setting and -1 for never sleeping.
        EXPECT_EQ(m.t.app->SleepTimeout(), -2);
        EXPECT_TRUE(m.menu->quitButton->Active()) << "a phone with a back key can quit";
    }
    // A bare host is used here because the choices must be stored before the menu starts; MenuUI
    // alone is enough to apply the sleep setting and hide the quit button.
    testing::TestHost t;
    t.prefs->SetString("sound", "off");
    t.prefs->SetString("timeMode", "limited");
    t.prefs->SetInt("insurance", 1);
    t.prefs->SetString("screenSleep", "on");
    t.app->SetPlatform(host::Platform::IPhone);
    host::Button quit("quitButton");
    t.NewScene("Game", [&](host::Scene& s) { s.Add<MenuUI>("MenuUI").quitButton = &quit; });
    EXPECT_EQ(t.prefs->GetString("sound"), "off");
    EXPECT_EQ(t.prefs->GetString("timeMode"), "limited");
    EXPECT_EQ(t.prefs->GetInt("insurance"), 1);
    EXPECT_EQ(t.app->SleepTimeout(), -1) << "a stored 'never' holds from the menu's start on";
    EXPECT_FALSE(quit.Active()) << "an iPhone app is never quit from within";
}

// Walks a table of switches, checking the stored value and the label together after each tap, so
// that the two cannot drift apart.
TEST(Settings, EachSwitchFlipsItsValueAndItsLabel) {
    struct Case {
        const char* button;
        const char* label;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // reads its own key with the type and default that the setting uses.
        std::string (*stored)(testing::MemoryPrefs&);
        std::vector<std::string> values;  // after 0, 1 and 2 taps
        std::vector<std::string> texts;
    };
    // The defaults in the readers matter for keys that are not written at first start:
    // "screenSleep" has no key before the first tap and reads as "off". Five switches have two
    // values and return to the first after two taps, while the effect has three and is then at
    // "confetti".
    const Case cases[] = {
        {"soundButton",
         "soundStateText",
         [](testing::MemoryPrefs& p) { return p.GetString("sound"); },
         {"on", "off", "on"},
         {"Sound: On", "Sound: Off", "Sound: On"}},
        {"sleepButton",
         "sleepScreenText",
         [](testing::MemoryPrefs& p) { return p.GetString("screenSleep", "off"); },
         {"off", "on", "off"},
         {"Screen Sleep: System Default", "Screen Sleep: Never", "Screen Sleep: System Default"}},
        {"insuranceButton",
         "insuranceText",
         [](testing::MemoryPrefs& p) { return std::to_string(p.GetInt("insurance")); },
         {"0", "1", "0"},
         {"Confirm Answers: Off", "Confirm Answers: On", "Confirm Answers: Off"}},
        {"timeModeButton",
         "timeModeText",
         [](testing::MemoryPrefs& p) { return p.GetString("timeMode"); },
         {"unlimited", "limited", "unlimited"},
         {"Time Limit: Off", "Time Limit: On", "Time Limit: Off"}},
        {"progressAnimationButton",
         "progressAnimationText",
         [](testing::MemoryPrefs& p) { return std::to_string(p.GetInt("progressAnimation", 1)); },
         // The game scene of the tests starts with the ladder window off.
         {"0", "1", "0"},
         {"Prize Ladder: Off", "Prize Ladder: On", "Prize Ladder: Off"}},
        {"animationButton",
         "animationVariantText",
         [](testing::MemoryPrefs& p) { return p.GetString("animation", "none"); },
         {"none", "snow", "confetti"},
         {"Effect: None", "Effect: Snow", "Effect: Confetti"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MenuScene m;
        m.Edition("EN");
        // Round 0 presses nothing and checks the starting state; after that the round number
        // equals the taps made and is the index into both lists.
        for (size_t taps = 0; taps < c.values.size(); ++taps) {
            if (taps > 0) m.Press(c.button);
            EXPECT_EQ(c.stored(*m.t.prefs), c.values[taps]) << taps << " taps";
            EXPECT_EQ(m.Text(c.label), c.texts[taps]) << taps << " taps";
        }
    }
}

TEST(Settings, SwitchesReachTheSoundAndTheScreen) {
    MenuScene m;
    m.Edition("EN");
    m.Press("soundButton");
    EXPECT_FALSE(m.sound->soundOn);
    m.Press("soundButton");
    EXPECT_TRUE(m.sound->soundOn);
    m.Press("sleepButton");
    m.Press("sleepButton");
    // The whole history is compared, not just the last value: -2 at start, -1 after the first
    // sleep tap, -2 after the second. The two sound taps must add nothing to it.
    EXPECT_EQ(m.t.app->SleepTimeouts(), (std::vector<int>{-2, -1, -2}))
        << "applied at start, then at each switch";
}

TEST(Settings, TheEffectSwitchCyclesBackToItsFirstValue) {
    MenuScene m;
    // Three taps go from none through snow and confetti back to none.
    for (int i = 0; i < 3; ++i) m.Press("animationButton");
    EXPECT_EQ(m.t.prefs->GetString("animation", "none"), "none");
    // The value is changed behind the menu's back. A tap counted on from the earlier "none" would
    // give "snow"; getting "none" shows that the switch reads the stored value each time.
    m.t.prefs->SetString("animation", "confetti");
    m.Press("animationButton");
    EXPECT_EQ(m.t.prefs->GetString("animation"), "none");
}

TEST(Settings, SwitchesThatGuardAGameAreIgnoredWhileOneRuns) {
    MenuScene m;
    m.Edition("EN");
    m.mainMenu->NewGame();
    ASSERT_FALSE(m.mainMenu->canPress);
    // The methods are called directly, not through their buttons, so it is their own check of
    // canPress that is tested. The values below are the starting ones, including 0 for the ladder,
    // which the test scene switches off.
    m.mainMenu->SwitchSound();
    m.mainMenu->SwitchInsurance();
    m.mainMenu->SwitchTimeMode();
    m.mainMenu->SwitchProgressAnimation();
    EXPECT_EQ(m.t.prefs->GetString("sound"), "on");
    EXPECT_EQ(m.t.prefs->GetInt("insurance"), 0);
    EXPECT_EQ(m.t.prefs->GetString("timeMode"), "unlimited");
    EXPECT_EQ(m.t.prefs->GetInt("progressAnimation"), 0);
}

TEST(LanguageList, AnotherEditionOpensItsStorePageTheRunningOneOnlyCloses) {
    MenuScene m;
    m.Edition("EN");
    EXPECT_EQ(m.menu->langFlagSmall->Sprite(), "FlagIcons/EN");
    EXPECT_EQ(m.menu->langFlag->Sprite(), "FlagIcons/EN");
    // EN is the running edition, so its tap closes the list and opens nothing. That is why three
    // taps leave just two pages in the list below, in tap order and with the code in lower case.
    for (const char* code : {"EN", "DE", "TRI"}) {
        SCOPED_TRACE(code);
        m.Press("langButton");
        ASSERT_TRUE(m.Open(m.menu->langAnimator));
        m.Press((std::string("lang") + code).c_str());
        EXPECT_FALSE(m.Open(m.menu->langAnimator));
    }
    EXPECT_EQ(m.t.app->OpenedUrls(),
              (std::vector<std::string>{"market://details?id=com.velquor.quiz.de",
                                        "market://details?id=com.velquor.quiz.tri"}));
    // Every edition has its entry and its flag picture.
    for (const auto& edition : Localisation::Editions()) {
        const std::string code(edition.code);
        auto* entry = m.root->FindAs<host::Button>("lang" + code);
        ASSERT_NE(entry, nullptr) << code;
        EXPECT_EQ(entry->Sprite(), "FlagIcons/" + code);
        EXPECT_TRUE(entry->onClick.Holds("MainMenu.ChangeLanguage(" + code + ")"));
        EXPECT_TRUE(menu_test::ReadFile(std::string(VELQUOR_SOURCE_DATA_DIR) + "/FlagIcons/" +
                                        code + ".png"))
            << code;
    }
}

TEST(Forms, TheSuggestionIsSentOnlyWithAllFiveFieldsAndTheFormThenCloses) {
    MenuScene m;
    m.Edition("EN");
    m.Press("suggestButton");
    ASSERT_TRUE(m.Open(m.menu->suggestQuestWindowAnimator));
    const char* fields[] = {"questField", "rightAnswerField", "wrongAnswer1Field",
                            "wrongAnswer2Field", "wrongAnswer3Field"};
    const char* texts[] = {"Capital of Peru?", "Lima", "Quito", "Bogota", "La Paz"};
    // The fake service also records requests other than suggestions, so only forms carrying a
    // "rightAnswer" field are counted. The lambda rereads the full list on each call and so sees
    // whatever was sent up to then.
    auto suggestions = [&] {
        std::vector<std::map<std::string, std::string>> sent;
        for (const auto& r : m.t.http->Requests()) {
            std::map<std::string, std::string> form;
            for (const auto& [name, value] : testing::FakeHttp::ParseForm(r.body))
                form[name] = value;
            if (form.count("rightAnswer")) sent.push_back(form);
        }
        return sent;
    };
    // In round i the fields before i are filled and the rest are empty. With i at 2, fields 0 and
    // 1 have no red ring and 2 to 4 have one. The next field is filled at the end of the round, so
    // all five are ready only after the loop.
    for (int i = 0; i < 5; ++i) {
        m.Press("suggestSend");
        EXPECT_TRUE(m.Open(m.menu->suggestQuestWindowAnimator)) << i << " fields: stays open";
        EXPECT_TRUE(suggestions().empty()) << i << " fields: nothing sent";
        EXPECT_EQ(m.Text("suggestStatus"), "Fill in the fields marked in red.") << i;
        // The empty fields are ringed in red, the filled ones are not.
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(m.root->FindAs<host::InputField>(fields[f])->outlineColor.r == 255, f >= i)
                << i << " fields, field " << f;
        m.root->FindAs<host::InputField>(fields[i])->SetText(texts[i]);
    }
    m.Press("suggestSend");
    EXPECT_EQ(m.Text("suggestStatus"), "Sending…");
    // The answer arrives only as time passes; until then the status still says that the question
    // is on its way.
    m.t.Advance(0.5);
    EXPECT_EQ(m.Text("suggestStatus"), "Thank you! Your question was sent.");
    EXPECT_TRUE(m.menu->suggestQuestWindowAnimator->IsInState("Stay")) << "the thanks is read";
    // The window stays open for this long after the answer so that the thanks can be read.
    m.t.Advance(MenuUI::kThanksSeconds);
    EXPECT_FALSE(m.Open(m.menu->suggestQuestWindowAnimator)) << "then the form closes";
    const auto sent = suggestions();
    // The five refused presses must not have queued anything, so exactly one form has gone out.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("question"), "Capital of Peru?");
    EXPECT_EQ(sent[0].at("rightAnswer"), "Lima");
    EXPECT_EQ(sent[0].at("wrongAnswer1"), "Quito");
    EXPECT_EQ(sent[0].at("wrongAnswer2"), "Bogota");
    EXPECT_EQ(sent[0].at("wrongAnswer3"), "La Paz");

    // Opening it again starts from empty fields.
    m.Press("suggestButton");
    for (const char* f : fields) EXPECT_EQ(m.root->FindAs<host::InputField>(f)->Text(), "") << f;
}

// Offline (or with the service answering an error status, which still reached it) the form
// says what became of the question; not sent, it stays open with the texts to try again.
TEST(Forms, TheSuggestFormSaysWhetherTheQuestionReachedTheService) {
    struct Case {
        const char* name;
        testing::FakeHttp::Response answer;
        const char* status;
        // True only when no answer came at all. An error status such as 500 means the request
        // arrived, so the player is thanked and the form closes.
        bool staysOpen;
    };
    const Case cases[] = {
        {"offline", testing::FakeHttp::Response::NetworkError(),
         "Not sent: the question did not reach us. Check your connection and try again.", true},
        {"server error", testing::FakeHttp::Response::Status(500),
         "Thank you! Your question was sent.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene m;
        m.Edition("EN");
        m.t.http->AnswerOthers(c.answer);
        m.Press("suggestButton");
        m.t.Advance(0.5);
        const char* fields[] = {"questField", "rightAnswerField", "wrongAnswer1Field",
                                "wrongAnswer2Field", "wrongAnswer3Field"};
        // Filled after the form has opened, because opening it empties the fields.
        for (const char* f : fields) m.root->FindAs<host::InputField>(f)->SetText("x");
        m.Press("suggestSend");
        // The button is locked while the request is under way and freed by the answer, also by a
        // failed one, since otherwise the player could not try again.
        EXPECT_FALSE(m.root->FindAs<host::Button>("suggestSend")->IsInteractable())
            << "one question is sent once";
        m.t.Advance(0.5);
        EXPECT_EQ(m.Text("suggestStatus"), c.status);
        EXPECT_TRUE(m.root->FindAs<host::Button>("suggestSend")->IsInteractable());
        // Waits past the thanks time in both cases, so the offline form is shown to stay open for
        // good and not merely to close later.
        m.t.Advance(MenuUI::kThanksSeconds + 0.5);
        EXPECT_EQ(m.Open(m.menu->suggestQuestWindowAnimator), c.staysOpen);
        if (c.staysOpen) {
            for (const char* f : fields)
                EXPECT_EQ(m.root->FindAs<host::InputField>(f)->Text(), "x") << f;
        }
    }
}

TEST(Forms, TheTranslationReportClosesOnlyWithBothFieldsFilled) {
    MenuScene m;
    m.Press("badLocaleButton");
    ASSERT_TRUE(m.Open(m.menu->badLocaleWindowAnimator));
    m.Edition("EN");
    m.menu->wasField->SetText("Sound: On");
    m.Press("badLocaleSend");
    EXPECT_TRUE(m.Open(m.menu->badLocaleWindowAnimator));
    EXPECT_EQ(m.Text("badLocaleStatus"), "Fill in the fields marked in red.");
    EXPECT_EQ(m.menu->shouldBeField->outlineColor.r, 255) << "the empty one is ringed";
    m.menu->shouldBeField->SetText("Sound on");
    m.Press("badLocaleSend");
    // Checked without moving the clock: unlike the suggestion, this form does not wait for an
    // answer before it closes.
    EXPECT_FALSE(m.Open(m.menu->badLocaleWindowAnimator));
}

TEST(BankAndLevel, TakeTenMillsAddsToTheBankAndTheLinesShowBankLevelAndProgress) {
    MenuScene m;
    m.Edition("EN");
    EXPECT_EQ(m.Text("highScoreText"), "Bank: $0");
    EXPECT_EQ(m.Text("levelText"), "Level: 1");
    EXPECT_FLOAT_EQ(m.menu->xpBar->FillAmount(), 0.0f) << "25 XP is the very start of level 1";
    // The bank is kept as text. One call adds 1,000,000,000, so 2500 becomes 1000002500, and the
    // line on screen adds the thousands separators.
    m.t.securePrefs->SetString("newHighscore", "2500");
    m.mainMenu->TakeTenMills();
    EXPECT_EQ(m.t.securePrefs->GetString("newHighscore"), "1000002500");
    EXPECT_EQ(m.Text("highScoreText"), "Bank: $1,000,002,500");

    // Text that does not parse as a number must be left alone; counting it as 0 would overwrite
    // the stored bank.
    m.t.securePrefs->SetString("newHighscore", "not a number");
    m.mainMenu->TakeTenMills();
    EXPECT_EQ(m.t.securePrefs->GetString("newHighscore"), "not a number") << "left as it was";

    // Level 2 begins at 100 XP and level 3 at 225: 162 XP is a little under halfway.
    m.t.securePrefs->SetString("xp", "162");
    // Called by hand because the test wrote the XP straight into the store. The bar shows the
    // share of the current level: 162 - 100 = 62 of the 225 - 100 = 125 points, about 0.496.
    m.menu->ShowLevel();
    EXPECT_EQ(m.Text("levelText"), "Level: 2");
    EXPECT_NEAR(m.menu->xpBar->FillAmount(), 62.0f / 125.0f, 1e-5);
}

TEST(MoneyEffect, EachEditionGetsItsCurrencysNotes) {
    MenuScene m;
    const std::pair<const char*, const char*> cases[] = {
        {"RU", "rubles"}, {"GB", "pound"},   {"TRI", "lira"}, {"BR", "bdollar"}, {"PL", "zloty"},
        {"RO", "lei"},    {"HU", "florint"}, {"VIE", "vie"},  {"CZ", "cz"},      {"CO", "dollar"},
        {"EN", "dollar"}, {"DE", "euro"},    {"GR", "euro"},  {"PR", "euro"},    {"NL", "euro"}};
    // MaterialFor is asked directly for every pair here; RU is then set as the edition to check
    // that the chosen notes also reach the particles.
    for (const auto& [code, material] : cases)
        EXPECT_EQ(m.menu->MaterialFor(code).name, material) << code;
    m.Edition("RU");
    EXPECT_EQ(m.menu->moneyMaterial, "rubles");
    EXPECT_EQ(m.menu->moneyParticles->palette, m.menu->rublesMat.palette);
}

TEST(SocialPage, OpensTheAppLinkAndTheWebPage) {
    // Both settings are made after the menu was built, so they must be read at the press. One
    // press opens both, the app link first and the web page second.
    MenuScene m;
    m.t.settings.Set("web.socialAppLink", "velquor-social://page/velquor");
    m.t.settings.Set("web.socialPage", "https://velquor.app/community");
    m.Press("socialButton");
    EXPECT_EQ(m.t.app->OpenedUrls(), (std::vector<std::string>{"velquor-social://page/velquor",
                                                               "https://velquor.app/community"}));
}

}  // namespace
