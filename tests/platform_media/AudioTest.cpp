// Audio sources on the SDL mixer (a real dummy device, and the silent path used when no
// device opens) and on the recording fake, held to the same behaviour: Play restarts the
// clip, one-shots leave it alone, Stop ends both, clips end after their length, and the
// listener switch mutes everything.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "MediaTestSupport.h"
#include "platform/desktop/SdlAudio.h"
#include "platform/desktop/SdlAudioSource.h"
#include "platform/desktop/SdlClip.h"
#include "platform/testing/FakeAudio.h"
#include "platform/testing/FakeAudioSource.h"

namespace {

using media_test::LogRecorder;
using media_test::MakeWav;

// Holds three audio rigs to one typed set of cases, then checks the SDL mixer, the silent path and
// the fake on their own. A rig owns its audio and hides how time passes: Pass moves the virtual
// clock where there is one, and EndsWithin reports whether a play has finished. Cases that need a
// device name the dummy driver before SdlAudio is created and are skipped when it does not open.
// The driver variable is set without overwriting, so a driver already named in the environment
// wins.
void UseDummyAudioDriver() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }

// A real mixer on SDL's dummy driver: it consumes sound in real time without a speaker.
struct DeviceRig {
    // The lambda puts the driver's name in place before SdlAudio is constructed. As a default
    // member initializer it keeps that order without the rig needing a constructor.
    std::unique_ptr<desktop::SdlAudio> audio = [] {
        UseDummyAudioDriver();
        return std::make_unique<desktop::SdlAudio>();
    }();
    // Checks on a moment in the middle of a play are compiled only where time is virtual. Here
    // they would depend on how promptly this thread gets to run.
    static constexpr bool kVirtualTime = false;
    host::Audio& Get() { return *audio; }
    // Does nothing, because the mixer moves on by itself. A case that passes 2.0 s goes straight
    // on to its next check on this rig.
    void Pass(double) {}
    // Real time: wait (bounded) for the mixer to finish the clip.
    bool EndsWithin(const host::AudioSource& s, double seconds) {
        // Five seconds are added to the clip's length, so 0.05 s gives 50 + 5000 ms. The margin
        // costs time only on failure, since the loop leaves as soon as the play ends.
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 5000);
        while (s.IsPlaying() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Asked afresh after the loop, so running into the deadline with the clip still playing
        // comes back as false.
        return !s.IsPlaying();
    }
};

// No device: plays are timed on an injected millisecond counter.
struct SilentRig {
    // Declared before audio, so it is set before the clock can read it and is still there while
    // the audio is destroyed. The clock lambda holds this, so the rig must stay where it was
    // built.
    uint32_t now = 1000;
    // The first option asks for silent play, which keeps a machine that does have a device on the
    // same path. The last one is the clock, read in milliseconds.
    std::unique_ptr<desktop::SdlAudio> audio = std::make_unique<desktop::SdlAudio>(
        desktop::SdlAudio::Options{true, 32, [this] { return now; }});
    static constexpr bool kVirtualTime = true;
    host::Audio& Get() { return *audio; }
    // Seconds become whole milliseconds with any fraction dropped: 2.0 adds 2000 to the counter.
    void Pass(double seconds) { now += static_cast<uint32_t>(seconds * 1000); }
    // One jump of the clock and one question are enough: no other thread has to run for a timed
    // play to be over.
    bool EndsWithin(const host::AudioSource& s, double seconds) {
        Pass(seconds);
        return !s.IsPlaying();
    }
};

// The same shape as the silent rig, but its clock counts seconds in a double, so nothing is
// rounded to milliseconds.
struct FakeRig {
    double now = 0;
    std::unique_ptr<testing::FakeAudio> audio = [this] {
        auto a = std::make_unique<testing::FakeAudio>();
        // Without a clock the fake's plays would last until a test finishes them, and the contract
        // expects clips to end by their length.
        a->SetClock([this] { return now; });
        return a;
    }();
    static constexpr bool kVirtualTime = true;
    host::Audio& Get() { return *audio; }
    void Pass(double seconds) { now += seconds; }
    bool EndsWithin(const host::AudioSource& s, double seconds) {
        Pass(seconds);
        return !s.IsPlaying();
    }
};

