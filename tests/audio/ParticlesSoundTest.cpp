/*
 * Tests that a component watching a particle effect's count plays one sound when the count rises
 * and another when it falls. The fixture steps the effect and then calls the component's Update by
 * hand, so a test decides exactly when a change is seen. Shots are counted on a fake source and
 * add up over the whole test.
 */
#include <gtest/gtest.h>

#include "audio/ParticlesSound.h"
#include "host/scene.h"
#include "host/screen.h"
#include "platform/testing/FakeAudio.h"
#include "platform/testing/FakeAudioSource.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/TestHost.h"

namespace {

struct Fireworks {
    explicit Fireworks(bool birth = true, bool death = true) {
        // Particle sounds are the effect's own: the sound switch does not reach them.
        t.prefs->SetString("sound", "off");
        // At 400 a second, a step of 0.05 gives about 20 births. The lifetime of 10 outlasts the
        // short steps, so particles leave only when a test clears them.
        fx.rate = 400;
        fx.duration = 0;
        fx.lifetime = 10;
        t.NewScene("Game", [this](host::Scene& s) { sound = &s.Add<ParticlesSound>("Fireworks"); });
        sound->emitter = &fx;
        // A sound not asked for is not set here, which is how the tests get a component with one
        // or none.
        if (birth) sound->OnBirthSound = testing::FakeAudio::MakeClip("launch");
        if (death) sound->OnDeathSound = testing::FakeAudio::MakeClip("crackle");
    }
    // One frame of the effect, then the component's look at it.
    void Frame(float dt = 1.0f / 60) {
        fx.Simulate(dt);
        sound->Update();
    }
    host::ClipPtr LastShot() const {
        return static_cast<testing::FakeAudioSource*>(sound->source.get())->LastOneShot();
    }
    int Shots() const {
        return static_cast<testing::FakeAudioSource*>(sound->source.get())->OneShotCount();
    }

    testing::TestHost t;
    host::ParticleEffect fx{"fireworks"};
    ParticlesSound* sound = nullptr;
};

}  // namespace

TEST(ParticlesSound, OneSoundAFrameWhenParticlesComeOrGo) {
    Fireworks f;
    ASSERT_NE(f.sound->source, nullptr);
    f.fx.Play();
    f.Frame(0.05f);  // about twenty are born at once
    ASSERT_GT(f.fx.Particles().size(), 1u);
    EXPECT_EQ(f.Shots(), 1);
    EXPECT_EQ(f.LastShot()->Name(), "launch");
    EXPECT_EQ(f.sound->_numberOfParticles, static_cast<int>(f.fx.Particles().size()));

    // Stopping ends the births but leaves the living particles, so the count holds and no sound is
    // due.
    f.fx.Stop();
    f.sound->Update();  // nothing changed
    EXPECT_EQ(f.Shots(), 1);

    // Clearing drops the count to zero in one go, which makes one death sound for all of them.
    f.fx.Clear();
    f.sound->Update();
    EXPECT_EQ(f.Shots(), 2);
    EXPECT_EQ(f.LastShot()->Name(), "crackle");
    EXPECT_EQ(f.sound->_numberOfParticles, 0);
    EXPECT_TRUE(f.t.audio->ListenerEnabled());
}

TEST(ParticlesSound, AnEmptySoundStillFollowsTheCount) {
    Fireworks births(true, false);
    births.fx.Play();
    births.Frame(0.05f);
    births.fx.Clear();
    births.sound->Update();  // no death sound: silent, but the count is taken
    EXPECT_EQ(births.sound->_numberOfParticles, 0);
    EXPECT_EQ(births.Shots(), 1);
    // Had the count stayed near twenty after the silent clear, these twenty births would not have
    // shown as a rise.
    births.fx.Play();
    births.Frame(0.05f);  // born again, measured from zero
    EXPECT_EQ(births.Shots(), 2);

    Fireworks deaths(false, true);
    deaths.fx.Play();
    deaths.Frame(0.05f);
    EXPECT_EQ(deaths.Shots(), 0);
    EXPECT_GT(deaths.sound->_numberOfParticles, 0);

    // One sound set is enough for the count to be kept, as both cases above show.
    Fireworks none(false, false);
    none.fx.Play();
    none.Frame(0.05f);
    EXPECT_EQ(none.sound->_numberOfParticles, 0) << "with no sounds the count is not kept";
    EXPECT_EQ(none.Shots(), 0);
}
