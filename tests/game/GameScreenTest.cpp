// The game screen as the game builds it: the real "game" and "game_windows" layouts bound to
// GameUI on the game scene, driven through GameLogic and the layout's buttons, with one frame
// drawn by the real SDL renderer headless to check what the answer pictures look like.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "GameScene.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/layout.h"
#include "money/MoneyFormatter.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/SdlTreePainter.h"
#include "platform/testing/MemoryResources.h"

using game_test::GameScene;

namespace {

namespace fs = std::filesystem;

// Adds to GameScene the name lookup and button taps the tests below share. Element names are
// looked up in the game's own two trees, while Press searches the whole scene, so a control that
// moves to another layout can be found by one and not by the other. The prepare function receives
// the test host; tests use it to set or delete preferences.
struct Screen : GameScene {
    explicit Screen(Prepare prepare = {}) : GameScene(2, std::move(prepare), {}, true) {}

    host::Element& Root() { return t.CurrentScene()->Root(); }
    // An element of the game screen or its windows (the menu beneath has names of its own
    // that the game screen's repeat, such as its money notes).
    template <class T = host::Element>
    T& Get(const std::string& name) {
        // The game tree is asked first, so a name found in both trees resolves to the one in
        // gameRoot, and windowsRoot serves only as the fallback.
        T* e = gameRoot ? gameRoot->FindAs<T>(name) : nullptr;
        if (!e && windowsRoot) e = windowsRoot->FindAs<T>(name);
        if (!e) ADD_FAILURE() << "no element " << name;
        // A function that returns a reference can't use a fatal assertion, so a missing name
        // records a failure and the caller gets this stand-by element instead of a null
        // dereference. There is one per element type, shared between calls, so whatever a test
        // changes on it stays changed.
        static T dummy(std::string("missing"));
        return e ? *e : dummy;
    }
    std::string Text(const std::string& name) { return Get<host::Label>(name).Text(); }
    bool Shown(const std::string& name) { return Get(name).ActiveInHierarchy(); }
    // An element without an animator yields a readable word rather than a crash, so a comparison
    // with "Stay" fails with a message that tells why.
    std::string State(const std::string& name) {
        host::Animator* a = Get(name).GetAnimator();
        return a ? a->CurrentState() : "<no animator>";
    }
    // A tap as the console's `press` makes it: the active, usable button holding the action.
    bool Press(const std::string& action) {
        // Going through the button's own click event, rather than calling the method named in the
        // action, also tests that the layout binds it. A false result means no usable button holds
        // the action, which one test checks for on purpose.
        host::Button* found = nullptr;
        Find(Root(), action, found);
        if (!found) return false;
        found->onClick.Invoke();
        return true;
    }
    // Walks the tree depth first and doesn't stop at a match, so when several usable buttons hold
    // the same action the last one in tree order is returned. The action must match as text with
    // its argument, such as "GameUI.ShowTutorial(false)".
    static void Find(host::Element& e, const std::string& action, host::Button*& out) {
        if (auto* b = dynamic_cast<host::Button*>(&e);
            b && b->Interactable() && b->onClick.Holds(action))
            out = b;
        for (const auto& child : e.Children()) Find(*child, action, out);
    }
    // Answers are numbered from 1 here, as in the game logic, so n must be 1 to 4: Answer(3) picks
    // 'C' and looks up "answerCButton".
    host::Button& Answer(int n) {
        return Get<host::Button>(std::string("answer") + "ABCD"[n - 1] + "Button");
    }
};

// The process id keeps test processes running side by side out of each other's folder. Creating a
// folder that already exists does no harm, so this can be called again and gives the same path
// throughout the run.
fs::path ShotDir() {
    fs::path p = fs::temp_directory_path() / ("velquor_gamescreen_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// The shots of a run go to one folder, removed when the run ends.
class ShotDirCleanup : public ::testing::Environment {
 public:
    // The error code overload is used so that a folder that can't be removed doesn't throw and
    // turn a finished run into a failure. ShotDir creates the folder if no test took a shot, so
    // there is something to remove either way.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(ShotDir(), ec);
    }
};
// Registered while globals are initialised, before main runs the tests. GoogleTest takes ownership
// of the environment and deletes it, so nothing here may do so.
const auto* const kShotCleanup = ::testing::AddGlobalTestEnvironment(new ShotDirCleanup);

}  // namespace

TEST(GameScreen, EveryElementAndButtonActionBindsAndTheScreenWaitsHidden) {
    Screen g;
    EXPECT_FALSE(g.Shown("Game")) << "hidden until ShowGame";
    EXPECT_TRUE(g.Shown("GameWindows"));
    g.Start("classic");
    g.t.Advance(0.5);
    EXPECT_TRUE(g.Shown("Game"));
    EXPECT_EQ(g.Text("questionText"), g.logic->questStr);
    EXPECT_EQ(g.Text("questionNoText"), "1 / 15");
    EXPECT_EQ(g.Text("scoreText"), "$500");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(g.Answer(n).Interactable()) << n;
        // The answers in GameUI are indexed from 0 while the buttons are numbered from 1, so
        // button 1, "answerAText", must show answers[0].
        EXPECT_EQ(g.Text(std::string("answer") + "ABCD"[n - 1] + "Text"),
                  g.ui->answers[size_t(n - 1)].text);
    }
    // Taps on the layout's controls reach the rules.
    ASSERT_TRUE(g.Press("GameLogic.ChooseAnswer(" + std::to_string(g.logic->correctAnswer) + ")"));
    EXPECT_EQ(g.logic->choosenAnswer, g.logic->correctAnswer);
}