// The cases reach the fixture's members through this-> because the base class depends on the rig
// type, and plain names would not be looked up there.
template <typename Rig>
class AudioContract : public ::testing::Test {
 protected:
    void SetUp() override {
        // Only the device rig is asked. The silent rig reports no device as well, and the same
        // question there would skip the very cases it exists for.
        if constexpr (std::is_same_v<Rig, DeviceRig>) {
            // The skip returns from SetUp and keeps the test body from running, so the clips left
            // null are not touched.
            if (!rig.audio->HasDevice()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
        }
        bed = rig.Get().LoadClip("Question1_5", MakeWav(0.5));
        // Short on purpose: this is the clip whose end the device rig waits for in real time.
        jingle = rig.Get().LoadClip("GameStart", MakeWav(0.05));
        click = rig.Get().LoadClip("pods", MakeWav(0.3));
        // A fatal failure in SetUp also keeps the body from running, so the cases may use the
        // clips without checking them.
        ASSERT_TRUE(bed && jingle && click);
    }
    Rig rig;
    // Members are destroyed in reverse order, so these clips normally go before the rig's audio.
    // The case on lifetimes below turns that round deliberately.
    host::ClipPtr bed, jingle, click;
};

using Rigs = ::testing::Types<DeviceRig, SilentRig, FakeRig>;
// Builds the cases below once for each listed rig, so a new backend joins the contract by being
// added to the list.
TYPED_TEST_SUITE(AudioContract, Rigs);

TYPED_TEST(AudioContract, ClipsKnowTheirNameAndLength) {
    EXPECT_EQ(this->bed->Name(), "Question1_5");
    EXPECT_NEAR(this->bed->LengthSeconds(), 0.5, 0.005);
    EXPECT_NEAR(this->jingle->LengthSeconds(), 0.05, 0.005);
    // Two channels show that length counts frames and not single samples, which would make this
    // clip 0.4 s long.
    auto stereo = this->rig.Get().LoadClip("win", MakeWav(0.2, 44100, 2));
    ASSERT_NE(stereo, nullptr);
    EXPECT_NEAR(stereo->LengthSeconds(), 0.2, 0.005);
}

TYPED_TEST(AudioContract, BrokenClipDataIsRefused) {
    LogRecorder log;
    // Refusal is a null pointer and a log line, so a caller has to check what LoadClip returns
    // before using it.
    EXPECT_EQ(this->rig.Get().LoadClip("empty", host::Bytes{}), nullptr);
    EXPECT_TRUE(log.AnyContains("[Audio]"));
    EXPECT_TRUE(log.AnyContains("empty"));
}

TYPED_TEST(AudioContract, LoopingClipPlaysUntilStopped) {
    auto source = this->rig.Get().CreateSource();
    EXPECT_FALSE(source->IsPlaying());
    source->SetClip(this->bed);
    source->SetLoop(true);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    this->rig.Pass(2.0);  // four lengths of the clip
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Clip(), this->bed);  // Stop keeps the clip for the next Play
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
}

TYPED_TEST(AudioContract, ClipWithoutLoopEndsAfterItsLength) {
    auto source = this->rig.Get().CreateSource();
    source->SetClip(this->jingle);
    source->SetLoop(false);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // The middle of the play, 30 of 50 ms, can be hit exactly only on a virtual clock.
    if constexpr (TypeParam::kVirtualTime) {
        this->rig.Pass(0.03);
        EXPECT_TRUE(source->IsPlaying());
    }
    // The virtual rigs have already passed 0.03 s, so this takes them to 0.08 s, well beyond the
    // 0.05 s clip and not onto its very end.
    EXPECT_TRUE(this->rig.EndsWithin(*source, 0.05));
}

