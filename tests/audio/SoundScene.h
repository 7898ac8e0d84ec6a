/*
 * Sets up a silent starting point for tests of SoundControl, with no package to load. The
 * constructor stores the preference, builds the scene, fills each clip field with a fake clip and
 * then clears the recorded events. A test next calls methods on sound, moves time through t and
 * reads the result with Heard, using Game, Check, Hint and Click to tell the sources apart.
 */
#pragma once
// A scene with a SoundControl whose twenty clips are fake clips named after their package
// entries ("Question1_5", "GameStart", ...), so a test reads what played from FakeAudio.

#include <functional>
#include <string>
#include <vector>

#include "audio/SoundControl.h"
#include "engagement/AdsSingleton.h"
#include "host/scene.h"
#include "platform/testing/FakeAudio.h"
#include "platform/testing/FakeAudioSource.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/TestHost.h"

struct SoundScene {
    // Differs from the 2 s of the other clips, so a test can time what follows the jingle.
    static constexpr float kJingleSeconds = 3.5f;

    explicit SoundScene(const char* soundPref = nullptr, bool withAds = false) {
        // Stored before the scene exists, so the preference is already there when SoundControl
        // starts; null leaves it unset.
        if (soundPref) t.prefs->SetString("sound", soundPref);
        t.NewScene("Game", [this, withAds](host::Scene& s) {
            if (withAds) ads = &s.Add<AdsSingleton>("AdsSingleton");
            sound = &s.Add<SoundControl>("SoundControl");
            // Without ads the pointer keeps its null default and SoundControl is left unlinked.
            if (ads) sound->adSound = ads;
        });
        for (const auto& f : SoundControl::ClipFields())
            sound->*f.field = testing::FakeAudio::MakeClip(
                std::string(f.entry), f.entry == "GameStart" ? kJingleSeconds : 2.0f);
        // Forgets anything recorded during start-up, so Heard begins empty.
        t.audio->ClearEvents();
    }

    static int Id(const std::unique_ptr<host::AudioSource>& source) {
        // The unchecked cast holds only because TestHost supplies fake sources; with another audio
        // backend it would be undefined.
        return static_cast<testing::FakeAudioSource*>(source.get())->Id();
    }
    int Game() const { return Id(sound->gameSource); }
    int Check() const { return Id(sound->checkAnswerSource); }
    int Hint() const { return Id(sound->hintSource); }
    int Click() const { return Id(sound->clickSource); }

    // What sounded: plays and one-shots of every source, as "source:kind:clip[:loop]".
    std::vector<std::string> Heard() const {
        // Keeps the order of the events and skips other kinds. A looping play on source 2 reads
        // "2:play:Question1_5:loop"; a one-shot has no loop suffix.
        std::vector<std::string> out;
        for (const auto& e : t.audio->Events()) {
            if (e.kind == testing::AudioEvent::Kind::Play)
                out.push_back(std::to_string(e.source) + ":play:" + e.clip +
                              (e.loop ? ":loop" : ""));
            else if (e.kind == testing::AudioEvent::Kind::OneShot)
                out.push_back(std::to_string(e.source) + ":once:" + e.clip);
        }
        return out;
    }

    // Declared first, so it is built before the constructor body uses it, while the pointers below
    // merely borrow from its scene.
    testing::TestHost t;
    SoundControl* sound = nullptr;
    AdsSingleton* ads = nullptr;
};
