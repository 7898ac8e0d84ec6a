/*
 * Tests which clip the game's sound control plays, on which audio source and when. Each test
 * drives the control, moves the fake clock where a delayed switch matters, and compares the
 * recorded audio events with the expected ones. Events pile up until cleared, so the tests clear
 * them before a step they want to judge alone. The beds loop on the game source, and a routine
 * brings in the first bed once the opening jingle is over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/SoundScene.h"
#include "game/GameScene.h"
#include "platform/testing/FakeAdNetwork.h"

using testing::AudioEvent;

namespace {

// Builds the text that Heard gives for a started clip: source 2 looping Question1_5 is
// "2:play:Question1_5:loop".
std::string Play(int source, const std::string& clip, bool loop) {
    return std::to_string(source) + ":play:" + clip + (loop ? ":loop" : "");
}

}  // namespace

// The two modes part after question 11: classic keeps Question11 up to 14 and changes at 15, while
// original changes at 12 and then starts nothing new. Question 1 is left out because it starts the
// jingle. Numbers outside 1 to 15 leave the sound alone.
TEST(SoundControlBed, EachQuestionGetsTheBedOfItsRung) {
    struct Case {
        int questNo;
        bool original;
        const char* bed;  // empty: the bed stays as it was
    } cases[] = {
        {2, false, "Question1_5"},
        {5, false, "Question1_5"},
        {6, false, "Question6_10"},
        {10, false, "Question6_10"},
        {11, false, "Question11"},
        {12, false, "Question11"},
        {13, false, "Question11"},
        {14, false, "Question11"},
        {15, false, "Question15"},
        {2, true, "Question1_5"},
        {6, true, "Question6_10"},
        {10, true, "Question6_10"},
        {11, true, "Question11"},
        {12, true, "Question15"},
        {13, true, ""},
        {14, true, ""},
        {15, true, ""},
        {0, false, ""},
        {16, false, ""},
        {16, true, ""},
    };
    // One scene serves all the rows, so a bed may already be playing when the next row asks for
    // it. Rows 2 and 5 both expect a play event, so the same bed is started again and not skipped.
    SoundScene s;
    for (const auto& c : cases) {
        s.t.audio->ClearEvents();
        s.sound->PlayQuestionTick(c.questNo, false, c.original);
        const std::string where =
            "question " + std::to_string(c.questNo) + (c.original ? " original" : " classic");
        if (*c.bed == '\0') {
            EXPECT_TRUE(s.t.audio->Events().empty()) << where;
        } else {
            EXPECT_EQ(s.Heard(), std::vector<std::string>{Play(s.Game(), c.bed, true)}) << where;
        }
    }
}

// The second chance goes before the question number and the mode. It covers question 1, which
// would otherwise start the jingle, and 13 and 15 in original mode, which would otherwise start
// nothing.
TEST(SoundControlBed, ASecondChanceSwitchesToItsBedOnAnyQuestion) {
    SoundScene s;
    for (int questNo : {1, 5, 7, 12, 13, 15}) {
        for (bool original : {false, true}) {
            s.t.audio->ClearEvents();
            s.sound->PlayQuestionTick(questNo, true, original);
            EXPECT_EQ(s.Heard(), std::vector<std::string>{Play(s.Game(), "SecondChance", true)})
                << "question " << questNo;
        }
    }
    // No jingle was started by question 1 with a second chance.
    s.t.audio->ClearEvents();
    // A jingle switch left pending would bring in the first bed within this time.
    s.t.Advance(SoundScene::kJingleSeconds + 1);
    EXPECT_TRUE(s.Heard().empty());
}

// Question 5 sets a bed going, and question 6 then asks for one that has no clip. An empty list
// alone would also fit the old bed playing on, so the source is checked too.
TEST(SoundControlBed, ABedMissingFromThePackageSilencesTheOldOne) {
    SoundScene s;
    s.sound->question6_10 = nullptr;
    s.sound->PlayQuestionTick(5, false, false);
    s.t.audio->ClearEvents();
    s.sound->PlayQuestionTick(6, false, false);
    EXPECT_TRUE(s.Heard().empty());
    EXPECT_FALSE(s.sound->gameSource->IsPlaying());
}

// The clock stops 0.3 seconds before the jingle's end, where the bed must not be heard yet, and
// then 0.2 seconds past it, where it must. Both modes open the same way.
TEST(SoundControlJingle, TheFirstBedStartsWhenTheJingleEnds) {
    for (bool original : {false, true}) {
        SoundScene s;
        s.sound->PlayQuestionTick(1, false, original);
        EXPECT_EQ(s.Heard(), std::vector<std::string>{Play(s.Game(), "GameStart", false)});
        EXPECT_TRUE(s.sound->startSoundRoutine.Running());
        s.t.Advance(SoundScene::kJingleSeconds - 0.3);
        EXPECT_EQ(s.Heard().size(), 1u) << "the bed came in under the jingle";
        s.t.Advance(0.5);
        EXPECT_EQ(s.Heard(), (std::vector<std::string>{Play(s.Game(), "GameStart", false),
                                                       Play(s.Game(), "Question1_5", true)}));
        EXPECT_FALSE(s.sound->startSoundRoutine.Running());
    }
}

// Stopping one second in must cancel the waiting switch and not just the sound, so the clock then
// runs past the time at which the bed would have come.
TEST(SoundControlJingle, StopSoundTickCancelsThePendingSwitch) {
    SoundScene s;
    s.sound->PlayGameStart();
    s.t.Advance(1.0);
    s.sound->StopSoundTick();
    s.t.Advance(SoundScene::kJingleSeconds + 1);
    EXPECT_EQ(s.Heard(), std::vector<std::string>{Play(s.Game(), "GameStart", false)});

    // A second start restarts the wait, leaving only one pending switch.
    s.t.audio->ClearEvents();
    s.sound->PlayGameStart();
    s.t.Advance(2.0);
    // Comes while the first wait is still running. If both waits survived, the count below would
    // be 2.
    s.sound->PlayGameStart();
    s.t.Advance(SoundScene::kJingleSeconds + 1);
    int beds = 0;
    for (const auto& h : s.Heard()) beds += h == Play(s.Game(), "Question1_5", true);
    EXPECT_EQ(beds, 1);
}

// The game's own flow: question 1 answered before the jingle is over, and the first bed
// starts only with question 2.
TEST(SoundControlJingle, AnAnswerToQuestionOneCancelsTheSwitch) {
    game_test::GameScene g;
    // The jingle gets 3.5 seconds and the other clips 2, so an answer given after half a second
    // falls well inside the jingle.
    for (const auto& f : SoundControl::ClipFields())
        g.sound->*f.field = testing::FakeAudio::MakeClip(std::string(f.entry),
                                                         f.entry == "GameStart" ? 3.5f : 2.0f);
    g.Start("classic");
    ASSERT_EQ(g.logic->questionNo, 1);
    g.t.Advance(0.5);
    g.AnswerRight();
    EXPECT_FALSE(g.sound->startSoundRoutine.Running());
    g.t.audio->ClearEvents();
    // Carries the clock to at least 5.5 seconds, past the jingle's 3.5. A switch that was not
    // cancelled would have started the bed a second time by now.
    g.t.Advance(5.0);
    ASSERT_EQ(g.logic->questionNo, 2);
    int beds = 0;
    for (const auto& e : g.t.audio->Events())
        beds += e.kind == AudioEvent::Kind::Play && e.clip == "Question1_5";
    EXPECT_EQ(beds, 1) << "only question 2 starts the bed";
    EXPECT_TRUE(g.sound->gameSource->IsPlaying());
    EXPECT_EQ(g.sound->gameSource->Clip()->Name(), "Question1_5");
}

// Each row makes one call and expects one one-shot, with a stop on the same source before it where
// stopFirst is set. The rows for PlayChooseQuest sit on both sides of its change of clip, between
// questions 5 and 6.
TEST(SoundControlOperations, EachSoundGoesToItsSourceInItsManner) {
    // The values index `ids` below, so the two must keep the same order.
    enum Src { Click, Game, Check, Hint };
    struct Case {
        const char* name;
        std::function<void(SoundControl&)> call;
        Src source;
        const char* clip;
        bool stopFirst;
    } cases[] = {
        {"PlayChooseQuest(1)", [](SoundControl& s) { s.PlayChooseQuest(1); }, Check, "chooseAnswer",
         false},
        {"PlayChooseQuest(5)", [](SoundControl& s) { s.PlayChooseQuest(5); }, Check, "chooseAnswer",
         false},
        {"PlayChooseQuest(6)", [](SoundControl& s) { s.PlayChooseQuest(6); }, Check,
         "AnswerAccepted", false},
        {"PlayChooseQuest(15)", [](SoundControl& s) { s.PlayChooseQuest(15); }, Check,
         "AnswerAccepted", false},
        {"PlayRight", [](SoundControl& s) { s.PlayRight(); }, Check, "RightAnswer", true},
        {"PlaySafeMoney", [](SoundControl& s) { s.PlaySafeMoney(); }, Check, "wonSafeMoney", true},
        {"PlayFinalWin", [](SoundControl& s) { s.PlayFinalWin(); }, Check, "finalWin", true},
        {"PlayWrong", [](SoundControl& s) { s.PlayWrong(); }, Check, "WrongAnswer", true},
        {"PlayOutOfTime", [](SoundControl& s) { s.PlayOutOfTime(); }, Game, "time_up", true},
        {"PlayHint", [](SoundControl& s) { s.PlayHint(); }, Hint, "TouchSound", false},
        {"PlayHint50x50", [](SoundControl& s) { s.PlayHint50x50(); }, Hint, "50x50", false},
        {"PlayHintZal", [](SoundControl& s) { s.PlayHintZal(); }, Hint, "ZalHelp", false},
        {"PlayHintCall", [](SoundControl& s) { s.PlayHintCall(); }, Hint, "CallFriend", false},
        {"PlayWin", [](SoundControl& s) { s.PlayWin(); }, Game, "win", false},
        {"PlayClap", [](SoundControl& s) { s.PlayClap(); }, Game, "claps", false},
        {"PlayClick", [](SoundControl& s) { s.PlayClick(); }, Click, "pods", false},
    };
    SoundScene s;
    const int ids[] = {s.Click(), s.Game(), s.Check(), s.Hint()};
    for (const auto& c : cases) {
        s.t.audio->ClearEvents();
        c.call(*s.sound);
        std::vector<AudioEvent> events = s.t.audio->Events();
        // Must end the test on a mismatch, because front and back need at least one event.
        ASSERT_EQ(events.size(), c.stopFirst ? 2u : 1u) << c.name;
        // Covers the stop as well: it must hit the source that the new sound uses and no other.
        for (const auto& e : events) EXPECT_EQ(e.source, ids[c.source]) << c.name;
        if (c.stopFirst) {
            EXPECT_EQ(events.front().kind, AudioEvent::Kind::Stop) << c.name;
        }
        EXPECT_EQ(events.back().kind, AudioEvent::Kind::OneShot) << c.name;
        EXPECT_EQ(events.back().clip, c.clip) << c.name;
    }

    // A one-shot on the game source leaves the bed playing under it.
    s.sound->PlayQuestionTick(4, false, false);
    s.sound->PlayClap();
    // PlayClap shares the source with the bed, so its clip must not take the bed's place.
    EXPECT_TRUE(s.sound->gameSource->IsPlaying());
    EXPECT_EQ(s.sound->gameSource->Clip()->Name(), "Question1_5");

    // Each of these must cause exactly one stop event and start nothing. The two hint stops go to
    // the same source, because both hints play there.
    struct Stop {
        const char* name;
        std::function<void(SoundControl&)> call;
        Src source;
    } stops[] = {
        {"StopGameSounds", [](SoundControl& s) { s.StopGameSounds(); }, Game},
        {"StopCheckAnswerSounds", [](SoundControl& s) { s.StopCheckAnswerSounds(); }, Check},
        {"StopHintZal", [](SoundControl& s) { s.StopHintZal(); }, Hint},
        {"StopHintCall", [](SoundControl& s) { s.StopHintCall(); }, Hint},
    };
    for (const auto& c : stops) {
        s.t.audio->ClearEvents();
        c.call(*s.sound);
        ASSERT_EQ(s.t.audio->Events().size(), 1u) << c.name;
        EXPECT_EQ(s.t.audio->Events()[0].kind, AudioEvent::Kind::Stop) << c.name;
        EXPECT_EQ(s.t.audio->Events()[0].source, ids[c.source]) << c.name;
    }
    s.t.audio->ClearEvents();
    // The call is accepted but causes no audio event.
    s.sound->PlayNewQuestSound(3);
    EXPECT_TRUE(s.t.audio->Events().empty());
}

TEST(SoundControlSwitch, WithSoundOffNothingSounds) {
    SoundScene s("off");
    EXPECT_FALSE(s.sound->soundOn);
    s.sound->PlayQuestionTick(1, false, false);
    s.sound->PlayGameStart();
    // The two remainders vary the flags over the questions: a second chance on multiples of 3,
    // original mode on even numbers, and both together on 6 and 12.
    for (int q = 2; q <= 15; ++q) s.sound->PlayQuestionTick(q, q % 3 == 0, q % 2 == 0);
    s.sound->PlayChooseQuest(3);
    s.sound->PlayChooseQuest(9);
    s.sound->PlayRight();
    s.sound->PlaySafeMoney();
    s.sound->PlayFinalWin();
    s.sound->PlayWrong();
    s.sound->PlayOutOfTime();
    s.sound->PlayHint();
    s.sound->PlayHint50x50();
    s.sound->PlayHintZal();
    s.sound->PlayHintCall();
    s.sound->PlayWin();
    s.sound->PlayClap();
    s.sound->PlayClick();
    // Long enough for a switch that question 1 or PlayGameStart had wrongly left waiting to show
    // itself.
    s.t.Advance(SoundScene::kJingleSeconds + 1);
    EXPECT_TRUE(s.Heard().empty());
    EXPECT_FALSE(s.sound->startSoundRoutine.Running());
    // The game's calls are still kept, for the console.
    EXPECT_EQ(s.sound->Count("PlayRight"), 1);
}

// The comparison is exact: "OFF" in capitals and an empty value both leave sound on, and so does a
// scene built without a value.
TEST(SoundControlSwitch, OnlyTheWordOffSilences) {
    for (const char* value : {"on", "", "OFF", "yes"}) {
        SoundScene s(value);
        EXPECT_TRUE(s.sound->soundOn) << '"' << value << '"';
        s.sound->PlayRight();
        EXPECT_EQ(s.Heard().size(), 1u) << '"' << value << '"';
    }
    SoundScene unset;
    EXPECT_TRUE(unset.sound->soundOn);
}

TEST(SoundControlSwitch, SwitchingOffSilencesAtOnceAndMutesAds) {
    // The second argument gives the scene its ads, which the next line makes sure of.
    SoundScene s(nullptr, true);
    ASSERT_NE(s.ads, nullptr);
    s.sound->PlayQuestionTick(1, false, false);  // the jingle, with its switch pending
    s.sound->PlayHintCall();
    // Drops the jingle and the hint, so that what is heard later can only come from after the
    // switch.
    s.t.audio->ClearEvents();

    s.sound->SetSound(false);
    EXPECT_FALSE(s.sound->soundOn);
    EXPECT_FALSE(s.sound->gameSource->IsPlaying());
    EXPECT_FALSE(s.sound->startSoundRoutine.Running());
    // The last call is read next, which needs a list that is not empty.
    ASSERT_FALSE(s.t.adNetwork->VolumeCalls().empty());
    EXPECT_EQ(s.t.adNetwork->VolumeCalls().back(), 0.0f);
    s.t.Advance(SoundScene::kJingleSeconds + 1);
    s.sound->PlayWrong();
    EXPECT_TRUE(s.Heard().empty()) << "the first bed started after sound went off";

    // Ad volume returns to full, but the interrupted jingle and bed do not come back: the list
    // below holds only the new one-shot.
    s.sound->SetSound(true);
    EXPECT_EQ(s.t.adNetwork->VolumeCalls().back(), 1.0f);
    s.sound->PlayWrong();
    EXPECT_EQ(s.Heard(), std::vector<std::string>{std::to_string(s.Check()) + ":once:WrongAnswer"});
}

// A clip may be null for any field, and each kind of call must cope: the jingle, the one-shots and
// the beds.
TEST(SoundControlSwitch, MissingClipsMakeNoSoundAndNoTrouble) {
    SoundScene s;
    for (const auto& f : SoundControl::ClipFields()) s.sound->*f.field = nullptr;
    s.sound->PlayQuestionTick(1, false, false);
    s.sound->PlayRight();
    s.sound->PlayHint();
    s.sound->PlayClick();
    s.t.Advance(0.5);  // with no jingle, the first bed is due at once, and is missing too
    // Asks for a bed directly, without the jingle's routine, so the other way to a missing bed is
    // covered too.
    s.sound->PlayQuestionTick(7, false, false);
    EXPECT_TRUE(s.Heard().empty());
}