TEST(GameScreen, AnswerButtonsWearThePictureOfTheirState) {
    Screen g;
    g.Start("classic");
    g.t.Advance(0.5);
    // What one answer button should look like: its tint, whether it can be tapped, and the tint it
    // takes while disabled. The last is compared only for a button that isn't usable.
    struct Look {
        host::Color top;
        bool usable;
        host::Color disabled;
    };
    // "red" marks a wrong answer that ends the matter, while "wrong" is the softer shade used when
    // a second chance leaves the buttons usable.
    const host::Color normal{74, 42, 154, 255}, amber{255, 200, 74, 255}, green{27, 127, 69, 255},
        red{207, 53, 71, 255}, wrong{192, 71, 90, 255};
    // The disabled tint decides which answers stand out once tapping is off: the chosen and the
    // right answer keep full white, the others fall back to the dimmed shade.
    const host::Color dimmed{205, 196, 232, 255}, full{255, 255, 255, 255};
    auto expect = [&](const char* when, std::array<Look, 4> looks) {
        for (int n = 1; n <= 4; ++n) {
            const host::Button& b = g.Answer(n);
            const Look& l = looks[size_t(n - 1)];
            EXPECT_EQ(b.GetColor().ToHex(), l.top.ToHex()) << when << ", answer " << n;
            EXPECT_EQ(b.IsInteractable(), l.usable) << when << ", answer " << n;
            if (!l.usable) {
                EXPECT_EQ(b.disabledColor.ToHex(), l.disabled.ToHex()) << when << ", answer " << n;
            }
        }
    };
    expect(
        "a new question",
        {{{normal, true, full}, {normal, true, full}, {normal, true, full}, {normal, true, full}}});
    // Choosing an answer disables all four buttons, so from here on the disabled tint matters as
    // well as the button's colour.
    g.ui->HighlightAnswer(2, 0);
    expect("answer 2 chosen", {{{normal, false, dimmed},
                                {amber, false, full},
                                {normal, false, dimmed},
                                {normal, false, dimmed}}});
    // Builds on the highlight above: answers 1 and 4 aren't touched by the check and must still be
    // dimmed, while 2 turns from amber to red and 3 lights up in green at full tint.
    g.ui->ShowCheckAnswer(2, 3, false);
    expect("answer 2 wrong, 3 right", {{{normal, false, dimmed},
                                        {red, false, full},
                                        {green, false, full},
                                        {normal, false, dimmed}}});
    // Reactivating the buttons must wipe the red, amber and green of the previous check; answers 2
    // and 3 are expected back in the normal colour although both were marked a moment ago.
    g.ui->ActivateButtons(true, 0, true);
    g.ui->ShowCheckAnswer(4, 1, true);
    expect(
        "second chance",
        {{{green, true, full}, {normal, true, full}, {normal, true, full}, {wrong, true, full}}});

    // What the player sees: the chosen button amber, the right one green, the wrong one red.
    g.ui->ActivateButtons(true, 0, true);
    // A highlight on 1 followed by a check of 2 against 3 isn't a sequence of play. It puts the
    // four pictures, amber, red, green and untouched, into a single frame so that one shot covers
    // them.
    g.ui->HighlightAnswer(1, 0);
    g.ui->ShowCheckAnswer(2, 3, false);
    g.t.Advance(1.0);
    desktop::SdlScreenOptions o;
    o.headless = true;
    // Half of the 1080 by 1920 layout in both directions, which keeps the aspect ratio, so the
    // sampling below needs nothing but a plain scale.
    o.width = 540;
    o.height = 960;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    ASSERT_TRUE(screen.Render(g.Root(), true));
    const fs::path file = ShotDir() / "answers.png";
    ASSERT_TRUE(screen.SaveScreenshot(file.string()));
    SDL_Surface* shot = IMG_Load(file.string().c_str());
    ASSERT_NE(shot, nullptr);
    // Converts a point from layout units to picture pixels: a button whose left edge is at 100 is
    // sampled at (100 + 120) * 540 / 1080 = 110. Inset and height share matter, since a point on a
    // glyph would return the text's colour.
    auto pixel = [&](int answer) {
        // A point on the lozenge's lower half, left of the text, right of the letter.
        const host::Rect r = g.Answer(answer).WorldRect();
        const int x = int((r.x + 120) * shot->w / 1080),
                  y = int((r.y + r.h * 0.8f) * shot->h / 1920);
        // Reads the picture as three bytes per pixel in red, green, blue order, which is what the
        // saved PNG has to load as. Rows are stepped by pitch, because a surface may pad them
        // beyond width times three.
        const uint8_t* p = static_cast<const uint8_t*>(shot->pixels) + y * shot->pitch + x * 3;
        return host::Color{p[0], p[1], p[2], 255};
    };
    // The colours are copied out as values before the surface is freed, so the checks below don't
    // touch its pixels.
    const host::Color a = pixel(1), b = pixel(2), c = pixel(3), d = pixel(4);
    SDL_FreeSurface(shot);
    // The limits are wide because they check which hue the player sees, not an exact shade: the
    // tint 255, 200, 74 passes as amber, and the untouched button need only be more blue than
    // green with little red.
    EXPECT_TRUE(a.r > 200 && a.g > 110 && a.b < 90) << "amber " << a.ToHex();
    EXPECT_TRUE(b.r > 150 && b.g < 80 && b.b < 80) << "red " << b.ToHex();
    EXPECT_TRUE(c.g > 110 && c.r < 80) << "green " << c.ToHex();
    EXPECT_TRUE(d.b > d.g && d.r < 110) << "violet " << d.ToHex();
}

