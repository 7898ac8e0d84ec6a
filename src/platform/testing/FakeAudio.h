#pragma once
// Audio that makes no sound and records what the game asked for: plays (with clip, loop
// and volume), one-shots, stops and listener switches, in order, by source. Sources are
// numbered from 1 in creation order. Without a clock a source plays until it is stopped
// or finished by the test; with one, a clip that does not loop ends after its length.
//
//   auto clip = FakeAudio::MakeClip("RightAnswer", 2.0f);
//   source->PlayOneShot(clip);
//   EXPECT_EQ(audio.EventsOf(1).back().kind, AudioEvent::Kind::OneShot);

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/audio.h"

namespace testing {

class FakeAudioSource;

struct AudioEvent {
    enum class Kind { Play, OneShot, Stop, Listener };
    Kind kind = Kind::Play;
    int source = 0;    // 0 for the listener switch
    std::string clip;  // the clip played, empty when none
    bool loop = false;
    float volume = 1.0f;
    bool enabled = true;  // the listener switch's new state
};

class FakeAudio : public host::Audio {
 public:
    // What the sources share with the audio that made them.
    struct State {
        std::vector<AudioEvent> events;
        std::map<int, FakeAudioSource*> live;
        std::function<double()> clock;
        bool listenerEnabled = true;
        int nextSource = 1;
    };

    FakeAudio();
    ~FakeAudio() override;

    // Loads any bytes: the length comes from a WAV header, else the default length. Empty
    // data, or a name marked undecodable, fails as a broken file would (nullptr, logged).
    host::ClipPtr LoadClip(const std::string& name, const host::Bytes& data) override;
    std::unique_ptr<host::AudioSource> CreateSource() override;
    void SetListenerEnabled(bool enabled) override;
    bool ListenerEnabled() const override { return state_->listenerEnabled; }
    bool HasDevice() const override { return hasDevice_; }

    // A clip without bytes, for wiring components directly.
    static host::ClipPtr MakeClip(const std::string& name, float lengthSeconds = 1.0f);

    void SetHasDevice(bool hasDevice) { hasDevice_ = hasDevice; }
    void SetDefaultClipLength(float seconds) { defaultLength_ = seconds; }
    void SetUndecodable(const std::string& name) { undecodable_.insert(name); }
    // Seconds of the clock that times plays (the test host's real time, say).
    void SetClock(std::function<double()> seconds) { state_->clock = std::move(seconds); }

    const std::vector<AudioEvent>& Events() const { return state_->events; }
    std::vector<AudioEvent> EventsOf(int source) const;
    void ClearEvents() { state_->events.clear(); }
    const std::vector<std::string>& LoadedClips() const { return loaded_; }
    int SourcesCreated() const { return state_->nextSource - 1; }
    // A live source by number, or nullptr once it is destroyed.
    FakeAudioSource* Source(int id) const;

 private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool hasDevice_ = true;
    float defaultLength_ = 1.0f;
    std::set<std::string> undecodable_;
    std::vector<std::string> loaded_;
};

}  // namespace testing