TYPED_TEST(AudioContract, OneShotLeavesTheSourceClipPlaying) {
    auto source = this->rig.Get().CreateSource();
    source->SetClip(this->bed);
    // Looped, so that the bed cannot run out by itself while the one-shots are being checked.
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(this->click);
    source->PlayOneShot(this->click);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->Clip(), this->bed);

    // A one-shot alone does not make the source "playing".
    auto other = this->rig.Get().CreateSource();
    other->PlayOneShot(this->click);
    EXPECT_FALSE(other->IsPlaying());
    // The one-shot does not become the source's clip either, so a later Play would have nothing to
    // start.
    EXPECT_EQ(other->Clip(), nullptr);
}

TYPED_TEST(AudioContract, NewClipEndsTheOldOneAndPlayWithoutClipDoesNothing) {
    auto source = this->rig.Get().CreateSource();
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    source->SetClip(this->bed);
    source->SetLoop(true);
    source->Play();
    source->SetClip(this->bed);  // the same clip changes nothing
    EXPECT_TRUE(source->IsPlaying());
    // A different clip ends the play but does not start the new one; that takes another Play. Code
    // that swaps clips has to call both.
    source->SetClip(this->click);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->Clip(), this->click);
}

TYPED_TEST(AudioContract, ListenerSwitchAndVolumes) {
    host::Audio& audio = this->rig.Get();
    EXPECT_TRUE(audio.ListenerEnabled());
    auto source = audio.CreateSource();
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    source->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
    source->SetClip(this->bed);
    source->SetLoop(true);
    source->Play();
    audio.SetListenerEnabled(false);
    EXPECT_FALSE(audio.ListenerEnabled());
    // Muted, not stopped: the bed goes on under the silence.
    EXPECT_TRUE(source->IsPlaying());
    audio.SetListenerEnabled(true);
    EXPECT_TRUE(audio.ListenerEnabled());
    EXPECT_TRUE(source->IsPlaying());
    // The source still reports its own volume, so the listener switch must not mute by overwriting
    // it.
    EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
}

TYPED_TEST(AudioContract, SourcesAndClipsMayOutliveOneAnother) {
    auto source = this->rig.Get().CreateSource();
    {
        // The inner scope drops the test's own pointer to the clip while it is playing.
        auto shortLived = this->rig.Get().LoadClip("short", MakeWav(0.4));
        source->SetClip(shortLived);
        source->Play();
    }
    EXPECT_TRUE(source->IsPlaying());  // the source holds its clip
    // Null is a valid clip: it ends the play like any other change and makes the source let go of
    // the old clip.
    source->SetClip(nullptr);
    EXPECT_FALSE(source->IsPlaying());
    source.reset();
    // The audio itself goes before a clip and a source made from it.
    auto late = this->rig.Get().CreateSource();
    late->SetClip(this->bed);
    late->Play();
    // From here on no results are checked. What counts is that Play, PlayOneShot, Stop and the
    // destructors return normally although the audio that made the source and clips is gone.
    this->rig.audio.reset();
    late->Play();
    late->PlayOneShot(this->click);
    late->Stop();
    late.reset();
    this->bed.reset();
}

// ---- the mixer itself --------------------------------------------------------------------

