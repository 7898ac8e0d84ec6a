#pragma once
// A source of FakeAudio. It behaves as the desktop source does: Play restarts its clip,
// a new clip ends the old one, one-shots leave its clip alone and Stop ends both.

#include <memory>

#include "host/audio.h"
#include "platform/testing/FakeAudio.h"

namespace testing {

class FakeAudioSource : public host::AudioSource {
 public:
    explicit FakeAudioSource(std::shared_ptr<FakeAudio::State> state);
    ~FakeAudioSource() override;

    FakeAudioSource(const FakeAudioSource&) = delete;
    FakeAudioSource& operator=(const FakeAudioSource&) = delete;

    void SetClip(host::ClipPtr clip) override;
    host::ClipPtr Clip() const override { return clip_; }
    void SetLoop(bool loop) override { loop_ = loop; }
    bool Loop() const override { return loop_; }
    void SetVolume(float volume) override { volume_ = volume; }
    float Volume() const override { return volume_; }
    void Play() override;
    void PlayOneShot(host::ClipPtr clip) override;
    void Stop() override;
    bool IsPlaying() const override;

    int Id() const { return id_; }
    // The clip ends as if it had played to its end.
    void Finish() { playing_ = false; }
    int PlayCount() const { return plays_; }
    int OneShotCount() const { return oneShots_; }
    int StopCount() const { return stops_; }
    // The clip of the last one-shot, or nullptr.
    host::ClipPtr LastOneShot() const { return lastOneShot_; }

 private:
    void Record(AudioEvent::Kind kind, const host::ClipPtr& clip);

    std::shared_ptr<FakeAudio::State> state_;
    int id_ = 0;
    host::ClipPtr clip_;
    host::ClipPtr lastOneShot_;
    bool loop_ = false;
    float volume_ = 1.0f;
    bool playing_ = false;
    bool playingLoop_ = false;
    double startedAt_ = 0;
    int plays_ = 0;
    int oneShots_ = 0;
    int stops_ = 0;
};

}  // namespace testing
