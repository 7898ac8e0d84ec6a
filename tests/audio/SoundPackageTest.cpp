/*
 * Checks how a scene's sound clips get from a package into the fields that play them. Loader
 * builds a scene with the bundle loader, the sound control and a fireworks sound, and loading is
 * complete by the time its constructor returns, so each test prepares its package, decoder and log
 * first. Three tests use fake resources and fake audio, covering a full package, one with two bad
 * clips and no package at all. The last swaps in the desktop resources and mixer and compares the
 * built package with the synthesiser's own output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "audio/ParticlesSound.h"
#include "audio/SoundControl.h"
#include "host/log.h"
#include "host/scene.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/desktop/SdlAudio.h"
#include "platform/testing/FakeAudio.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"
#include "questions/LoadAssetBundles.h"
#include "tools/SoundSynth.h"

namespace {

// The bundles folder "/androidBundles" plus the package name; the silent-game test expects this
// same path in the log.
constexpr const char* kPackage = "/androidBundles/sounds";

// A tiny clip per entry, each a different length: entry i lasts (i + 1) / 10 seconds.
testing::MemoryResources::Entries SmallPackage() {
    testing::MemoryResources::Entries entries;
    int i = 0;
    for (const auto& f : SoundControl::ClipFields()) {
        // The constant level does not matter here, only the sample count does: entry 0 gets a
        // tenth of a second of samples, entry 19 gets two seconds. The distinct lengths expose a
        // clip stored in the wrong field.
        std::vector<float> samples(static_cast<size_t>((i + 1) * SoundSynth::kSampleRate / 10),
                                   0.25f);
        entries[std::string(f.entry)] = SoundSynth::EncodeWav(samples);
        ++i;
    }
    return entries;
}

// Borrows plain pointers to the scene's components and does not own them, so they must not be used
// once another scene has replaced this one.
struct Loader {
    explicit Loader(testing::TestHost& t) {
        // The components are linked inside the builder, so the loader already knows its targets
        // when the test gets control back from NewScene.
        t.NewScene("Game", [this](host::Scene& s) {
            bundles = &s.Add<LoadAssetBundles>("LoadAssetBundles");
            sound = &s.Add<SoundControl>("SoundControl");
            fireworks = &s.Add<ParticlesSound>("fireworksParticles1Sound");
            bundles->soundScript = sound;
            bundles->fireworksSounds.push_back(fireworks);
        });
    }
    LoadAssetBundles* bundles = nullptr;
    SoundControl* sound = nullptr;
    ParticlesSound* fireworks = nullptr;
};

}  // namespace

TEST(SoundPackage, TheClipsFillTheirFieldsAndThePackageClosesWithTheScene) {
    testing::TestHost t;
    t.resources->AddPackage(kPackage, SmallPackage());
    Loader l(t);
    ASSERT_NE(l.bundles->soundsBundle, nullptr);
    EXPECT_EQ(t.resources->OpenPackageCount(), 1);
    int i = 0;
    for (const auto& f : SoundControl::ClipFields()) {
        const host::ClipPtr& clip = l.sound->*f.field;
        ASSERT_NE(clip, nullptr) << f.entry;
        EXPECT_EQ(clip->Name(), f.entry);
        // Neighbouring entries differ by 0.1 s, so a tolerance of a millisecond still tells any
        // two clips apart.
        EXPECT_NEAR(clip->LengthSeconds(), (i + 1) / 10.0, 1e-3) << f.entry;
        ++i;
    }
    // Spot checks of the mapping, where entry and field names differ.
    EXPECT_EQ(l.sound->clickClip->Name(), "pods");
    EXPECT_EQ(l.sound->hintSound->Name(), "TouchSound");
    EXPECT_EQ(l.sound->question11_15->Name(), "Question11");
    EXPECT_EQ(l.sound->chooseAnswerSound->Name(), "AnswerAccepted");
    EXPECT_EQ(l.sound->chooseAnswerInitial->Name(), "chooseAnswer");
    EXPECT_EQ(l.sound->outTimeSound->Name(), "time_up");
    EXPECT_EQ(l.sound->hintZalSound->Name(), "ZalHelp");

    // Replacing the scene is what closes the package, so the count drops from 1 to 0 without an
    // explicit close.
    t.NewScene("Other", [](host::Scene&) {});
    EXPECT_EQ(t.resources->OpenPackageCount(), 0);
}

TEST(SoundPackage, AMissingOrBrokenClipIsLoggedAndOnlyThatSoundIsLost) {
    testing::TestHost t;
    auto entries = SmallPackage();
    // Two different failures are set up: "claps" is absent from the package, while "win" is
    // present but fails to decode.
    entries.erase("claps");
    t.resources->AddPackage(kPackage, entries);
    t.audio->SetUndecodable("win");
    // Cleared before loading so the messages found below can only come from this load.
    host::Log::ClearRecent();
    Loader l(t);
    EXPECT_TRUE(host::Log::Contains("has no clip claps"));
    EXPECT_TRUE(host::Log::Contains("Sound clip win"));
    EXPECT_EQ(l.sound->clapSound, nullptr);
    EXPECT_EQ(l.sound->winSound, nullptr);
    int loaded = 0;
    for (const auto& f : SoundControl::ClipFields()) loaded += (l.sound->*f.field) != nullptr;
    // Twenty fields less the two lost clips.
    EXPECT_EQ(loaded, 18);

    // Drops what the scene's start recorded, so an empty list below means the two calls with null
    // clips reached no source at all.
    t.audio->ClearEvents();
    l.sound->PlayClap();
    l.sound->PlayWin();
    EXPECT_TRUE(t.audio->Events().empty());
    l.sound->PlayRight();
    EXPECT_EQ(t.audio->Events().back().clip, "RightAnswer");
}

TEST(SoundPackage, WithoutThePackageTheGameRunsSilent) {
    testing::TestHost t;
    host::Log::ClearRecent();
    Loader l(t);
    EXPECT_EQ(l.bundles->soundsBundle, nullptr);
    EXPECT_TRUE(host::Log::Contains("Sound package /androidBundles/sounds could not be opened"));
    for (const auto& f : SoundControl::ClipFields()) EXPECT_EQ(l.sound->*f.field, nullptr);
    l.sound->PlayQuestionTick(1, false, false);
    l.sound->PlayRight();
    // Gives any sound that is started with a delay time to show up before the events are read.
    t.Advance(1.0);
    // Only one-shots are ruled out; other kinds of event may still be recorded.
    for (const auto& e : t.audio->Events())
        EXPECT_NE(e.kind, testing::AudioEvent::Kind::OneShot) << e.clip;
}

// The package this build made, opened and decoded as the game does: the zip reader of the
// desktop platform and SDL_mixer on the dummy audio driver.
TEST(SoundPackage, TheBuiltPackageDecodesThroughTheMixer) {
    // Must come before SdlAudio is built, because SDL picks its driver from the environment when
    // audio is initialised. The final 1 overrides a value already set.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    desktop::DesktopResources resources({VELQUOR_GEN_DATA_DIR}, VELQUOR_GEN_DATA_DIR);
    ASSERT_EQ(resources.BundlesFolder(), "/androidBundles");
    desktop::SdlAudio audio;
    // Declared after resources and audio, so it is destroyed before them and the host does not
    // outlive the objects it points to.
    testing::TestHost t;
    // Both pointers are replaced before Loader runs; otherwise the scene would load through the
    // fakes.
    t.Get().resources = &resources;
    t.Get().audio = &audio;
    host::Log::ClearRecent();
    Loader l(t);
    ASSERT_NE(l.bundles->soundsBundle, nullptr) << "build the velquor_sounds target";
    // Sets ignore order, so the comparison fails only on a name that is missing or extra on either
    // side.
    std::set<std::string> names;
    for (const auto& n : l.bundles->soundsBundle->EntryNames()) names.insert(n);
    std::set<std::string> made(SoundSynth::ClipNames().begin(), SoundSynth::ClipNames().end());
    made.insert(SoundSynth::EffectClipNames().begin(), SoundSynth::EffectClipNames().end());
    EXPECT_EQ(names, made);
    // The fireworks burst as sparks appear and crackle as they burn out.
    ASSERT_NE(l.fireworks->OnBirthSound, nullptr);
    ASSERT_NE(l.fireworks->OnDeathSound, nullptr);
    EXPECT_EQ(l.fireworks->OnBirthSound->Name(), "FireworkBurst");
    EXPECT_EQ(l.fireworks->OnDeathSound->Name(), "FireworkCrackle");
    for (const auto& f : SoundControl::ClipFields()) {
        const host::ClipPtr& clip = l.sound->*f.field;
        ASSERT_NE(clip, nullptr) << f.entry;
        EXPECT_GT(clip->LengthSeconds(), 0.02f) << f.entry;
    }
    EXPECT_GE(l.sound->gameStart->LengthSeconds(), 3.0f);
    EXPECT_LE(l.sound->gameStart->LengthSeconds(), 4.0f);
    // The package holds exactly what the synthesiser makes with its default seed.
    const SoundSynth synth;
    for (const char* name : {"GameStart", "pods", "Question15"})
        EXPECT_EQ(l.bundles->soundsBundle->ReadBytes(name), synth.MakeWav(name)) << name;

    // And it plays: the jingle, then the first bed.
    l.sound->PlayQuestionTick(1, false, false);
    EXPECT_TRUE(l.sound->gameSource->IsPlaying());
    EXPECT_EQ(l.sound->gameSource->Clip(), l.sound->gameStart);
    // Called by hand while the jingle plays, to show that the clip and its source do not depend on
    // the open package.
    l.bundles->OnDestroy();  // what was taken out of the package stays valid
    EXPECT_EQ(l.bundles->soundsBundle, nullptr);
    EXPECT_TRUE(l.sound->gameSource->IsPlaying());
    t.NewScene("Other", [](host::Scene&) {});  // the sources end before the mixer does
}
