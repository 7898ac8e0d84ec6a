// Speech: espeak-ng speaking real text through the audio layer, and the fake the reader's
// tests use.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MediaTestSupport.h"
#include "platform/desktop/EspeakSpeech.h"
#include "platform/desktop/SdlAudio.h"
#include "platform/testing/FakeAudio.h"
#include "platform/testing/FakeAudioSource.h"
#include "platform/testing/FakeSpeech.h"

namespace {

using media_test::LogRecorder;
using media_test::TempFolder;

// Polls like the frame loop until `done` holds (bounded, so a hang fails instead). Each
// round moves `ticks`, the clock of silent audio, on by a frame's worth.
template <typename Done>
bool PollUntil(host::Speech& speech, Done done, uint32_t* ticks = nullptr) {
    // The steady clock is not moved by changes to the system time, so the limit of 20 seconds
    // holds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the first Poll: if it already holds, nothing is polled and
    // the clock stays where it is.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        speech.Poll();
        // The clock moves 50 for about a millisecond of sleep, which is why long sentences finish
        // quickly. Without a pointer the test's clock is left alone, as for a real device or a
        // wait for the start message.
        if (ticks) *ticks += 50;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Builds an utterance that appends its id to `done` on completion, so the vector records both
// which texts finished and in what order. The callback keeps the bare pointer, so the vector must
// live until the utterance has been completed or dropped.
host::Speech::Utterance Say(std::string text, std::string id, bool queue,
                            std::vector<std::string>* done) {
    host::Speech::Utterance u;
    u.text = std::move(text);
    u.utteranceId = std::move(id);
    u.addToQueue = queue;
    u.onCompleted = [done](const std::string& finished) { done->push_back(finished); };
    return u;
}

// Real synthesis played on silent audio whose clock the test moves, so whole sentences
// "play" in no time; one test below plays on the dummy device in real time.
class Espeak : public ::testing::Test {
 protected:
    void SetUp() override {
        // The clock is a lambda that reads the fixture's `ticks` at each call, so what Until adds
        // is seen by the audio at once.
        audio = std::make_unique<desktop::SdlAudio>(
            desktop::SdlAudio::Options{true, 32, [this] { return ticks; }});
        speech = std::make_unique<desktop::EspeakSpeech>(*audio);
        speech->Initialize([this](const std::string& m) { initMessages.push_back(m); });
        // The result of the start arrives as a message while polling, so nothing may be spoken
        // before this wait ends. "0" means started; other messages skip the test, since a skip in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(PollUntil(*speech, [this] { return !initMessages.empty(); }));
        if (initMessages[0] != "0") GTEST_SKIP() << "espeak-ng data is not installed";
    }
    // The speech refers to the audio and has to go first. Doing it here also matters for the
    // vectors: members are destroyed in reverse order, so `done` and `initMessages` would
    // otherwise be gone before the speech whose callbacks write to them.
    void TearDown() override {
        speech.reset();
        audio.reset();
    }

    // Hands over `ticks`, without which silent audio would not advance. Tests use this when they
    // wait for speech to finish.
    bool Until(const std::function<bool()>& done) { return PollUntil(*speech, done, &ticks); }

    uint32_t ticks = 0;
    std::unique_ptr<desktop::SdlAudio> audio;
    std::unique_ptr<desktop::EspeakSpeech> speech;
    std::vector<std::string> initMessages;
    std::vector<std::string> done;
};

TEST_F(Espeak, StartsWithItsLocales) {
    EXPECT_TRUE(speech->IsAvailable());
    auto locales = speech->AvailableLanguages();
    auto has = [&](const std::string& name) {
        for (const auto& l : locales)
            if (l.name == name) return true;
        return false;
    };
    EXPECT_TRUE(has("en")) << locales.size();
    EXPECT_TRUE(has("ru"));
    EXPECT_TRUE(has("de"));
}

// The second text has addToQueue set and so waits behind the first instead of replacing it.
// Pending counts both, the one about to be spoken included.
TEST_F(Espeak, SpeaksUtterancesToCompletionInOrder) {
    speech->Speak(Say("Which city is the capital of Italy?", "speech_1", false, &done));
    speech->Speak(Say("Rome.", "speech_2", true, &done));
    EXPECT_EQ(speech->Pending(), 2u);
    ASSERT_TRUE(Until([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<std::string>{"speech_1", "speech_2"}));
    EXPECT_EQ(speech->Pending(), 0u);
}

TEST_F(Espeak, SynthesisedSpeechHasARealLength) {
    testing::FakeAudio recorder;
    // The fixture's engine is let go before another one is started, as one process can have a
    // single engine in use (see OneEnginePerProcess).
    speech.reset();
    speech = std::make_unique<desktop::EspeakSpeech>(recorder);
    // Without this the wait below would end at once on the "0" left over from SetUp.
    initMessages.clear();
    speech->Initialize([this](const std::string& m) { initMessages.push_back(m); });
    ASSERT_TRUE(PollUntil(*speech, [this] { return !initMessages.empty(); }));
    ASSERT_EQ(initMessages[0], "0");
    speech->Speak(
        Say("One two three four five six seven eight nine ten.", "speech_1", false, &done));
    // Waits for the Play event and not for completion: the fake does not end a clip by itself, so
    // `done` would stay empty until Finish is called.
    auto played = [&] {
        for (const auto& e : recorder.Events())
            if (e.kind == testing::AudioEvent::Kind::Play) return true;
        return false;
    };
    ASSERT_TRUE(PollUntil(*speech, played));
    EXPECT_EQ(recorder.Events().back().clip, "speech_1");
    // Ten words take well over a second and nowhere near a minute.
    auto* source = recorder.Source(1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_GT(source->Clip()->LengthSeconds(), 1.0f);
    EXPECT_LT(source->Clip()->LengthSeconds(), 20.0f);
    EXPECT_TRUE(done.empty());  // still "playing" on the fake until it is finished
    source->Finish();
    // Finish alone reports nothing; the engine notices the end of its source in Poll and runs the
    // callback there.
    speech->Poll();
    EXPECT_EQ(done, std::vector<std::string>{"speech_1"});
    // The engine belongs to the fixture but refers to the local `recorder`, so it must be
    // destroyed before this function returns.
    speech.reset();
}

// Does without the fixture because that one uses silent audio with a clock of its own. The driver
// is set with overwrite 0, so a value already in the environment is kept.
TEST(EspeakOnADevice, PlaysThroughTheDummyDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    desktop::SdlAudio audio;
    if (!audio.HasDevice()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
    desktop::EspeakSpeech speech(audio);
    std::vector<std::string> messages;
    std::vector<std::string> done;
    speech.Initialize([&](const std::string& m) { messages.push_back(m); });
    ASSERT_TRUE(PollUntil(speech, [&] { return !messages.empty(); }));
    if (messages[0] != "0") GTEST_SKIP() << "espeak-ng data is not installed";
    speech.Speak(Say("Yes.", "speech_1", false, &done));
    // Stops at the moment a channel sounds, which lets the next line show that completion is
    // reported after the sound and not when it starts.
    ASSERT_TRUE(PollUntil(speech, [&] { return audio.SoundingChannels() == 1; }));
    EXPECT_TRUE(done.empty());
    ASSERT_TRUE(PollUntil(speech, [&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector<std::string>{"speech_1"});
    EXPECT_EQ(audio.SoundingChannels(), 0);
}

// A question as the game screen's speaker reads it, synthesised by espeak-ng into a WAV file:
// a proper header, seconds of speech, and samples far from silence.
TEST_F(Espeak, AQuestionIsSpokenIntoAWavFileThatHoldsSound) {
    TempFolder folder;
    speech.reset();
    desktop::EspeakSpeech::Options options;
    options.voice = "en";
    // The test does not create this folder; the engine has to. The file in it is named after the
    // utterance id.
    options.recordFolder = folder / "spoken";
    speech = std::make_unique<desktop::EspeakSpeech>(*audio, options);
    initMessages.clear();
    speech->Initialize([this](const std::string& m) { initMessages.push_back(m); });
    ASSERT_TRUE(Until([this] { return !initMessages.empty(); }));
    ASSERT_EQ(initMessages[0], "0");
    speech->Speak(Say("What is frozen water called?\nA: Steam\nB: Sand\nC: Ice\nD: Fog", "speech_1",
                      false, &done));
    ASSERT_TRUE(Until([&] { return done.size() == 1; }));

    const std::string wav = media_test::ReadFile(folder / "spoken/speech_1.wav");
    // 44 bytes is the header of a plain PCM WAV: the RIFF part, the format block and the head of
    // the data block. Anything beyond it is sound.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // Reads a little-endian number by starting at its highest byte: 22 56 (hex) gives 0x56, then
    // 0x5622, which is 22050. The cast to uint8_t keeps a negative char from filling the upper
    // bits with ones.
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(wav[at + i]);
        return v;
    };
    EXPECT_EQ(le(20, 2), 1u) << "PCM";
    EXPECT_EQ(le(22, 2), 1u) << "mono";
    EXPECT_EQ(le(34, 2), 16u) << "bits a sample";
    const uint32_t rate = le(24, 4);
    const uint32_t bytes = le(40, 4);
    // The data size in the header must match what follows it exactly; a header written before the
    // length was known would fail here.
    ASSERT_EQ(bytes, wav.size() - 44);
    // One mono sample takes two bytes, so 88200 bytes at a rate of 22050 are 44100 samples, or 2
    // seconds.
    const double seconds = bytes / 2.0 / rate;
    EXPECT_GT(seconds, 2.0) << "a question and four answers";
    EXPECT_LT(seconds, 30.0);
    int peak = 0;
    size_t loud = 0;
    // Moves on by one sample; the test of at + 1 keeps the read inside the string if the length
    // were odd.
    for (size_t at = 44; at + 1 < wav.size(); at += 2) {
        // The cast to int16_t brings the sign back: 0xFC18 reads as 64536 and becomes -1000. Held
        // as an int, even -32768 has a valid absolute value.
        const int sample = static_cast<int16_t>(le(at, 2));
        peak = std::max(peak, std::abs(sample));
        loud += std::abs(sample) > 1000;
    }
    EXPECT_GT(peak, 8000) << "speech, not silence";
    // bytes / 2 is the number of samples, so for 88200 bytes more than 4410 have to be louder than
    // 1000. The peak alone could come from a single click.
    EXPECT_GT(loud, bytes / 2 / 10) << "a tenth of the samples at least carry sound";
}

TEST_F(Espeak, AWavThatCannotBeWrittenIsLoggedAndTheSpeechStillPlays) {
    TempFolder folder;
    // A regular file stands where the record folder needs a parent directory, so creating the
    // folder fails whatever rights the user has.
    media_test::WriteFile(folder / "blocked", "a file");
    LogRecorder log;
    speech.reset();
    desktop::EspeakSpeech::Options options;
    options.recordFolder = folder / "blocked/spoken";
    speech = std::make_unique<desktop::EspeakSpeech>(*audio, options);
    initMessages.clear();
    speech->Initialize([this](const std::string& m) { initMessages.push_back(m); });
    ASSERT_TRUE(Until([this] { return !initMessages.empty(); }));
    speech->Speak(Say("Ice.", "speech_1", false, &done));
    // Recording is an extra: its failure is logged, and the utterance is still played and reported
    // as completed.
    ASSERT_TRUE(Until([&] { return done.size() == 1; }));
    EXPECT_TRUE(log.AnyContains("[Speech] cannot write"));
}

// Covers both ways to lose an utterance: Stop empties the queue, and a Speak without addToQueue
// replaces what is pending. In neither case does the dropped text's callback run.
TEST_F(Espeak, StopAndInterruptionDropWhatIsPendingUnreported) {
    speech->Speak(
        Say("A long sentence that is cut off before it is finished.", "speech_1", false, &done));
    speech->Speak(Say("Queued behind it.", "speech_2", true, &done));
    speech->Stop();
    EXPECT_EQ(speech->Pending(), 0u);
    speech->Speak(Say("First.", "speech_3", false, &done));
    speech->Speak(Say("Replaces the first.", "speech_4", false, &done));
    ASSERT_TRUE(Until([&] { return !done.empty(); }));
    // Further rounds give a late callback for a dropped text the chance to appear before the list
    // is compared.
    for (int i = 0; i < 20; ++i) speech->Poll();
    EXPECT_EQ(done, std::vector<std::string>{"speech_4"});
}

TEST_F(Espeak, CompletionCallbackMaySpeakAgain) {
    host::Speech::Utterance first = Say("Hello.", "speech_1", false, &done);
    // Replaces the callback made by Say with one that calls Speak while the engine is still
    // reporting the first text. The engine must therefore cope with its queue growing during a
    // callback.
    first.onCompleted = [this](const std::string& id) {
        done.push_back(id);
        speech->Speak(Say("Again.", "speech_2", true, &done));
    };
    speech->Speak(std::move(first));
    ASSERT_TRUE(Until([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<std::string>{"speech_1", "speech_2"}));
}

// After Shutdown the same object can be started again. Nothing from before carries over: the
// interrupted text and the one sent while stopped are both absent from `done` at the end.
TEST_F(Espeak, ShutDownAndStartAgain) {
    speech->Speak(Say("Interrupted by the shut down.", "speech_1", false, &done));
    speech->Shutdown();
    EXPECT_FALSE(speech->IsAvailable());
    EXPECT_TRUE(speech->AvailableLanguages().empty());
    LogRecorder log;
    // Speaking while stopped is allowed; the text is logged and dropped, not kept for the next
    // start.
    speech->Speak(Say("Nobody listens.", "speech_2", false, &done));
    EXPECT_TRUE(log.AnyContains("[Speech] not started"));

    initMessages.clear();
    speech->Initialize([this](const std::string& m) { initMessages.push_back(m); });
    ASSERT_TRUE(PollUntil(*speech, [this] { return !initMessages.empty(); }));
    EXPECT_EQ(initMessages, std::vector<std::string>{"0"});
    speech->Speak(Say("Back.", "speech_3", false, &done));
    ASSERT_TRUE(Until([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector<std::string>{"speech_3"});
}

TEST_F(Espeak, OneEnginePerProcess) {
    desktop::EspeakSpeech second(*audio);
    std::vector<std::string> messages;
    LogRecorder log;
    second.Initialize([&](const std::string& m) { messages.push_back(m); });
    // A single Poll is enough here: the refusal does not wait for a start attempt to run.
    second.Poll();
    EXPECT_EQ(messages, std::vector<std::string>{"-1"});
    EXPECT_FALSE(second.IsAvailable());
    EXPECT_TRUE(log.AnyContains("already in use"));
    // The refused second engine must not disturb the one that holds the library.
    EXPECT_TRUE(speech->IsAvailable());
}

TEST(EspeakWithoutData, ReportsFailureAndStaysUnavailable) {
    TempFolder empty;
    testing::FakeAudio audio;
    LogRecorder log;
    std::vector<std::string> messages;
    std::vector<std::string> done;
    {
        // An empty folder stands in for the espeak-ng data, so the start fails even where the data
        // is installed. The inner scope destroys the engine before the last checks, which then
        // also cover callbacks made during its destruction.
        desktop::EspeakSpeech speech(audio, {"en", empty.Path(), ""});
        speech.Initialize([&](const std::string& m) { messages.push_back(m); });
        ASSERT_TRUE(PollUntil(speech, [&] { return !messages.empty(); }));
        EXPECT_EQ(messages, std::vector<std::string>{"-1"});
        EXPECT_FALSE(speech.IsAvailable());
        EXPECT_TRUE(speech.AvailableLanguages().empty());
        EXPECT_TRUE(log.AnyContains("[Speech] espeak-ng cannot start"));
        // A text sent anyway is logged and dropped, never reported as spoken.
        speech.Speak(Say("Anyone?", "speech_1", false, &done));
        // The queue must drain although nothing can be spoken, or a caller waiting for Pending to
        // reach zero would hang.
        ASSERT_TRUE(PollUntil(speech, [&] { return speech.Pending() == 0; }));
    }
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(log.AnyContains("speech_1 cannot be spoken"));
}

TEST(EspeakWav, SamplesBecomeAPlayableWav) {
    std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    host::Bytes wav = desktop::EspeakSpeech::ToWav(samples, 22050);
    // Five samples of two bytes follow the header of 44.
    ASSERT_EQ(wav.size(), 44u + 10u);
    testing::FakeAudio audio;  // reads the length from the header
    auto clip = audio.LoadClip("w", wav);
    EXPECT_NEAR(clip->LengthSeconds(), 5.0 / 22050, 1e-7);
    // The fourth sample starts 6 bytes into the data. 32767 is 0x7FFF, and with the low byte first
    // it is stored as FF 7F.
    EXPECT_EQ(wav[44 + 6], 0xFF);
    EXPECT_EQ(wav[44 + 7], 0x7F);
}

// ---- the fake --------------------------------------------------------------------------

TEST(FakeSpeechEngine, StartsOnPollAndCompletesInOrder) {
    testing::FakeSpeech speech;
    std::vector<std::string> messages;
    std::vector<std::string> done;
    speech.Initialize([&](const std::string& m) { messages.push_back(m); });
    // Like the real engine, the fake holds back its start message and its languages until the
    // first Poll, so code that expects them straight after Initialize fails in tests too.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(speech.AvailableLanguages().empty());
    speech.Poll();
    EXPECT_EQ(messages, std::vector<std::string>{"0"});
    EXPECT_EQ(speech.AvailableLanguages().size(), 3u);

    speech.Speak(Say("one", "speech_1", false, &done));
    speech.Speak(Say("two", "speech_2", true, &done));
    EXPECT_EQ(speech.PendingIds(), (std::vector<std::string>{"speech_1", "speech_2"}));
    // One Poll completes one utterance, which lets a test look at the state between two of them.
    speech.Poll();
    EXPECT_EQ(done, std::vector<std::string>{"speech_1"});
    speech.Poll();
    EXPECT_EQ(done, (std::vector<std::string>{"speech_1", "speech_2"}));
    ASSERT_EQ(speech.SentUtterances().size(), 2u);
    EXPECT_TRUE(speech.SentUtterances()[1].addToQueue);
    EXPECT_EQ(speech.SentUtterances()[1].text, "two");
}

TEST(FakeSpeechEngine, TestDecidesCompletionsAndFailures) {
    testing::FakeSpeech speech;
    // With automatic completion off, Poll leaves utterances pending until the test calls Complete.
    speech.SetAutoComplete(false);
    speech.SetInitMessage("-1");
    std::vector<std::string> messages;
    std::vector<std::string> done;
    speech.Initialize([&](const std::string& m) { messages.push_back(m); });
    speech.Poll();
    EXPECT_EQ(messages, std::vector<std::string>{"-1"});
    EXPECT_FALSE(speech.IsAvailable());
    EXPECT_TRUE(speech.AvailableLanguages().empty());

    // The fake takes texts even after a failed start, so the rest of the test can run on the same
    // object.
    speech.Speak(Say("a", "speech_1", false, &done));
    speech.Speak(Say("b", "speech_2", true, &done));
    speech.Poll();
    EXPECT_TRUE(done.empty());
    // Completion may go out of order: the result is true while the id is pending and false once it
    // is gone, so a callback cannot run twice.
    EXPECT_TRUE(speech.Complete("speech_2"));
    EXPECT_FALSE(speech.Complete("speech_2"));
    speech.Speak(Say("c", "speech_3", false, &done));  // drops speech_1
    EXPECT_EQ(speech.PendingIds(), std::vector<std::string>{"speech_3"});
    speech.Stop();
    EXPECT_TRUE(speech.PendingIds().empty());
    // speech_1 was replaced and speech_3 stopped, and neither is reported.
    EXPECT_EQ(done, std::vector<std::string>{"speech_2"});
    EXPECT_EQ(speech.StopCount(), 1);
    speech.Shutdown();
    EXPECT_EQ(speech.ShutdownCount(), 1);
}

}  // namespace