TEST(GameScreen, ALostQuestionCountsDownOnlyWhenAVideoCanContinueTheGame) {
    // The countdown needs both a loaded video and a continuation not yet spent; two of the three
    // cases take away one condition each.
    struct Case {
        const char* what;
        bool videoLoaded;
        bool alreadyContinued;
        bool countdown;
    };
    const Case cases[] = {
        {"a video loaded", true, false, true},
        {"no video loaded", false, false, false},
        {"already continued once", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen g;
        // Stops the ad network from filling requests, asks again and lets two frames pass for the
        // outcome to arrive. The assertion after this block confirms the setup before the game
        // relies on it.
        if (!c.videoLoaded) {
            g.t.adNetwork->SetLoadsFill(false);
            g.ads->RequestRewardedVideo();
            g.t.RunFrames(2);
        }
        ASSERT_EQ(g.ads->CanShowRewardedAd(), c.videoLoaded);
        g.Start("classic");
        // Marks the one continuation as spent on the running game, without having to play through
        // a video first.
        g.logic->usedVideoAdHint = c.alreadyContinued;
        g.t.Advance(0.5);
        g.AnswerWrong();
        g.t.Advance(2.5);  // the answer is judged and shown
        // With nothing to offer, the end buttons are already open at this point, so the case ends
        // here and the countdown checks are skipped.
        if (!c.countdown) {
            EXPECT_EQ(g.State("endGameButtonObj"), "Stay");
            EXPECT_EQ(g.State("badQuestButtonObj"), "Stay");
            EXPECT_FALSE(g.Shown("continueGameAdObj"));
            EXPECT_TRUE(g.Shown("likeHolder"));
            continue;
        }
        ASSERT_TRUE(g.Shown("continueGameAdObj"));
        EXPECT_TRUE(g.Shown("continueGameTimerObj"));
        std::string seen = g.Text("continueGameTimerText");
        EXPECT_FALSE(g.Shown("endGameButtonObj"));
        // Steps of an eighth of a second are fine enough to catch a digit that stays for a second.
        // The limit of 30 steps, 3.75 seconds, makes a timer that never closes fail the checks
        // below instead of hanging the test.
        for (int i = 0; i < 30 && g.Shown("continueGameTimerObj"); ++i) {
            g.t.Advance(0.125);
            // Compares the label with the last digit collected, so a digit is added only when it
            // changes: "3" grows to "32" and then to "321". This relies on the label showing a
            // single character.
            if (g.Text("continueGameTimerText") != seen.substr(seen.size() - 1))
                seen += g.Text("continueGameTimerText");
        }
        // Only the first three digits count, so a last value shown as the timer closes doesn't
        // matter.
        EXPECT_EQ(seen.substr(0, 3), "321");
        g.t.Advance(0.5);
        EXPECT_FALSE(g.Shown("continueGameTimerObj"));
        EXPECT_EQ(g.State("endGameButtonObj"), "Stay");
        EXPECT_TRUE(g.Shown("continueGameAdObj")) << "the offer stays beside the end buttons";
        EXPECT_TRUE(g.Get<host::Button>("continueGameAdButton")
                        .onClick.Holds("GameLogic.UseRewardedVideoToContinue"));
        // Ending the game closes the buttons and the offer and shows the result.
        ASSERT_TRUE(g.Press("GameUI.HideEndGameButton"));
        g.t.Advance(0.5);
        EXPECT_FALSE(g.Shown("endGameButtonObj"));
        EXPECT_FALSE(g.Shown("continueGameAdObj"));
        EXPECT_EQ(g.State("resultWindow"), "Stay");
    }
}

TEST(GameScreen, TheTutorialOpensByItselfOnlyOnTheFirstGame) {
    // Without the key this counts as the player's first game, which is what makes the tutorial
    // open without being asked for.
    Screen g([](testing::TestHost& t) { t.prefs->DeleteKey("tutorialShown"); });
    g.Start("time");
    g.t.Advance(0.5);
    EXPECT_EQ(g.State("tutorialWindow"), "Stay");
    EXPECT_TRUE(g.Get<host::Label>("tutorialRulesText1").Text().find("15 questions") !=
                std::string::npos);
    g.t.Advance(5);
    // Read while the tutorial is still open, then compared after it has closed and two more
    // seconds have passed, so a clock that didn't run on after closing would fail here.
    const int secondsLeft = g.logic->answerTime;
    ASSERT_TRUE(g.Press("GameUI.ShowTutorial(false)"));
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Shown("tutorialWindow"));
    g.t.Advance(2.0);
    EXPECT_LT(g.logic->answerTime, secondsLeft);
    EXPECT_EQ(g.Text("timerText"), std::to_string(g.logic->answerTime));

    g.ui->GoMenu();
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Shown("Game"));
    // The first game was in "time" mode and this one is "classic": having seen the tutorial once
    // is enough for other modes too.
    g.Start("classic");
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Shown("tutorialWindow"));
    // The help button still opens it on request.
    ASSERT_TRUE(g.Press("GameUI.ShowTutorial(true)"));
    g.t.Advance(0.5);
    EXPECT_EQ(g.State("tutorialWindow"), "Stay");
}