class SdlMixer : public ::testing::Test {
 protected:
    void SetUp() override {
        UseDummyAudioDriver();
        audio = std::make_unique<desktop::SdlAudio>();
        if (!audio->HasDevice()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
        // One-second clips are long enough to be still sounding when a case counts channels
        // straight after starting them.
        bed = audio->LoadClip("bed", MakeWav(1.0));
        click = audio->LoadClip("click", MakeWav(1.0));
        ASSERT_TRUE(bed && click);
    }
    std::unique_ptr<desktop::SdlAudio> audio;
    host::ClipPtr bed, click;
};

TEST_F(SdlMixer, OneShotsUseFreeChannelsAndStopWithTheirSource) {
    auto a = audio->CreateSource();
    auto b = audio->CreateSource();
    a->SetClip(bed);
    a->SetLoop(true);
    a->Play();
    a->PlayOneShot(click);
    b->PlayOneShot(click);
    // The clip and one-shot of a, plus the one-shot of b, make three. Source b has no clip playing
    // and adds nothing for it.
    EXPECT_EQ(audio->SoundingChannels(), 3);
    a->Play();  // restarts on its own channel, the one-shots go on
    EXPECT_EQ(audio->SoundingChannels(), 3);
    a->Stop();  // its clip and its one-shot; b's one-shot goes on
    EXPECT_EQ(audio->SoundingChannels(), 1);
    b->Stop();
    EXPECT_EQ(audio->SoundingChannels(), 0);
}

TEST_F(SdlMixer, ListenerOffMutesEveryChannelAndOnRestoresVolumes) {
    auto a = audio->CreateSource();
    // The channel number belongs to the SDL source and not to the host interface, hence the cast.
    auto* sdl = dynamic_cast<desktop::SdlAudioSource*>(a.get());
    ASSERT_NE(sdl, nullptr);
    a->SetVolume(0.5f);
    a->SetClip(bed);
    a->SetLoop(true);
    a->Play();
    // Half of the mixer's full volume of 128.
    EXPECT_EQ(audio->ChannelVolume(sdl->Channel()), 64);
    audio->SetListenerEnabled(false);
    EXPECT_EQ(audio->ChannelVolume(sdl->Channel()), 0);
    // Sounds started while the listener is off stay silent too, even after a volume change.
    auto b = audio->CreateSource();
    auto* sdlB = dynamic_cast<desktop::SdlAudioSource*>(b.get());
    b->SetClip(click);
    b->Play();
    // The new volume has to be remembered without reaching the channel: it reads 0 until the
    // listener returns, and then 0.25 × 128 = 32.
    b->SetVolume(0.25f);
    EXPECT_EQ(audio->ChannelVolume(sdlB->Channel()), 0);
    audio->SetListenerEnabled(true);
    EXPECT_EQ(audio->ChannelVolume(sdl->Channel()), 64);
    EXPECT_EQ(audio->ChannelVolume(sdlB->Channel()), 32);
    // Both plays came through the mute, including the one started during it.
    EXPECT_EQ(audio->SoundingChannels(), 2);
}

TEST_F(SdlMixer, MoreSourcesThanChannelsStillPlay) {
    std::vector<std::unique_ptr<host::AudioSource>> sources;
    for (int i = 0; i < 40; ++i) {
        sources.push_back(audio->CreateSource());
        sources.back()->SetClip(bed);
        sources.back()->Play();
        sources.back()->PlayOneShot(click);
    }
    for (auto& s : sources) EXPECT_TRUE(s->IsPlaying());
    // Forty sources with one channel for the clip and one for the one-shot make 40 × 2 = 80. No
    // play may be dropped or cut off to make room, so the number of channels has to grow with
    // demand.
    EXPECT_EQ(audio->SoundingChannels(), 80);
    // A freed source's channel is reused by the next one.
    int channel = dynamic_cast<desktop::SdlAudioSource&>(*sources[3]).Channel();
    // The channel number was read beforehand, since the source cannot be asked once it is freed.
    sources[3].reset();
    auto next = audio->CreateSource();
    EXPECT_EQ(dynamic_cast<desktop::SdlAudioSource&>(*next).Channel(), channel);
    // The old source was freed while its clip sounded. That play must not carry over to the new
    // owner of the channel.
    EXPECT_FALSE(next->IsPlaying());
}

TEST_F(SdlMixer, VolumesAreClampedToTheMixerRange) {
    struct Case {
        float volume;
        float kept;
        int mixer;
    };
    auto s = audio->CreateSource();
    int channel = dynamic_cast<desktop::SdlAudioSource&>(*s).Channel();
    s->SetClip(bed);
    s->Play();
    // Volumes are clamped to 0..1 when they are set, so Volume() reports the clamped value and not
    // the one passed in: 2.0 is kept as 1.0 and reaches the mixer as 128. Within the range the
    // mixer value is the volume times 128, as in 0.75 × 128 = 96.
    for (Case c : {Case{0.0f, 0.0f, 0}, Case{1.0f, 1.0f, 128}, Case{2.0f, 1.0f, 128},
                   Case{-1.0f, 0.0f, 0}, Case{0.75f, 0.75f, 96}}) {
        s->SetVolume(c.volume);
        EXPECT_FLOAT_EQ(s->Volume(), c.kept) << c.volume;
        EXPECT_EQ(audio->ChannelVolume(channel), c.mixer) << c.volume;
    }
}

TEST_F(SdlMixer, OneMixerPerProcess) {
    LogRecorder log;
    // Created while the fixture's mixer is open, so it has to fall back to silence instead of
    // sharing or taking over the device.
    desktop::SdlAudio second;
    EXPECT_FALSE(second.HasDevice());
    // The line is at info because running silent is an accepted outcome. The reason in brackets
    // tells this case from silent play that was asked for.
    EXPECT_EQ(log.CountExact(host::LogLevel::Info,
                             "[Audio] no audio device (another mixer is already open in this "
                             "process): running silent"),
              1);
    // The first keeps its device.
    auto s = audio->CreateSource();
    s->SetClip(bed);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(SdlMixer, UndecodableBytesAreRefused) {
    LogRecorder log;
    // Unlike the empty data in the contract, there are bytes here to look at, so the refusal has
    // to come from their content.
    EXPECT_EQ(audio->LoadClip("noise", media_test::ToBytes("this is not a sound file at all")),
              nullptr);
    EXPECT_TRUE(log.AnyContains("[Audio] clip noise cannot be decoded"));
}

// ---- silent running ----------------------------------------------------------------------

TEST(SilentAudio, SaysSoOnceAndWorksWithoutADevice) {
    // Set up before the audio is created, so a line logged during construction is counted too.
    LogRecorder log;
    uint32_t now = 0;
    // The counter is captured by reference, so adding to it is all it takes to move time.
    desktop::SdlAudio audio(desktop::SdlAudio::Options{true, 32, [&] { return now; }});
    EXPECT_FALSE(audio.HasDevice());
    auto clip = audio.LoadClip("RightAnswer", MakeWav(1.5));
    ASSERT_NE(clip, nullptr);
    auto source = audio.CreateSource();
    source->SetClip(clip);
    source->Play();
    source->PlayOneShot(clip);
    // Switching the listener off and on without a device must leave the timed play as it was; the
    // checks that follow rely on its original start.
    audio.SetListenerEnabled(false);
    audio.SetListenerEnabled(true);
    // The clip lasts 1500 ms: at 1499 it is still playing, and two more take it to 1501 and past
    // the end.
    now += 1499;
    EXPECT_TRUE(source->IsPlaying());
    now += 2;
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio.SoundingChannels(), 0);
    EXPECT_EQ(log.CountExact(host::LogLevel::Info,
                             "[Audio] no audio device (silent play was asked for): running silent"),
              1);
}

// An Ogg stream of two pages: the Vorbis identification header, then a last page whose
// granule position counts the samples.
host::Bytes MakeOggPages(uint32_t rate, uint64_t samples) {
    host::Bytes out;
    // Writes one page: the signature, a version byte, the flags, the granule position, the zeroed
    // fields, a table of one segment, and then the packet.
    auto page = [&](uint64_t granule, const host::Bytes& packet, uint8_t flags) {
        const char* sig = "OggS";
        out.insert(out.end(), sig, sig + 4);
        out.push_back(0);
        out.push_back(flags);
        // Ogg stores the granule position with its low byte first: 132300 samples, 0x204CC, go out
        // as CC 04 02 and five zeros.
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(granule >> (8 * i)));
        // With the checksum left at zero, these pages suit only a reader that does not verify it.
        out.insert(out.end(), 12, 0);  // serial, sequence, checksum
        out.push_back(1);
        // The single entry in the segment table is the packet's size. It has to stay below 255, as
        // 255 would mean that the packet goes on in another segment; the packets here have 30 and
        // 20 bytes.
        out.push_back(static_cast<uint8_t>(packet.size()));
        out.insert(out.end(), packet.begin(), packet.end());
    };
    // Packet type 1 and the word vorbis, four bytes of version, then two channels. That is 12
    // bytes, so the sample rate appended next starts at offset 12, where the format has it.
    host::Bytes id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2};
    for (int i = 0; i < 4; ++i) id.push_back(static_cast<uint8_t>(rate >> (8 * i)));
    // The identification header is 30 bytes long. The fields after the rate stay zero, since the
    // length needs only the rate and the last granule position.
    id.resize(30, 0);
    // Flag 2 marks the first page of a stream and flag 4, below, the last.
    page(0, id, 2);
    page(samples, host::Bytes(20, 0x55), 4);
    return out;
}

