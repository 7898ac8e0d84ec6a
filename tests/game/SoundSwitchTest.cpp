// The settings' sound switch against the whole scene on the recording audio: switched off,
// nothing of the game is heard, the result fireworks' own sounds included, and it stays off
// in the next session.

#include <gtest/gtest.h>

#include "GameScene.h"
#include "audio/ParticlesSound.h"
#include "menu/MainMenu.h"
#include "platform/testing/FakeAudio.h"
#include "questions/LoadAssetBundles.h"

using game_test::GameScene;

namespace {

struct Heard {
    int sounds = 0;    // plays and one-shots while the listener was on
    int silenced = 0;  // plays and one-shots while it was off
};

// Replays the recording: a sound counts as heard when the listener was on as it started.
Heard Replay(const std::vector<testing::AudioEvent>& events, bool listenerAtStart) {
    Heard h;
    bool listening = listenerAtStart;
    for (const auto& e : events) {
        if (e.kind == testing::AudioEvent::Kind::Listener) listening = e.enabled;
        if (e.kind == testing::AudioEvent::Kind::Play ||
            e.kind == testing::AudioEvent::Kind::OneShot)
            ++(listening ? h.sounds : h.silenced);
    }
    return h;
}

struct SoundScene : GameScene {
    explicit SoundScene(Prepare prepare = {}) : GameScene(2, std::move(prepare), {}, true) {
        // The package's firework clips, as the loader fills them on the desktop.
        for (ParticlesSound* fx : bundles->fireworksSounds) {
            fx->OnBirthSound = testing::FakeAudio::MakeClip("fireworkLaunch");
            fx->OnDeathSound = testing::FakeAudio::MakeClip("fireworkCrackle");
        }
    }
    // A full win: the money effect and a firework, which makes its sounds as it bursts.
    void BigWin() {
        Start("classic");
        t.Advance(0.5);
        ui->ShowWin(false, 3000000, true, false);
        t.Advance(4.0);
    }
};

}  // namespace

TEST(SoundSwitch, OffSilencesEverySoundOfTheGameAndOnBringsThemBack) {
    SoundScene g;
    ASSERT_FALSE(g.bundles->fireworksSounds.empty());
    ASSERT_TRUE(g.t.audio->ListenerEnabled());

    g.mainMenu->SwitchSound();
    EXPECT_EQ(g.t.prefs->GetString("sound"), "off");
    EXPECT_FALSE(g.t.audio->ListenerEnabled());
    g.t.audio->ClearEvents();
    g.BigWin();
    const Heard off = Replay(g.t.audio->Events(), g.t.audio->ListenerEnabled());
    // The fireworks did try to sound (their component does not ask the switch) ...
    EXPECT_GT(off.silenced, 0);
    // ... and nobody heard them.
    EXPECT_EQ(off.sounds, 0);

    g.ui->GoMenu();
    g.t.Advance(1.0);
    g.mainMenu->SwitchSound();
    EXPECT_EQ(g.t.prefs->GetString("sound"), "on");
    EXPECT_TRUE(g.t.audio->ListenerEnabled());
    g.t.audio->ClearEvents();
    g.BigWin();
    EXPECT_GT(Replay(g.t.audio->Events(), true).sounds, 0);
}

TEST(SoundSwitch, OffFromAnEarlierSessionIsOffFromTheStart) {
    SoundScene g([](testing::TestHost& t) { t.prefs->SetString("sound", "off"); });
    EXPECT_FALSE(g.t.audio->ListenerEnabled());
    g.t.audio->ClearEvents();
    g.BigWin();
    const Heard h = Replay(g.t.audio->Events(), false);
    EXPECT_GT(h.silenced, 0);
    EXPECT_EQ(h.sounds, 0);
}