TEST(GameScreen, TheDailyChallengeHasItsNoticeATimerNoLifelinesAndNoReplay) {
    Screen g;
    g.Start("daily");
    g.t.Advance(0.5);
    EXPECT_EQ(g.State("dailyChallengeNotice"), "Stay");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this phrase; the rest of the wording is free to change.
    EXPECT_EQ(g.Text("dailyRulesText").rfind("Everyone plays the same 15 questions", 0), 0u);
    EXPECT_EQ(g.Text("dailyCloseText"), "Close");
    EXPECT_FALSE(g.Shown("lifelinesRow"));
    EXPECT_TRUE(g.Shown("timerObj"));
    EXPECT_FALSE(g.Shown("gameIconObj"));
    EXPECT_EQ(g.Text("timerText"), std::to_string(g.logic->answerTime));
    ASSERT_TRUE(g.Press("GameUI.ShowDailyChallengeNotice(false)"));
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Shown("dailyChallengeNotice"));

    g.AnswerWrong();
    g.t.Advance(6);  // judged, then the continue offer's countdown
    ASSERT_TRUE(g.Press("GameUI.HideEndGameButton"));
    g.t.Advance(0.5);
    EXPECT_EQ(g.State("resultWindow"), "Stay");
    EXPECT_FALSE(g.Shown("replayButton"));

    // A classic game after it: lifelines, the game icon, no timer, and a replay button.
    g.ui->GoMenu();
    // Started straight after leaving, with no frames in between, so whatever the daily mode hid or
    // showed must be put right by the new game itself.
    g.Start("classic");
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Shown("dailyChallengeNotice"));
    EXPECT_TRUE(g.Shown("lifelinesRow"));
    EXPECT_FALSE(g.Shown("timerObj"));
    EXPECT_TRUE(g.Shown("gameIconObj"));
    g.AnswerWrong();
    g.t.Advance(6);
    ASSERT_TRUE(g.Press("GameUI.HideEndGameButton"));
    g.t.Advance(0.5);
    EXPECT_TRUE(g.Shown("replayButton"));
}