// With no driver named, the machine's own: only drivers with something behind them are
// tried, so alsa-lib never gets to write its failures to standard error, and the outcome is
// one line at info, whether a device opened or not.
TEST(SilentAudio, ChoosingTheDriverIsQuietAndSaidOnce) {
    // Copied into a string because the pointer from getenv need not survive the unsetenv that
    // follows.
    std::string named;
    if (const char* env = std::getenv("SDL_AUDIODRIVER")) named = env;
    unsetenv("SDL_AUDIODRIVER");
    char path[] = "/tmp/velquor_audio_stderr_XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    // Text buffered earlier must go to the real standard error and not into the file being
    // examined.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    // The descriptor itself is redirected, since a C library writes there directly and would pass
    // by a replaced std::cerr buffer.
    dup2(file, STDERR_FILENO);
    LogRecorder log;
    { desktop::SdlAudio audio; }
    // Flushed before the switch back, or buffered text would land on the terminal and be missed by
    // the check.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    if (!named.empty()) setenv("SDL_AUDIODRIVER", named.c_str(), 1);
    // Opened anew by path, so reading starts at the beginning; the file is removed only after it
    // has been read.
    std::ifstream in(path);
    std::stringstream err;
    err << in.rdbuf();
    std::remove(path);
    EXPECT_EQ(err.str().find("ALSA lib"), std::string::npos) << err.str();
    int outcomes = 0;
    // Searching backwards from position 0 can match only at the start of a line. Either beginning
    // counts, because which one appears depends on the machine.
    for (const std::string& line : log.Lines())
        outcomes += line.rfind("[Audio] sound through ", 0) == 0 ||
                    line.rfind("[Audio] no audio device (", 0) == 0;
    EXPECT_EQ(outcomes, 1);
    // Taken with the count above, the only [Audio] line has to be the outcome itself.
    EXPECT_EQ(log.Count("[Audio]"), 1) << "one line about the sound, whatever the outcome";
}

