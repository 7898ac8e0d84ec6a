// Reading the question aloud on the game screen as the game builds it: the speaker button
// reads the question and its answers with their letters, stops when the player answers or the
// question changes, the settings' switch reads every new question by itself, a duel's
// question is read the same way, and without a working voice no control shows.

#include <gtest/gtest.h>

#include <string>

#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "game/QuestionReader.h"
#include "host/prefs.h"
#include "menu/MenuFixture.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/FakeSpeech.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

// A menu scene with a voice under the test's control. An utterance stays pending until the test
// completes it or the game stops it, so "still speaking" can be checked without depending on time.
struct Reading : menu_test::MenuScene {
    // Prepare goes to the base class, which lets a test change the host before the scene exists.
    explicit Reading(Prepare prepare = {}) : MenuScene(std::move(prepare)) {
        reader = &ui->reader;
        t.speech->SetAutoComplete(false);
    }
    host::Element* Get(const char* name) { return t.CurrentScene()->Root().Find(name); }
    bool Visible(const char* name) {
        host::Element* e = Get(name);
        // The element's parents must be active as well. An element that does not exist counts as
        // not visible.
        return e && e->ActiveInHierarchy();
    }
    void Tap(const char* name) {
        auto* b = dynamic_cast<host::Button*>(Get(name));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->Interactable()) << name;
        b->onClick.Invoke();
        // The click is handled at once; the extra frame lets the controls on screen catch up.
        t.RunFrames(1);
    }
    // The question on screen as it is read: the question, then "A: " and each answer.
    std::string OnScreen() const {
        // Takes all four answers, empty or not, so it matches the spoken text only while no answer
        // has been removed.
        std::string text = ui->questionText;
        const char* letters[] = {"A: ", "B: ", "C: ", "D: "};
        for (int i = 0; i < 4; ++i) text += "\n" + std::string(letters[i]) + ui->answers[i].text;
        return text;
    }
    // Needs at least one utterance, so check Sent() first.
    const testing::FakeSpeech::Sent& Last() const { return t.speech->SentUtterances().back(); }
    size_t Sent() const { return t.speech->SentUtterances().size(); }
    QuestionReader* reader = nullptr;
};

TEST(ReadAloud, TheSpeakerReadsTheQuestionAndStopsWhenThePlayerAnswers) {
    Reading r;
    ASSERT_TRUE(r.reader->available);
    EXPECT_FALSE(r.Visible("readQuestionButton")) << "no question on screen yet";
    r.Start("classic");
    r.t.Advance(1);
    ASSERT_TRUE(r.Visible("readQuestionButton"));
    // The automatic reading is off by default, so showing a question must send nothing.
    EXPECT_EQ(r.Sent(), 0u) << "nothing is read unless asked";

    r.Tap("readQuestionButton");
    ASSERT_EQ(r.Sent(), 1u);
    EXPECT_EQ(r.Last().text, r.OnScreen());
    // The reading replaces whatever is being said instead of waiting behind it.
    EXPECT_FALSE(r.Last().addToQueue);
    EXPECT_TRUE(r.reader->speaking);
    // While reading, the button swaps its waves for the stop picture.
    EXPECT_TRUE(r.Visible("readQuestionStop"));
    EXPECT_FALSE(r.Visible("readQuestionWaves"));

    // Stops may have been counted before this point, so the check compares against this number
    // instead of a fixed one.
    const int stops = r.t.speech->StopCount();
    r.AnswerRight();
    r.t.RunFrames(1);
    EXPECT_EQ(r.t.speech->StopCount(), stops + 1) << "answering stops the reading";
    // Nothing may be left pending, or the voice would talk on over the result.
    EXPECT_TRUE(r.t.speech->PendingIds().empty());
    EXPECT_FALSE(r.reader->speaking);
    EXPECT_FALSE(r.Visible("readQuestionButton")) << "nothing left to read";
}

TEST(ReadAloud, ASecondPressStopsAndAFinishedReadingRestsTheSpeaker) {
    Reading r;
    r.Start("classic");
    r.t.Advance(1);
    r.Tap("readQuestionButton");
    const int stops = r.t.speech->StopCount();
    // The same button toggles: pressed during a reading, it stops it and sends nothing new.
    r.Tap("readQuestionButton");
    EXPECT_EQ(r.t.speech->StopCount(), stops + 1);
    EXPECT_FALSE(r.reader->speaking);
    EXPECT_TRUE(r.Visible("readQuestionWaves"));

    r.Tap("readQuestionButton");
    // The third press starts a new reading from the beginning, which is the second utterance.
    ASSERT_EQ(r.Sent(), 2u);
    // Ends the reading the way a voice does when it reaches the end of the text; the speaker must
    // go back to rest without a press.
    ASSERT_TRUE(r.t.speech->Complete(r.Last().utteranceId));
    r.t.RunFrames(1);
    EXPECT_FALSE(r.reader->speaking);
    EXPECT_TRUE(r.Visible("readQuestionWaves"));
    EXPECT_FALSE(r.Visible("readQuestionStop"));
}