TEST(GameScreen, TheLadderMarksTheCurrentRungAndTheHavenReachedInEachMode) {
    // One ladder to open: the question being played, the haven rung that should be lit, the rungs
    // coloured as havens, and the number of rows the mode uses.
    struct Case {
        const char* mode;
        int questionNo;
        int havenLit;  // 0: none
        std::vector<int> havens;
        int rows;
    };
    // The cases sit on both sides of a haven. On classic question 5 rung 5 is still being played
    // for, so nothing is lit; on question 6 it has been passed and lights. With 12 rungs and
    // havens 2, 7 and 12, "original" goes through the same step at questions 2 and 3.
    const Case cases[] = {
        {"classic", 1, 0, {5, 10, 15}, 15}, {"classic", 5, 0, {5, 10, 15}, 15},
        {"classic", 6, 5, {5, 10, 15}, 15}, {"time", 12, 10, {5, 10, 15}, 15},
        {"daily", 11, 10, {5, 10, 15}, 15}, {"original", 2, 0, {2, 7, 12}, 12},
        {"original", 3, 2, {2, 7, 12}, 12}, {"original", 9, 7, {2, 7, 12}, 12},
    };
    // The current rung's texts are dark on its gold marker, haven or not, so they can be read.
    const host::Color safe{124, 240, 168, 255}, white{255, 255, 255, 255}, onGold{42, 15, 92, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " question " + std::to_string(c.questionNo));
        Screen g;
        g.Start(c.mode);
        g.t.Advance(0.5);
        // Jumps to the question by setting the number before the ladder is opened, which must then
        // draw itself from that value.
        g.logic->questionNo = c.questionNo;
        ASSERT_TRUE(g.Press("GameUI.ShowMoneyProgress"));
        g.t.Advance(0.5);
        EXPECT_EQ(g.State("progressWindow"), "Stay");
        for (int rung = 1; rung <= 15; ++rung) {
            const std::string row = "moneyCell" + std::to_string(rung);
            // The layout holds 15 rows for all modes, so rows above the mode's count must be
            // hidden; what they contain is of no interest and is skipped.
            EXPECT_EQ(g.Shown(row), rung <= c.rows) << row;
            if (rung > c.rows) continue;
            EXPECT_EQ(g.Shown(row + "TableDiv"), rung == c.questionNo) << row;
            EXPECT_EQ(g.Shown(row + "MoneyDiv"), rung == c.havenLit) << row;
            const bool haven = std::find(c.havens.begin(), c.havens.end(), rung) != c.havens.end();
            // Order matters: the current rung comes before the haven test. On classic question 5,
            // rung 5 is both, and must take the dark text, since the haven's green is meant for
            // rows without the gold marker.
            const host::Color text = rung == c.questionNo ? onGold : haven ? safe : white;
            EXPECT_EQ(g.Get<host::Label>(row + "MoneyText").color.ToHex(), text.ToHex()) << row;
            EXPECT_EQ(g.Get<host::Label>(row + "NoText").color.ToHex(), text.ToHex()) << row;
            EXPECT_EQ(g.Text(row + "MoneyText"),
                      MoneyFormatter::GetMoneyString(g.logic->GetMoneyForQuestion(rung)));
        }
        ASSERT_TRUE(g.Press("GameUI.ContinueGame"));
        g.t.Advance(0.5);
        EXPECT_FALSE(g.Shown("progressWindow"));
    }
}

TEST(GameScreen, AfterARightAnswerTheMarkerStepsUpHalfASecondLater) {
    Screen g([](testing::TestHost& t) { t.prefs->SetInt("progressAnimation", 1); });
    g.Start("classic");
    g.PassQuestions(0);
    g.t.Advance(3.5);
    // Four right answers, then the fifth opens the ladder on the haven.
    for (int i = 0; i < 5; ++i) {
        g.AnswerRight();
        // Goes one frame at a time and stops on the first frame where the window has settled, so
        // that the marker's delayed step isn't skipped. Forty frames is the limit if the ladder
        // doesn't open.
        for (int k = 0; k < 40 && g.State("progressWindow") != "Stay"; ++k) g.t.RunFrames(1);
        ASSERT_EQ(g.State("progressWindow"), "Stay") << "answer " << i + 1;
        const int passed = g.logic->passedQuestion;
        const std::string here = "moneyCell" + std::to_string(passed);
        const std::string next = "moneyCell" + std::to_string(passed + 1);
        // If the marker is still on the rung just passed, 0.6 seconds covers the half-second
        // delay. If it has already moved there is nothing to wait for, and the same checks apply.
        if (g.Shown(here + "TableDiv")) {
            g.t.Advance(0.6);
        }
        EXPECT_FALSE(g.Shown(here + "TableDiv"));
        EXPECT_TRUE(g.Shown(next + "TableDiv"));
        EXPECT_EQ(g.Shown("moneyCell5MoneyDiv"), passed >= 5) << "the haven lights once passed";
        // The ladder is left open after the fifth answer, because the take-money button is tapped
        // from it below.
        if (i < 4) {
            ASSERT_TRUE(g.Press("GameUI.ContinueGame"));
            g.t.Advance(3.5);
        }
    }
    // From the ladder the player can take the money instead.
    ASSERT_TRUE(g.Press("GameLogic.ShowTakeMoneyAlert"));
    g.t.Advance(0.5);
    EXPECT_EQ(g.State("takeMoneyWindow"), "Stay");
    EXPECT_EQ(g.Text("takeMoneyText"), "Take $5,000 and walk away?");
}

