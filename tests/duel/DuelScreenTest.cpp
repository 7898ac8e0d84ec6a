/*
 * Puts the duel's real windows in the game scene and checks what a player would see: the
 * connection alert, the two side panels, the result card, and the fit of their texts in the
 * picture editions. Most tests call the duel screen's Show methods directly, advance the test
 * host's clock, and read elements back by name. Others tap a button or start a search, so that the
 * duel's rules run behind the screen as well. Each test builds its own scene, so nothing carries
 * over between tests. Windows open and close on the host's clock, so a check of a window has to
 * follow an Advance long enough for it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "duel/MultiplayerUI.h"
#include "host/animator.h"
#include "host/engine.h"
#include "menu/MenuFixture.h"
#include "money/MoneyFormatter.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/ScriptedRandom.h"
#include "progression/AvatarHolder.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

namespace fs = std::filesystem;
using menu_test::MenuScene;

// The shipped game scene with the duel's screens, on the English edition unless told.
struct Duel : MenuScene {
    // The edition is set before the screen pointer is taken. ASSERT macros cannot be used in a
    // constructor, so a missing screen is recorded as a failure here and the constructor still
    // runs to its end.
    explicit Duel(const std::string& edition = "EN") {
        Edition(edition);
        duel = mpUI;
        EXPECT_NE(duel, nullptr);
    }
    // An unknown name fails the test but still returns a usable reference: one static dummy,
    // shared by all lookups. The helpers below can therefore go on without a null check, and the
    // failure names the element.
    host::Element& Get(const std::string& name) {
        host::Element* e = t.CurrentScene()->Root().Find(name);
        if (!e) ADD_FAILURE() << "no element " << name;
        static host::Element none("none");
        return e ? *e : none;
    }
    // Counts the parents too: an element switched on inside a closed window is not visible.
    bool Visible(const std::string& name) { return Get(name).ActiveInHierarchy(); }
    // A missing or wrong-typed element gives a text that no real label should hold, so the
    // comparison in the test fails with the element's name in its message instead of crashing.
    std::string Label(const std::string& name) {
        auto* l = dynamic_cast<host::Label*>(&Get(name));
        return l ? l->Text() : "<not a label " + name + ">";
    }
    std::string Sprite(const std::string& name) {
        auto* i = dynamic_cast<host::Image*>(&Get(name));
        return i ? i->Sprite() : "<not an image " + name + ">";
    }
    std::string State(const std::string& name) {
        host::Animator* a = Get(name).GetAnimator();
        return a ? a->CurrentState() : "<no animator>";
    }
    // The alert or result window open (or opening).
    bool Open(const std::string& window) {
        // Being active is not enough: a window that is still active but whose animator is in a
        // state other than Show or Stay does not count as open.
        const std::string s = State(window);
        return Visible(window) && (s == "Show" || s == "Stay");
    }
    std::string L(const char* key) { return Localisation::_instance->GetLocalisedValue(key); }
    // A heart shown full, or drawn as the empty outline.
    std::string Hearts(const std::string& prefix) {
        std::string out;
        for (int i = 1; i <= 2; ++i) {
            const std::string heart = prefix + "Heart" + std::to_string(i);
            // Reads each heart's own flag, not its visibility on screen, so the hearts of the
            // result card can be checked while the card is still hidden. Exactly one of the two
            // drawings must be on; both or neither gives "?", which matches no expected string.
            const bool full = Get(heart + "Full").Active(), empty = Get(heart + "Empty").Active();
            out += full && !empty ? "F" : empty && !full ? "E" : "?";
        }
        return out;
    }

    // The screen under test, the same object as the scene's mpUI.
    MultiplayerUI* duel = nullptr;
};

// The order matters: the flags in Case::buttons below are matched to these names by index, and the
// expected labels follow the same order.
const char* const kButtons[] = {"mpReconnectButton", "mpCancelReconnectButton",
                                "mpCancelConnectionButton", "mpCancelButton"};

TEST(DuelAlert, EachStatusShowsItsTextIconAndOnlyItsButtons) {
    struct Case {
        const char* what;
        std::function<void(MultiplayerUI&)> op;
        const char* key;
        bool loading;
        std::vector<bool> buttons;  // reconnect, cancel reconnect, cancel connection, cancel
        std::vector<const char*> labels;
    };
    const Case cases[] = {
        {"searching",
         [](MultiplayerUI& u) { u.ShowSearchingOpponents(); },
         "searchingOpponentsLabel",
         true,
         {false, false, true, false},
         {"cancelLabel"}},
        {"no internet, reconnect offered",
         [](MultiplayerUI& u) { u.ShowNoInternet(true); },
         "noInternet",
         false,
         {true, true, false, false},
         {"reconnect", "cancelLabel"}},
        {"no internet, no reconnect",
         [](MultiplayerUI& u) { u.ShowNoInternet(false); },
         "noInternet",
         false,
         {false, true, false, true},
         {"cancelLabel", "closeLabel"}},
        {"reconnecting",
         [](MultiplayerUI& u) { u.ShowReconnecting(); },
         "reconnectTry",
         true,
         {false, true, false, false},
         {"cancelLabel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Duel d;
        // Each case starts from another status, so nothing is left over from the one before.
        d.duel->ShowNoInternet(std::string(c.key) == "searchingOpponentsLabel");
        c.op(*d.duel);
        // Half a second lets the alert open before its state, texts and positions are read.
        d.t.Advance(0.5);
        EXPECT_TRUE(d.Open("mpAlert"));
        EXPECT_EQ(d.Label("mpStatusText"), d.L(c.key));
        EXPECT_EQ(d.Visible("mpLoadingIcon"), c.loading);
        EXPECT_FALSE(d.Visible("mpStatusPicture"));
        std::vector<std::string> shownLabels;
        std::vector<float> xs;
        for (size_t i = 0; i < 4; ++i) {
            // All four buttons are checked, the hidden ones too, so a button left on by another
            // status fails the case. Labels and left edges are collected for the shown ones only;
            // with flags {true, true, false, false}, two labels are compared with "reconnect" and
            // "cancelLabel".
            EXPECT_EQ(d.Visible(kButtons[i]), c.buttons[i]) << kButtons[i];
            if (!c.buttons[i]) continue;
            shownLabels.push_back(d.Label(std::string(kButtons[i]) + "Text"));
            xs.push_back(d.Get(kButtons[i]).WorldRect().x);
        }
        std::vector<std::string> want;
        for (const char* key : c.labels) want.push_back(d.L(key));
        EXPECT_EQ(shownLabels, want);
        // Two buttons share the row side by side; one sits in the middle of the panel.
        const host::Rect panel = d.Get("mpAlertPanel").WorldRect();
        if (xs.size() == 2) {
            // The left edges must be more than one button width apart, in either order, so that
            // buttons of that width do not overlap.
            EXPECT_GT(std::abs(xs[1] - xs[0]), d.Get("mpCancelReconnectButton").WorldRect().w);
        } else {
            ASSERT_EQ(xs.size(), 1u);
            const host::Rect b = [&] {
                for (size_t i = 0; i < 4; ++i)
                    if (c.buttons[i]) return d.Get(kButtons[i]).WorldRect();
                return host::Rect{};
            }();
            // Compares the centres, with one unit of tolerance for rounding. The lambda picks the
            // only button whose flag is set.
            EXPECT_NEAR(b.x + b.w / 2, panel.x + panel.w / 2, 1);
        }
        // The text never runs into the icon above it nor the buttons below it.
        const host::Rect text = d.Get("mpStatusText").WorldRect();
        if (c.loading)
            EXPECT_GE(text.y,
                      d.Get("mpLoadingIcon").WorldRect().y + d.Get("mpLoadingIcon").WorldRect().h);
        // World y grows downwards, so the text's bottom edge has to stay above the button's top
        // edge, with one unit allowed. The reconnect button is measured when it is offered,
        // otherwise the cancel-reconnect button, even where another button is the one shown; the
        // check relies on the buttons sharing one row.
        EXPECT_LE(text.y + text.h, d.Get(kButtons[c.buttons[0] ? 0 : 1]).WorldRect().y + 1);
    }
}

TEST(DuelAlert, TheLoadingIconTurnsWhileTheSearchGoesOn) {
    Duel d;
    d.duel->ShowSearchingOpponents();
    d.t.Advance(0.4);
    const float first = d.Get("mpLoadingArc").rotation;
    d.t.Advance(0.3);
    const float later = d.Get("mpLoadingArc").rotation;
    EXPECT_NE(first, later);
    // The angles are read at 0.4, 0.7 and 3.7 s. If the icon's speed changes, these waits may need
    // to change too: an arc back at the same angle after 3 s would look like one that had stopped.
    d.t.Advance(3.0);
    EXPECT_NE(d.Get("mpLoadingArc").rotation, later) << "still turning after a full turn";
}

// Checks each button twice: that its click list holds the named action, and that a tap sent
// through the engine is accepted and has its effect. The second half catches a button that is
// wired correctly but cannot be pressed.
TEST(DuelAlert, EveryButtonReachesTheDuelsRulesThroughTheConsolesPress) {
    struct Case {
        std::function<void(MultiplayerUI&)> show;
        const char* button;
        const char* action;
    };
    const Case cases[] = {
        {[](MultiplayerUI& u) { u.ShowSearchingOpponents(); }, "mpCancelConnectionButton",
         "MultiplayerLogic.CancelSearchForOpponents"},
        {[](MultiplayerUI& u) { u.ShowNoInternet(true); }, "mpReconnectButton",
         "MultiplayerLogic.Reconnect"},
        {[](MultiplayerUI& u) { u.ShowNoInternet(true); }, "mpCancelReconnectButton",
         "MultiplayerLogic.CancelReconnect"},
        {[](MultiplayerUI& u) { u.ShowNoInternet(false); }, "mpCancelButton",
         "MultiplayerLogic.CancelSearchForOpponents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Duel d;
        c.show(*d.duel);
        d.t.Advance(0.5);
        // A cast to a reference throws if the element is not a button, so a wrong type ends the
        // test here.
        auto& b = dynamic_cast<host::Button&>(d.Get(c.button));
        EXPECT_TRUE(b.onClick.Holds(c.action)) << c.action;
        std::string error;
        EXPECT_TRUE(d.t.Engine().Tap(c.button, &error)) << error;
        d.t.Advance(0.5);
        // Each of them ends the alert: the search stops, or the reconnection is tried or
        // given up.
        if (std::string(c.button) != "mpReconnectButton") EXPECT_FALSE(d.Visible("mpAlert"));
    }
}

TEST(DuelAlert, HidingTheAlertLetsTheMenuTakeTapsAgainAlsoInAMatch) {
    Duel d;
    // Set to false by hand first, so that the true seen later can only come from hiding the alert.
    // The flag flips inside the ShowMpAlert call itself, before any frame runs; the window is only
    // checked as gone half a second later.
    d.mainMenu->canPress = false;
    d.duel->ShowSearchingOpponents();
    EXPECT_FALSE(d.mainMenu->canPress);
    d.duel->ShowMpAlert(false);
    EXPECT_TRUE(d.mainMenu->canPress);
    d.t.Advance(0.5);
    EXPECT_FALSE(d.Visible("mpAlert"));

    // In a match the alert closes the same way when the connection comes back.
    d.duel->LoadInGameUI();
    d.duel->ShowReconnecting();
    d.mainMenu->canPress = false;
    d.duel->ShowMpAlert(false);
    EXPECT_TRUE(d.mainMenu->canPress);
}

TEST(DuelScreen, PressingDuelSearchesThenOpensTheMatchWithBothPanels) {
    Duel d;
    // Marks the tutorial as already seen, so that this test covers only the search and the match.
    d.t.prefs->SetInt("tutorialShown", 1);
    ASSERT_TRUE(d.t.Engine().Tap("duelButton"));
    d.t.Advance(1);
    EXPECT_TRUE(d.Open("mpAlert"));
    EXPECT_EQ(d.Label("mpStatusText"), d.L("searchingOpponentsLabel"));
    // A search takes 4 to 10 s. One second after the tap it must still be going on, and at 12 s in
    // all even the longest one has ended and the match is open.
    d.t.Advance(11);
    EXPECT_FALSE(d.Visible("mpAlert"));
    EXPECT_TRUE(d.mainMenu->canPress);
    EXPECT_TRUE(d.Visible("mpInGameUI"));
    EXPECT_EQ(d.Label("mpPlayerName"), d.L("you"));
    EXPECT_EQ(d.Label("mpOpponentName"), d.mp->firstBot->nickname);
    EXPECT_EQ(d.Sprite("mpOpponentAvatarPicture"),
              AvatarHolder::GetAvatar(d.mp->firstBot->avatarId));
    EXPECT_EQ(d.Label("mpOpponentLevelText"), std::to_string(d.mp->firstBot->botLevel));
}

// A first match opens no tutorial over its running clock (it waits for the first
// single-player game), and its seconds run in the ring between the panels, with the
// clock's tension colours.
TEST(DuelScreen, TheFirstMatchShowsItsClockBetweenThePanelsAndNoTutorial) {
    Duel d;
    // Without the key the game takes this for a first run. The key must still be absent once the
    // match is running, because the tutorial has been neither shown nor marked as seen.
    d.t.prefs->DeleteKey("tutorialShown");
    ASSERT_TRUE(d.t.Engine().Tap("duelButton"));
    d.t.Advance(12);
    ASSERT_TRUE(d.mp->MatchRunning());
    EXPECT_FALSE(d.ui->tutorial.shown);
    EXPECT_FALSE(d.t.prefs->HasKey("tutorialShown"));
    EXPECT_FALSE(d.Visible("timerObj"));
    EXPECT_TRUE(d.Visible("multiplayerTimerObj"));
    EXPECT_EQ(d.Label("multiplayerTimerText"), std::to_string(d.logic->timeLeftToAnswer));
    // The search took at least 4 of the 12 s, so at most about 8 s of the question have gone and
    // the ring still has its early colour.
    const host::Color calm = dynamic_cast<host::Image&>(d.Get("multiplayerTimerImage")).GetColor();
    d.mp->StopBotThinking();
    // With the bot's thinking stopped nobody answers, so the clock can run down to 4. The limit of
    // 120 steps of 0.25 s is 30 s, the length of a question, and it keeps a clock that does not
    // move from looping forever.
    for (int i = 0; i < 120 && d.logic->timeLeftToAnswer > 4; ++i) d.t.Advance(0.25);
    EXPECT_EQ(d.Label("multiplayerTimerText"), std::to_string(d.logic->timeLeftToAnswer));
    EXPECT_NE(dynamic_cast<host::Image&>(d.Get("multiplayerTimerImage")).GetColor(), calm);
}

TEST(DuelScreen, PanelValuesAreWrittenToThePanelAndToTheResultCard) {
    Duel d;
    // These values are set only to be wiped: LoadInGameUI must bring both sides back to 0 money
    // and two full hearts. Without them the checks below would also pass on a screen that resets
    // nothing.
    d.duel->GivePlayerMoney(700);
    d.duel->GiveOpponentMoney(300);
    d.duel->AnimateLocalPlayerLostLife(0);
    d.duel->AnimateOpponentLostLife(1);
    d.duel->LoadInGameUI();
    const std::string level = std::to_string(d.stats->GetCurrentLevel());
    for (const char* side : {"mpPlayer", "mpResultPlayer", "mpOpponent", "mpResultOpponent"}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(d.Label(std::string(side) + "Money"), "0");
        EXPECT_EQ(d.Hearts(side), "FF");
    }
    for (const char* side : {"mpPlayer", "mpResultPlayer"}) {
        EXPECT_EQ(d.Label(std::string(side) + "Name"), d.L("you"));
        EXPECT_EQ(d.Sprite(std::string(side) + "AvatarPicture"), "Avatars/avatar_003");
    }
    EXPECT_EQ(d.Label("mpPlayerLevelText"), level);
    // The panel shows the bare number, while the result card puts the translated word for level
    // before it.
    EXPECT_EQ(d.Label("mpResultPlayerLevel"), d.L("level") + " " + level);

    // Avatar numbers are padded to three digits in the picture's name: 17 becomes avatar_017 and
    // 87 becomes avatar_087.
    d.duel->ShowOpponentUI("Player04217", 17, 23);
    d.duel->SetPlayerAvatar(87);
    for (const char* side : {"mpOpponent", "mpResultOpponent"}) {
        EXPECT_EQ(d.Label(std::string(side) + "Name"), "Player04217");
        EXPECT_EQ(d.Sprite(std::string(side) + "AvatarPicture"), "Avatars/avatar_017");
    }
    for (const char* side : {"mpPlayer", "mpResultPlayer"})
        EXPECT_EQ(d.Sprite(std::string(side) + "AvatarPicture"), "Avatars/avatar_087");
    EXPECT_EQ(d.Label("mpOpponentLevelText"), "23");
    EXPECT_EQ(d.Label("mpResultOpponentLevel"), d.L("level") + " 23");

    d.duel->GivePlayerMoney(12500);
    d.duel->GiveOpponentMoney(2000);
    // Panel and card show the plain digits, without the formatting that MoneyFormatter gives the
    // prize on the result card.
    EXPECT_EQ(d.Label("mpPlayerMoney"), "12500");
    EXPECT_EQ(d.Label("mpResultPlayerMoney"), "12500");
    EXPECT_EQ(d.Label("mpOpponentMoney"), "2000");
    EXPECT_EQ(d.Label("mpResultOpponentMoney"), "2000");
}

TEST(DuelScreen, ALostLifeIsDrawnAsAnEmptyHeart) {
    struct Case {
        int lives;
        const char* hearts;
    };
    // Two hearts stand for the lives left, and the second one empties first: 2 lives give "FF", 1
    // gives "FE" and 0 gives "EE".
    for (const Case c : {Case{2, "FF"}, Case{1, "FE"}, Case{0, "EE"}}) {
        SCOPED_TRACE(c.lives);
        Duel d;
        d.duel->LoadInGameUI();
        d.duel->AnimateLocalPlayerLostLife(c.lives);
        d.duel->AnimateOpponentLostLife(c.lives);
        for (const char* side : {"mpPlayer", "mpResultPlayer", "mpOpponent", "mpResultOpponent"})
            EXPECT_EQ(d.Hearts(side), c.hearts) << side;
    }
}

TEST(DuelScreen, TheOpponentsLifelineBadgeShowsThePictureOfTheLifelineAndPopsUp) {
    const char* pictures[] = {"mpOpponentLifelineFifty", "mpOpponentLifelineZal",
                              "mpOpponentLifelineCall", "mpOpponentLifelineEye"};
    Duel d;
    d.duel->LoadInGameUI();
    // Puts the badge up once before the loop, so that even the first number checked has to replace
    // a picture and restart a pop-up already under way.
    d.duel->ShowOpponentUsedLifeline(1);
    d.t.RunFrames(1);
    for (int n : {0, 1, 2, 3, 7, -1}) {
        SCOPED_TRACE(n);
        // Numbers 0 to 3 pick the picture at that index. For 7 and -1, which come after 3, the
        // eye's picture is still expected and the other three stay off; the pop-up state is not
        // checked for them.
        const int expected = n >= 0 && n <= 3 ? n : 3;
        d.duel->ShowOpponentUsedLifeline(n);
        d.t.RunFrames(2);
        if (n >= 0 && n <= 3) EXPECT_EQ(d.State("mpOpponentLifeline"), "Pop");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.Get(pictures[i]).Active(), i == expected) << pictures[i];
    }
    // The pop-up fades away on its own.
    d.t.Advance(4);
    EXPECT_FALSE(d.Visible("mpOpponentLifeline"));
}

TEST(DuelResult, EachEndingShowsItsPictureTextsAndSoundAfterTwoSeconds) {
    struct Case {
        const char* what;
        int winner;
        const char* cause;
        bool lastRight;
        const char* text;
        const char* picture;
        const char* prizeKey;
        int winSounds, claps;
        bool fireworks;
    };
    const Case cases[] = {
        {"a draw", 2, "", false, "draw", "mpDrawPicture", "badWin", 0, 1, false},
        {"a loss", 1, "noMoreLives", false, "youLost", "mpLostPicture", "badWin", 0, 1, false},
        {"a win on the last right answer", 0, "", true, "youWin", "mpWinPicture", "goodWin", 0, 0,
         true},
        {"a win as the opponent left", 0, "opponentLeft", false, "youWin", "mpWinPicture",
         "goodWin", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Duel d;
        d.duel->LoadInGameUI();
        const std::string cause = *c.cause ? d.L(c.cause) : "";
        // Counted beforehand, so that only sounds caused by the result are compared.
        const int wins = d.sound->Count("PlayWin"), claps = d.sound->Count("PlayClap");
        d.duel->ShowResultScreen(c.winner, cause, 2500, c.lastRight);
        // The two waits fall on either side of the two-second delay, at 1.75 and 2.25 s. The
        // sounds are checked at the first one: they must not wait for the card.
        d.t.Advance(1.75);
        EXPECT_FALSE(d.Visible("mpResult")) << "before two seconds";
        EXPECT_EQ(d.sound->Count("PlayWin") - wins, c.winSounds);
        EXPECT_EQ(d.sound->Count("PlayClap") - claps, c.claps);
        d.t.Advance(0.5);
        EXPECT_TRUE(d.Open("mpResult"));
        EXPECT_EQ(d.Label("mpResultText"), d.L(c.text));
        EXPECT_EQ(d.Label("mpResultCause"), cause);
        std::string prize = d.L(c.prizeKey);
        // The translated prize text must contain "%d"; without it find returns npos and replace
        // throws. The amount goes in as formatted money, the way the card shows it.
        prize.replace(prize.find("%d"), 2, MoneyFormatter::GetMoneyString(2500));
        EXPECT_EQ(d.Label("mpResultPrize"), prize);
        for (const char* p : {"mpWinPicture", "mpLostPicture", "mpDrawPicture"})
            EXPECT_EQ(d.Visible(p), std::string(p) == c.picture) << p;
        auto* money = d.duel->moneyParticles;
        auto* f1 = d.duel->fireworksParticles[0];
        auto* f2 = d.duel->fireworksParticles[1];
        // An effect counts only if it is emitting and its parents are active, since one running
        // inside a hidden element is not seen. Money falls on every win, with or without
        // fireworks.
        EXPECT_EQ(money->IsEmitting() && money->ActiveInHierarchy(), c.winner == 0);
        const bool fireworks = (f1->IsEmitting() && f1->ActiveInHierarchy()) ||
                               (f2->IsEmitting() && f2->ActiveInHierarchy());
        EXPECT_EQ(fireworks, c.fireworks);
        EXPECT_FALSE(f1->IsEmitting() && f2->IsEmitting()) << "one firework effect at a time";
    }
}

TEST(DuelResult, TheFireworksEffectIsDrawnWithEqualChance) {
    for (int draw : {0, 1}) {
        Duel d;
        // The scripted value replaces the random draw: 0 must choose effect 1 and 1 must choose
        // effect 2. No time passes before the checks, so the effect has to start within the call,
        // ahead of the card.
        d.t.random->Script({double(draw)});
        d.duel->ShowResultScreen(0, "", 100, true);
        EXPECT_EQ(d.duel->fireworksEffect, draw == 1 ? 2 : 1);
        // Effects are numbered from 1 and the array from 0. Effect 1 must emit at index 0 and be
        // silent at 2 - 1 = 1; effect 2 must emit at index 1 and be silent at 2 - 2 = 0.
        EXPECT_TRUE(d.duel->fireworksParticles[size_t(d.duel->fireworksEffect - 1)]->IsEmitting());
        EXPECT_FALSE(d.duel->fireworksParticles[size_t(2 - d.duel->fireworksEffect)]->IsEmitting());
    }
}

TEST(DuelResult, ClosingHidesTheResultReturnsTheEffectsAndChecksForANewLevel) {
    Duel d;
    // Remembered before the result opens, because showing it may move the particles under another
    // parent, and closing must put them back here.
    host::Element* home = d.duel->moneyParticles->Parent();
    d.duel->ShowResultScreen(0, "", 100, true);
    d.t.Advance(2.5);
    ASSERT_TRUE(d.Open("mpResult"));
    // The duel's prize took the player a level up: the level-up window follows the result.
    d.stats->curlevel = d.stats->GetCurrentLevel() - 1;
    // The flag must be down before the close, or finding it up afterwards would prove nothing.
    ASSERT_FALSE(d.stats->levelAlertShown);
    std::string error;
    ASSERT_TRUE(d.t.Engine().Tap("mpResultClose", &error)) << error;
    d.t.Advance(0.5);
    EXPECT_FALSE(d.Visible("mpResult"));
    EXPECT_TRUE(d.stats->levelAlertShown);
    EXPECT_EQ(d.duel->moneyParticles->Parent(), home) << "the game's result keeps its effects";
    EXPECT_FALSE(d.duel->moneyParticles->IsEmitting());
    // The game's own result still plays them where they belong.
    d.duel->ShowResultScreen(0, "", 100, false);
    // Closed at once, before the two-second wait is over: the particles must be back under their
    // own parent in that case too.
    d.duel->CloseResultScreen();
    EXPECT_EQ(d.duel->moneyParticles->Parent(), home);
}

// --- what a player sees, drawn by the real renderer ---

fs::path ShotDir() {
    // With the variable set, pictures go to that folder and are kept. Otherwise they go to a
    // temporary folder with the process id in its name, so test processes running side by side do
    // not share it. Each call creates the folder if needed.
    if (const char* keep = std::getenv("VELQUOR_DUEL_SHOTS")) {
        fs::create_directories(keep);
        return keep;
    }
    fs::path p = fs::temp_directory_path() / ("velquor_duelshots_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// Removes the temporary pictures once after all tests, unless the variable asks to keep them. The
// error code overload is used, so a failed removal does not throw.
class ShotDirCleanup : public ::testing::Environment {
 public:
    void TearDown() override {
        if (std::getenv("VELQUOR_DUEL_SHOTS")) return;
        std::error_code ec;
        fs::remove_all(ShotDir(), ec);
    }
};
// Registered while the program loads, before the tests run. GoogleTest takes ownership of the
// object, so it must not be deleted here.
const auto* const kShotCleanup = ::testing::AddGlobalTestEnvironment(new ShotDirCleanup);

using test_support::ExpectTextsFit;

// One edition per case, so the sanitizer build keeps each well inside the time limit.
class DuelPictures : public ::testing::TestWithParam<std::string> {};

TEST_P(DuelPictures, EveryDuelScreenIsDrawnAndItsTextsFitInTheEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    // Every edition given to the test has its texts measured; only these six are also rendered and
    // saved as pictures.
    const std::vector<std::string> shot = {"EN", "RU", "GR", "NL", "DE", "HU"};
    const std::string edition = GetParam();
    const char* code = edition.c_str();
    SCOPED_TRACE(code);
    const bool save = std::find(shot.begin(), shot.end(), code) != shot.end();
    Duel d(code);
    // Waits a second for animations to settle, measures the texts, then saves the picture if this
    // edition is one of the six. An ASSERT in here leaves only the lambda, so the remaining
    // screens are still visited.
    auto take = [&](const std::string& name) {
        d.t.Advance(1.0);
        ExpectTextsFit(screen, d.t.CurrentScene()->Root(), std::string(code) + " " + name);
        if (!save) return;
        ASSERT_TRUE(screen.Render(d.t.CurrentScene()->Root(), true));
        ASSERT_TRUE(screen.SaveScreenshot(
            (ShotDir() / (std::string("duel_") + code + "_" + name + ".png")).string()));
    };
    d.duel->ShowSearchingOpponents();
    take("searching");
    d.duel->ShowNoInternet(true);
    take("nointernet");
    // The match as the menu's DUEL opens it: the search, then the first question.
    d.mp->StartMP();
    // Longer than the longest search of 10 s, so a question must be on screen; the next line stops
    // the test if it is not.
    d.t.Advance(11);
    ASSERT_FALSE(d.logic->questStr.empty());
    // Fixed values replace the bot that was drawn, so the panels hold the same name and numbers on
    // every run.
    d.duel->ShowOpponentUI("Player77777", 42, 99);
    d.duel->GivePlayerMoney(125000);
    d.duel->GiveOpponentMoney(64000);
    d.duel->AnimateOpponentLostLife(1);
    take("question");
    d.duel->ShowOpponentUsedLifeline(2);
    // The badge fades by itself within 4 s. Together with the second inside take, it is measured
    // about 1.1 s after it was called up.
    d.t.Advance(0.1);
    take("lifeline");
    struct End {
        const char* name;
        int winner;
        const char* cause;
    };
    for (const End e :
         {End{"win", 0, "opponentLeft"}, End{"loss", 1, "noMoreLives"}, End{"draw", 2, ""}}) {
        d.duel->ShowResultScreen(e.winner, *e.cause ? d.L(e.cause) : "", 1000000, false);
        // Gets past the two-second delay before the card is measured. Closing it and waiting half
        // a second afterwards lets the next ending start from a closed card.
        d.t.Advance(2.5);
        take(std::string("result_") + e.name);
        d.duel->CloseResultScreen();
        d.t.Advance(0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEdition, DuelPictures,
                         ::testing::ValuesIn(test_support::PictureEditions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The edition's code becomes the test's name, so it must be unique
                             // and made only of letters, digits and underscores.
                             return info.param;
                         });

}  // namespace