TEST(SilentAudio, LengthsComeFromTheHeaders) {
    struct Case {
        const char* name;
        host::Bytes bytes;
        // No value means that the header gives no length, and that loading has to refuse the bytes
        // as well.
        std::optional<float> seconds;
    };
    host::Bytes openEnded = MakeWav(0.5);
    // These four bytes hold the data chunk's size in a 44-byte WAV header. With 0xFFFFFFFF there,
    // the length has to come from the bytes actually present, which are still half a second.
    for (int i = 40; i < 44; ++i) openEnded[static_cast<size_t>(i)] = 0xFF;  // size unknown
    // An Ogg length is the last granule position divided by the rate: 132300 / 44100 = 3.0 and
    // 11025 / 22050 = 0.5. The last two entries begin with a known signature and nothing usable
    // after it, so a signature alone must not pass.
    std::vector<Case> cases = {
        {"pcm wav", MakeWav(0.25), 0.25f},
        {"stereo wav", MakeWav(0.5, 48000, 2), 0.5f},
        {"wav with an open data size", openEnded, 0.5f},
        {"ogg vorbis", MakeOggPages(44100, 44100 * 3), 3.0f},
        {"ogg vorbis at 22 kHz", MakeOggPages(22050, 11025), 0.5f},
        {"text", media_test::ToBytes("RIFF but no more"), std::nullopt},
        {"ogg that is not vorbis", media_test::ToBytes("OggS................................"),
         std::nullopt},
    };
    desktop::SdlAudio audio(desktop::SdlAudio::Options{true, 32, [] { return 0u; }});
    for (const Case& c : cases) {
        auto length = desktop::SdlClip::HeaderLength(c.bytes);
        // Fatal, so that the comparison below reads both values only when both are there.
        ASSERT_EQ(length.has_value(), c.seconds.has_value()) << c.name;
        if (length) {
            EXPECT_NEAR(*length, *c.seconds, 0.001) << c.name;
        }
        // A new recorder in each pass, so a refusal is not credited with a line from an earlier
        // case.
        LogRecorder log;
        auto clip = audio.LoadClip(c.name, c.bytes);
        EXPECT_EQ(clip != nullptr, c.seconds.has_value()) << c.name;
        if (!clip) {
            EXPECT_TRUE(log.AnyContains(c.name)) << c.name;
        }
    }
}