TEST(GameScreen, LikeAndDislikeMarkTheChoiceAtFullOpacityAndTheRestAtHalf) {
    Screen g;
    g.Start("classic");
    g.t.Advance(0.5);
    g.AnswerWrong();
    g.t.Advance(6);
    ASSERT_TRUE(g.Shown("likeHolder"));
    for (int like : {1, 0}) {
        SCOPED_TRACE(like ? "like" : "dislike");
        // Brings the like buttons back after the vote of the previous round, so both choices can
        // be tried on one lost question.
        g.ui->ActivateLikeButtons();
        ASSERT_TRUE(g.Press("GameLogic.LikeQuestion(" + std::to_string(like) + ")"));
        // The layout has three pairs of these buttons, and one vote must mark them alike wherever
        // it was cast.
        for (const char* suffix : {"", "2", "3"}) {
            const auto& likeButton = g.Get<host::Button>(std::string("likeButton") + suffix);
            const auto& dislikeButton = g.Get<host::Button>(std::string("dislikeButton") + suffix);
            EXPECT_FALSE(likeButton.IsInteractable());
            EXPECT_FALSE(dislikeButton.IsInteractable());
            // A vote disables the buttons, so the choice can be seen only in their disabled tint:
            // alpha 255 for the one taken and 128, about half, for the other.
            EXPECT_EQ(likeButton.disabledColor.a, like ? 255 : 128) << suffix;
            EXPECT_EQ(dislikeButton.disabledColor.a, like ? 128 : 255) << suffix;
            EXPECT_EQ(likeButton.disabledColor.r, 255);
        }
        EXPECT_FALSE(g.Press("GameLogic.LikeQuestion(1)")) << "no second vote on this question";
    }
}

TEST(GameScreen, TheResultScreenShowsTheMoneyAndItsPicture) {
    {
        SCOPED_TRACE("taking the money at 0");
        Screen g;
        g.Start("classic");
        g.t.Advance(0.5);
        // Leaving before a right answer still opens the result screen, but as a consolation: a
        // quote, a question mark for the picture, no falling money, and applause instead of the
        // win sound.
        g.logic->TakeMoney();
        g.t.Advance(3.0);
        ASSERT_EQ(g.State("resultWindow"), "Stay");
        EXPECT_EQ(g.Text("winText"), "You leave with $0");
        EXPECT_FALSE(g.Text("quoteText").empty());
        EXPECT_EQ(g.Text("winImageMark"), "?");
        EXPECT_FALSE(g.Shown("winImageStar"));
        EXPECT_FALSE(g.Get<host::ParticleEffect>("moneyParticles").IsEmitting());
        EXPECT_EQ(g.sound->Count("PlayClap"), 1);
    }
    {
        SCOPED_TRACE("taking the money after six");
        Screen g;
        g.Start("classic");
        g.t.Advance(0.5);
        g.PassQuestions(6);
        g.logic->TakeMoney();
        g.t.Advance(3.0);
        ASSERT_EQ(g.State("resultWindow"), "Stay");
        EXPECT_EQ(g.Text("winText"), "You won $10,000!");
        EXPECT_TRUE(g.Text("quoteText").empty());
        EXPECT_TRUE(g.Shown("winImageStar"));
        EXPECT_TRUE(g.Get<host::ParticleEffect>("moneyParticles").IsPlaying());
        EXPECT_FALSE(g.Get<host::ParticleEffect>("fireworksParticles1").IsEmitting());
        EXPECT_FALSE(g.Get<host::ParticleEffect>("fireworksParticles2").IsEmitting());
        EXPECT_EQ(g.sound->Count("PlayWin"), 1);
        // Replay closes the result and deals a new first question.
        ASSERT_TRUE(g.Press("GameLogic.NewGame(false)"));
        g.t.Advance(0.5);
        EXPECT_FALSE(g.Shown("resultWindow"));
        EXPECT_EQ(g.Text("questionNoText"), "1 / 15");
        EXPECT_FALSE(g.Get<host::ParticleEffect>("moneyParticles").IsEmitting());
    }
    {
        SCOPED_TRACE("a full win");
        Screen g;
        g.Start("classic");
        g.t.Advance(0.5);
        // The fifteenth right answer ends the game by itself, so unlike the case above no
        // TakeMoney call is needed.
        g.PassQuestions(15);
        g.t.Advance(3.0);
        ASSERT_EQ(g.State("resultWindow"), "Stay");
        EXPECT_EQ(g.Text("winText"), "You won $3,000,000!");
        // Either effect may be the one that plays, so the test accepts both outcomes but insists
        // on exactly one, and that the number kept in the result names the same one.
        const bool first = g.Get<host::ParticleEffect>("fireworksParticles1").IsPlaying();
        const bool second = g.Get<host::ParticleEffect>("fireworksParticles2").IsPlaying();
        EXPECT_NE(first, second) << "exactly one of the two fireworks";
        EXPECT_EQ(g.ui->result.fireworksEffect, first ? 1 : 2);
        EXPECT_EQ(g.sound->Count("PlayWin"), 0);
    }
}

TEST(GameScreen, DecorationsFollowTheMenuChoiceOnceTheWindowHasSettled) {
    struct Case {
        const char* animation;
        bool snow, confetti;
    };
    for (const Case& c :
         {Case{"snow", true, false}, Case{"confetti", false, true}, Case{"none", false, false}}) {
        SCOPED_TRACE(c.animation);
        Screen g([&](testing::TestHost& t) { t.prefs->SetString("animation", c.animation); });
        g.Start("classic");
        // The two checks bracket the delay: nothing may fall after 2.5 seconds, and the chosen
        // decoration must be there after 3.5.
        g.t.Advance(2.5);
        EXPECT_FALSE(g.Shown("snowAnimation"));
        g.t.Advance(1.0);
        EXPECT_EQ(g.Shown("snowAnimation"), c.snow);
        EXPECT_EQ(g.Shown("confettiAnimation"), c.confetti);
        // Mid-game the menu button asks first; yes leaves.
        ASSERT_TRUE(g.Press("BackAndQuit.AskLeaveGame"));
        ASSERT_TRUE(g.Press("BackAndQuit.LeaveGame"));
        g.t.Advance(0.5);
        EXPECT_FALSE(g.Shown("snowAnimation"));
        EXPECT_FALSE(g.Shown("confettiAnimation"));
        EXPECT_FALSE(g.Shown("Game"));
    }
}

