/*
 * Keeps the playback state of one sound source without making sound. It enters itself in the
 * shared state under a fresh number, logs plays, one-shots and stops there, and derives from the
 * shared clock whether its clip has ended.
 */
#include "platform/testing/FakeAudioSource.h"

namespace testing {

FakeAudioSource::FakeAudioSource(std::shared_ptr<FakeAudio::State> state)
    : state_(std::move(state)) {
    id_ = state_->nextSource++;
    state_->live[id_] = this;
}

FakeAudioSource::~FakeAudioSource() { state_->live.erase(id_); }

void FakeAudioSource::SetClip(host::ClipPtr clip) {
    if (clip != clip_) playing_ = false;
    clip_ = std::move(clip);
}

void FakeAudioSource::Record(AudioEvent::Kind kind, const host::ClipPtr& clip) {
    AudioEvent e;
    e.kind = kind;
    e.source = id_;
    e.clip = clip ? clip->Name() : "";
    e.loop = loop_;
    e.volume = volume_;
    e.enabled = state_->listenerEnabled;
    state_->events.push_back(e);
}

void FakeAudioSource::Play() {
    ++plays_;
    Record(AudioEvent::Kind::Play, clip_);
    if (!clip_) return;
    playing_ = true;
    // The loop flag is taken at the start, so a later SetLoop doesn't change when this play ends.
    playingLoop_ = loop_;
    startedAt_ = state_->clock ? state_->clock() : 0;
}

void FakeAudioSource::PlayOneShot(host::ClipPtr clip) {
    ++oneShots_;
    Record(AudioEvent::Kind::OneShot, clip);
    lastOneShot_ = std::move(clip);
}

void FakeAudioSource::Stop() {
    ++stops_;
    Record(AudioEvent::Kind::Stop, nullptr);
    playing_ = false;
}

bool FakeAudioSource::IsPlaying() const {
    if (!playing_) return false;
    if (playingLoop_ || !state_->clock || !clip_) return true;
    // A 2 second clip started at 10 still plays at 11.9 and has ended at 12.
    return state_->clock() - startedAt_ < clip_->LengthSeconds();
}

}  // namespace testing