// With the switch on, each new question is read as it comes; the one before stops first.
TEST(ReadAloud, TheSettingReadsEveryNewQuestion) {
    Reading r;
    // Asks for the element's own state, not Visible(), as the settings are not opened in this
    // test.
    ASSERT_TRUE(r.Get("readAloudSettingButton")->Active()) << "the voice works: the switch shows";
    EXPECT_EQ(dynamic_cast<host::Label*>(r.Get("readAloudSettingText"))->Text(),
              "Read Questions Aloud: Off");
    r.Press("readAloudSettingButton");
    // The fallback is 0, so reading 1 proves that the press stored the switch.
    EXPECT_EQ(r.t.prefs->GetInt(QuestionReader::kAutoKey, 0), 1);
    EXPECT_EQ(dynamic_cast<host::Label*>(r.Get("readAloudSettingText"))->Text(),
              "Read Questions Aloud: On");

    r.Start("classic");
    r.t.Advance(1);
    // Sent without any tap on the speaker.
    ASSERT_EQ(r.Sent(), 1u);
    EXPECT_EQ(r.Last().text, r.OnScreen());
    // A copy, to compare with the text of the next question.
    const std::string first = r.Last().text;
    r.PassQuestions(1);
    r.logic->ContinueGame(false);
    r.t.Advance(2);
    ASSERT_EQ(r.Sent(), 2u);
    EXPECT_NE(r.Last().text, first);
    EXPECT_EQ(r.Last().text, r.OnScreen());

    // A fifty-fifty leaves two answers to read.
    r.logic->UseHintFiftyFifty();
    r.t.RunFrames(1);
    r.Tap("readQuestionButton");  // stops the automatic reading
    // The second tap builds the text anew, so it no longer holds the two answers that were
    // removed.
    r.Tap("readQuestionButton");
    // Counts letters at the start of a line. The remaining answers keep their own letters, and the
    // removed ones vanish together with theirs.
    int letters = 0;
    for (const char* l : {"\nA: ", "\nB: ", "\nC: ", "\nD: "})
        letters += r.Last().text.find(l) != std::string::npos;
    EXPECT_EQ(letters, 2) << r.Last().text;

    r.Press("readAloudSettingButton");
    // The fallback is now 1, so a 0 can only come from the stored value.
    EXPECT_EQ(r.t.prefs->GetInt(QuestionReader::kAutoKey, 1), 0);
}

TEST(ReadAloud, ADuelsQuestionIsReadTheSameWay) {
    Reading r;
    // Stored before the duel is opened, so that it starts as for a player who has already had the
    // tutorial.
    r.t.prefs->SetInt("tutorialShown", 1);
    ASSERT_TRUE(r.t.Engine().Tap("duelButton"));
    // Leaves time for the duel to open and deal its first question.
    r.t.Advance(12);
    ASSERT_TRUE(r.Visible("mpInGameUI"));
    ASSERT_TRUE(r.Visible("readQuestionButton"));
    r.Tap("readQuestionButton");
    ASSERT_EQ(r.Sent(), 1u);
    EXPECT_EQ(r.Last().text, r.OnScreen());
    const int stops = r.t.speech->StopCount();
    // Answers through the logic, which must stop the voice just as in a single-player game.
    r.logic->ChooseAnswer(r.logic->correctAnswer);
    r.t.RunFrames(1);
    EXPECT_EQ(r.t.speech->StopCount(), stops + 1);
    EXPECT_FALSE(r.reader->speaking);
}

TEST(ReadAloud, WithoutAVoiceNeitherTheSpeakerNorTheSettingShows) {
    // The voice has to fail before the scene is built, since the controls are hidden or shown
    // according to how it started.
    Reading r([](testing::TestHost& t) { t.speech->SetInitMessage("-1"); });
    EXPECT_FALSE(r.reader->available);
    EXPECT_FALSE(r.Get("readAloudSettingButton")->Active());
    // Even with the automatic reading stored as on, nothing may be sent without a voice.
    r.t.prefs->SetInt(QuestionReader::kAutoKey, 1);
    r.Start("classic");
    r.t.Advance(1);
    EXPECT_FALSE(r.Visible("readQuestionButton"));
    EXPECT_EQ(r.Sent(), 0u);
}

// An empty text marks an answer that is not shown. It is skipped with its letter and the others
// are not renumbered: two and four stay B and D.
TEST(ReadAloud, TheTextIsTheQuestionThenEachShownAnswerWithItsLetter) {
    EXPECT_EQ(QuestionReader::TextOf("Which?", {"one", "two", "three", "four"}),
              "Which?\nA: one\nB: two\nC: three\nD: four");
    EXPECT_EQ(QuestionReader::TextOf("Which?", {"", "two", "", "four"}), "Which?\nB: two\nD: four");
}

// The settings' switch, on and off, fits its row in every edition.
TEST(ReadAloudPictures, TheSwitchFitsInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    // Declared before the scene, so it is destroyed after it.
    desktop::SdlScreen screen(o);
    Reading r;
    host::Element* row = r.Get("readAloudSettingButton");
    ASSERT_NE(row, nullptr);
    r.Press("settingsButton");
    r.t.Advance(1);
    // The row has to be on screen before its texts are measured.
    ASSERT_TRUE(row->ActiveInHierarchy());
    for (const std::string& code : test_support::PictureEditions()) {
        SCOPED_TRACE(code);
        r.Edition(code);
        // Two flips measure both texts, on and off, and bring the switch back to where it was for
        // the next edition.
        for (int i = 0; i < 2; ++i) {
            r.reader->SwitchAutoRead();
            test_support::ExpectTextsFit(screen, *row, code + " read-aloud switch");
        }
    }
}

}  // namespace