TEST(GameScreen, LifelinesDrawTheirMarksPollBarsAndTheFriendsAnswer) {
    Screen g;
    g.Start("classic");
    g.t.Advance(3.5);
    ASSERT_TRUE(g.Press("GameLogic.UseHintZal"));
    g.t.RunFrames(1);
    EXPECT_TRUE(g.Shown("noSignZal"));
    EXPECT_FALSE(g.Get<host::Button>("zalButton").IsInteractable());
    EXPECT_FALSE(g.Shown("zalOkButton")) << "the bars are still climbing";
    g.t.Advance(15);
    ASSERT_TRUE(g.Shown("zalOkButton"));
    for (size_t i = 0; i < 4; ++i) {
        // Gives the lower-case letter as a string, so index 0 leads to "aPercantage" and "aRect".
        // The spelling has to stay as the layout has it or the lookup fails.
        const std::string bar(1, "abcd"[i]);
        EXPECT_EQ(g.Text(bar + "Percantage"), std::to_string(g.ui->poll.shares[i]) + "%");
        // A bar is three units high per percent, so a share of 40 must end at 120. The long wait
        // before this lets the bars finish climbing.
        EXPECT_FLOAT_EQ(g.Get<host::Image>(bar + "Rect").size.y, g.ui->poll.shares[i] * 3.0f);
        EXPECT_TRUE(g.Shown(std::string("answer") + "ABCD"[i] + "PercentObj"));
    }
    ASSERT_TRUE(g.Press("GameUI.HideZal"));
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Shown("zalWindow"));

    ASSERT_TRUE(g.Press("GameLogic.UseHintCall"));
    g.t.Advance(1.0);
    EXPECT_EQ(g.State("callWindow"), "Stay");
    // correctAnswer counts from 1, so 3 becomes "C". The friend is expected to name the right
    // answer on this first question.
    EXPECT_EQ(g.Text("callAnswerText"), std::string(1, "ABCD"[g.logic->correctAnswer - 1]));
    EXPECT_EQ(g.Text("callQuestText"), g.logic->questStr);
    EXPECT_FALSE(g.Text("callText").empty());
    EXPECT_TRUE(g.Shown(std::string("answer") + "ABCD"[g.logic->correctAnswer - 1] + "BrainoiObj"));

    // The chance button runs the mode's lifeline and shows the mode's picture.
    EXPECT_TRUE(g.Shown("secondChanceSprite"));
    EXPECT_FALSE(g.Shown("freezeTimerSprite"));
    ASSERT_TRUE(g.Press("GameLogic.UseHintSecondChance"));
    EXPECT_TRUE(g.Shown("secondChanceImage"));
    EXPECT_TRUE(g.Shown("noSignChance"));
}

TEST(GameScreen, StatisticsWindowAndLevelAlertShowTheirTexts) {
    Screen g;
    // Called on the statistics directly, without starting a game, so the window must work over the
    // menu alone.
    g.stats->ShowStatsWindow(true);
    g.t.Advance(0.5);
    EXPECT_EQ(g.State("statsWindow"), "Stay");
    EXPECT_EQ(g.Text("totalAnswered"), "Questions answered");
    EXPECT_EQ(g.Text("statsValue1"), std::to_string(g.stats->GetCurrentLevel()));
    ASSERT_TRUE(g.Press("GameStats.ShowStatsWindow(false)"));
    g.t.Advance(0.5);
    EXPECT_FALSE(g.Shown("statsWindow"));

    g.stats->ShowLevelAlertWindow(true);
    g.t.Advance(1.5);
    EXPECT_EQ(g.State("levelAlert"), "Stay");
    EXPECT_FALSE(g.Text("levelAlertLevel").empty());
    EXPECT_FALSE(g.Text("levelAlertSpins").empty());
}