// ---- the fake's records ------------------------------------------------------------------

TEST(FakeAudio, RecordsWhatTheGameAskedFor) {
    testing::FakeAudio audio;
    // The fake numbers its sources from 1 in order of creation: game is 1 and hint is 2 in the
    // events and lookups below.
    auto game = audio.CreateSource();
    auto hint = audio.CreateSource();
    auto bed = testing::FakeAudio::MakeClip("Question6_10", 30);
    auto zal = testing::FakeAudio::MakeClip("ZalHelp");
    game->SetClip(bed);
    game->SetLoop(true);
    game->SetVolume(0.8f);
    game->Play();
    hint->PlayOneShot(zal);
    audio.SetListenerEnabled(false);
    hint->Stop();

    using Kind = testing::AudioEvent::Kind;
    const auto& events = audio.Events();
    // Seven calls leave four events. The three setters add none of their own; their values show up
    // in the Play event.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Kind::Play);
    EXPECT_EQ(events[0].source, 1);
    EXPECT_EQ(events[0].clip, "Question6_10");
    EXPECT_TRUE(events[0].loop);
    EXPECT_FLOAT_EQ(events[0].volume, 0.8f);
    EXPECT_EQ(events[1].kind, Kind::OneShot);
    EXPECT_EQ(events[1].source, 2);
    EXPECT_EQ(events[1].clip, "ZalHelp");
    EXPECT_EQ(events[2].kind, Kind::Listener);
    EXPECT_FALSE(events[2].enabled);
    EXPECT_EQ(events[3].kind, Kind::Stop);
    EXPECT_FALSE(events[3].enabled);  // stopped while the listener was off
    // The one-shot and the stop. The listener switch in between belongs to no source and is not
    // counted.
    EXPECT_EQ(audio.EventsOf(2).size(), 2u);

    auto* fakeHint = audio.Source(2);
    ASSERT_NE(fakeHint, nullptr);
    EXPECT_EQ(fakeHint->OneShotCount(), 1);
    EXPECT_EQ(fakeHint->StopCount(), 1);
    EXPECT_EQ(fakeHint->LastOneShot(), zal);
    // Without a clock a play lasts until the test finishes it.
    EXPECT_TRUE(game->IsPlaying());
    audio.Source(1)->Finish();
    EXPECT_FALSE(game->IsPlaying());
    // Looking up a destroyed source gives null and not a stale pointer, while the count of sources
    // created stays at two.
    hint.reset();
    EXPECT_EQ(audio.Source(2), nullptr);
    EXPECT_EQ(audio.SourcesCreated(), 2);

    // Refusal goes by name here: the bytes passed for this clip are a good WAV.
    audio.SetUndecodable("pods");
    LogRecorder log;
    EXPECT_EQ(audio.LoadClip("pods", MakeWav(0.1)), nullptr);
    EXPECT_NEAR(audio.LoadClip("claps", MakeWav(0.1))->LengthSeconds(), 0.1, 0.001);
    // Bytes without a readable header still load in the fake and get a length of one second, so
    // tests need no real sound files.
    EXPECT_FLOAT_EQ(audio.LoadClip("win", media_test::ToBytes("ogg?"))->LengthSeconds(), 1.0f);
    // Only successful loads are listed: the refused clip is missing, and so are the two from
    // MakeClip, which did not go through LoadClip.
    EXPECT_EQ(audio.LoadedClips(), (std::vector<std::string>{"claps", "win"}));
}

}  // namespace
