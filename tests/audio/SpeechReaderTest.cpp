/*
 * Follows a SpeechReader from engine start-up to shutdown against a fake speech engine. Reader
 * chooses the engine's start-up answer, builds the scene and runs two frames, so each test begins
 * after that answer has arrived. The tests then speak through the reader and look at what the fake
 * engine received, finishing utterances by hand where timing matters.
 */
#include <gtest/gtest.h>

#include "audio/SpeechReader.h"
#include "host/log.h"
#include "host/scene.h"
#include "platform/testing/FakeSpeech.h"
#include "platform/testing/TestHost.h"

namespace {

struct Reader {
    testing::TestHost t;
    SpeechReader* reader = nullptr;

    explicit Reader(bool two = false, std::string initMessage = "0") {
        // Set before the scene is built, because the reader starts the engine as the scene comes
        // up. "0" reports success and "-1" failure.
        t.speech->SetInitMessage(std::move(initMessage));
        t.NewScene("tts_demo_scene", [&](host::Scene& s) {
            reader = &s.Add<SpeechReader>("SpeechReader");
            // Added second, so the first reader is the one that holds _instance.
            if (two) s.Add<SpeechReader>("SpeechReader2");
        });
        t.RunFrames(2);  // start-up is reported on the engine's next poll
    }
};

}  // namespace

TEST(SpeechReader, OneReaderStartsTheEngineAndLearnsItsVoices) {
    Reader r(true);
    EXPECT_EQ(SpeechReader::_instance, r.reader);
    EXPECT_EQ(r.t.CurrentScene()->Find("SpeechReader2"), nullptr) << "a second reader ends itself";
    // A count of one shows that the extra reader did not start the engine again.
    EXPECT_EQ(r.t.speech->InitializeCount(), 1);
    EXPECT_FALSE(r.reader->_initializeError);
    EXPECT_EQ(r.reader->_localeStrings, (std::vector<std::string>{"en-US", "ru-RU", "de-DE"}));
}

TEST(SpeechReader, AFailedStartSetsTheErrorAndLeavesNoVoices) {
    Reader r(false, "-1");
    EXPECT_TRUE(r.reader->_initializeError);
    EXPECT_TRUE(r.reader->_localeStrings.empty());
    // Any other answer, or none that reads as a number, changes nothing.
    for (const char* message : {"3", "", "zero", "0x"}) {
        // Calls the handler directly, after the real failure, to show that the error flag stays
        // set and unreadable text does no harm.
        r.reader->OnTTSInit(message);
        EXPECT_TRUE(r.reader->_initializeError) << message;
        EXPECT_TRUE(r.reader->_localeStrings.empty()) << message;
    }
    // A text sent after a failed start still goes to the engine.
    r.reader->Speak("Hello");
    EXPECT_EQ(r.t.speech->SentUtterances().size(), 1u);
}

TEST(SpeechReader, UtterancesAreNumberedAndQueuedOrSpokenAtOnce) {
    Reader r;
    // Keeps utterances pending until the test completes them; otherwise there would be nothing
    // left for StopSpeak to drop.
    r.t.speech->SetAutoComplete(false);
    r.reader->Speak("Which river is longest?");
    r.reader->AddToQueue("A: the Nile");
    r.reader->AddToQueue("B: the Amazon");
    const auto& sent = r.t.speech->SentUtterances();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].utteranceId, "speech_1");
    // Speak asks to be spoken at once and AddToQueue asks to wait, yet both draw from the same
    // running number.
    EXPECT_FALSE(sent[0].addToQueue);
    EXPECT_EQ(sent[1].utteranceId, "speech_2");
    EXPECT_TRUE(sent[1].addToQueue);
    EXPECT_EQ(sent[2].utteranceId, "speech_3");
    EXPECT_EQ(sent[2].text, "B: the Amazon");
    for (const auto& u : sent) {
        EXPECT_EQ(u.stream, host::SpeechStream::Music);
        EXPECT_FLOAT_EQ(u.volume, 1.0f);
        EXPECT_FLOAT_EQ(u.pan, 0.0f);
    }
    host::Log::ClearRecent();
    ASSERT_TRUE(r.t.speech->Complete("speech_1"));
    EXPECT_TRUE(host::Log::Contains("Speech 'speech_1' is complete."));
    // Only speech_1 has finished, so stopping has to discard speech_2 and speech_3.
    r.reader->StopSpeak();
    EXPECT_EQ(r.t.speech->StopCount(), 1);
    EXPECT_TRUE(r.t.speech->PendingIds().empty());
}

TEST(SpeechReader, TheEngineShutsDownWithTheReaderAndLateNewsIsIgnored) {
    Reader r;
    // Leaves "Goodbye" unfinished, so its completion can arrive after the reader has gone.
    r.t.speech->SetAutoComplete(false);
    r.reader->Speak("Goodbye");
    r.t.NewScene("Game", [](host::Scene&) {});
    // The static pointer must be cleared with the scene, or later callers would reach a destroyed
    // reader.
    EXPECT_EQ(SpeechReader::_instance, nullptr);
    EXPECT_EQ(r.t.speech->ShutdownCount(), 1);
    r.t.speech->CompleteAll();  // nothing left to hear it
    r.t.RunFrames(1);
}