// Redrawing only what changed must leave the frame exactly as drawing everything would: a
// game played through its windows and effects, each frame drawn both ways and compared.
TEST(GameScreen, RedrawingOnlyWhatChangedGivesTheWholeFramesPicture) {
    Screen g([](testing::TestHost& t) { t.prefs->SetInt("progressAnimation", 1); });
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 360;
    o.height = 640;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    // Both screens draw the same scene with equal options. The first keeps its picture from frame
    // to frame and repaints what changed; the second is told to draw everything and serves as the
    // reference.
    desktop::SdlScreen incremental(o), whole(o);
    int frames = 0, compared = 0, partial = 0, fromBackdrop = 0, fromComposite = 0;
    // Compares the two frames pixel by pixel. ReadFrame's surfaces belong to the caller, so both
    // are freed here.
    auto compare = [&](const char* when) {
        SDL_Surface* a = incremental.ReadFrame();
        SDL_Surface* b = whole.ReadFrame();
        ASSERT_TRUE(a && b);
        int worst = 0, off = 0;
        for (int y = 0; y < a->h; ++y) {
            auto* ra =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(a->pixels) + y * a->pitch);
            auto* rb =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(b->pixels) + y * b->pitch);
            for (int x = 0; x < a->w; ++x) {
                int d = 0;
                // Takes the three low bytes of a 32-bit pixel as colour channels and leaves out
                // the top byte. The largest channel difference stands for the pixel.
                for (int shift : {0, 8, 16})
                    d = std::max(
                        d, std::abs(int((ra[x] >> shift) & 255) - int((rb[x] >> shift) & 255)));
                worst = std::max(worst, d);
                // Differences of up to 3 steps in 255 pass, as blending by another route may round
                // differently; "worst" still records them for the message.
                if (d > 3) ++off;
            }
        }
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
        EXPECT_EQ(off, 0) << when << " (frame " << frames << "): pixels differ, by up to " << worst;
        ++compared;
    };
    g.t.clock.SetFrameStep(1.0 / 30);  // every animation still passes through many frames
    auto run = [&](double seconds, const char* when) {
        // Thirty frames per second must agree with the frame step set above: 3.5 seconds gives 105
        // frames.
        for (int i = 0; i < int(seconds * 30); ++i) {
            g.t.RunFrames(1);
            ++frames;
            if (incremental.Render(g.Root())) {
                const auto& r = incremental.Painter().LastPaint();
                if (!r.whole) ++partial;
                if (r.fromBackdrop > 0) ++fromBackdrop;
                if (r.fromComposite > 0) ++fromComposite;
            }
            // The reference is drawn on every third frame only. An area the partial drawing missed
            // stays wrong in its kept picture until repainted, so a later comparison can still
            // catch it. This runs even when Render returned false, which tests that skipping the
            // frame was right.
            if (frames % 3 == 0) {
                whole.Render(g.Root(), true);
                compare(when);
            }
            // Stops after the first failure, so one bad frame doesn't fill the log with the same
            // message for the rest of the game.
            if (::testing::Test::HasFailure()) return;
        }
    };
    // The game screen on its own: the menu's particles, drawn on under the opaque game
    // screen, would make every frame a whole one here.
    g.menuRoot->SetActive(false);
    g.Start("classic");
    run(3.5, "the game window opening, the question sliding in");
    ASSERT_TRUE(g.Press("GameLogic.UseHintZal"));
    run(3.5, "the poll's bars climbing");
    ASSERT_TRUE(g.Press("GameUI.HideZal"));
    run(1, "the poll closing");
    ASSERT_TRUE(g.Press("GameLogic.UseHintFiftyFifty"));
    run(1, "two answers taken away");
    ASSERT_TRUE(g.Press("GameLogic.ChooseAnswer(" + std::to_string(g.logic->correctAnswer) + ")"));
    run(4, "the answer checked, the ladder fading in and stepping");
    ASSERT_TRUE(g.Press("GameUI.ContinueGame"));
    run(2, "the next question");
    ASSERT_TRUE(g.Press("GameLogic.UseHintCall"));
    run(2, "the call window");
    ASSERT_TRUE(g.Press("GameUI.HideCall"));
    run(1, "the call closing");
    // Picks a wrong answer whatever the right one is, within 1 to 4: a right answer of 3 gives 4,
    // and 4 wraps round to 1. The fifty-fifty was spent on the previous question, so the button is
    // still there to tap.
    ASSERT_TRUE(
        g.Press("GameLogic.ChooseAnswer(" + std::to_string(g.logic->correctAnswer % 4 + 1) + ")"));
    run(4, "a wrong answer, the end buttons");
    // Asks the UI for the top prize's result directly, to get the fireworks without playing
    // fifteen questions.
    g.ui->ShowWin(false, 3000000, true, false);
    run(3, "the result screen with fireworks");
    g.ui->HideWin();
    g.t.prefs->SetString("animation", "snow");
    g.ui->CanShowAnim();
    run(2, "snow behind the screen");
    // The counts guard against a hollow pass: had the painter fallen back to whole frames
    // throughout, the pictures would agree and prove nothing. The runs above add up to 810 frames,
    // so about 270 are compared and more than 202 must be partial.
    EXPECT_GT(compared, 60);
    EXPECT_GT(partial, frames / 4) << "most moving frames redraw only a part";
    EXPECT_GT(fromBackdrop, 10) << "animations over a still screen reuse what lies beneath";
    EXPECT_GT(fromComposite, 5) << "a fading window is mixed from its kept picture";
}
