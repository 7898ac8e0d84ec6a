/*
 * Makes clips and sources for tests and logs listener switches in a State shared with the sources.
 * LoadClip turns bytes into a clip made from just a name and a length, which WavLength reads from
 * the file's chunks where it can. EventsOf and Source then look up logged events and live sources
 * by number.
 */
#include "platform/testing/FakeAudio.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/log.h"
#include "platform/testing/FakeAudioClip.h"
#include "platform/testing/FakeAudioSource.h"

namespace testing {

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The playing time of a RIFF WAV file: data bytes over the format's byte rate.
std::optional<float> WavLength(const host::Bytes& d) {
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
        std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // A data chunk counts only after a fmt chunk has given the rate. A data size larger than the
    // bytes present is cut to what is there: 88200 bytes at 44100 per second give 2 seconds.
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= d.size();) {
        uint32_t size = Le32(d.data() + at + 4);
        if (std::memcmp(d.data() + at, "fmt ", 4) == 0 && size >= 16 && at + 24 <= d.size())
            byteRate = Le32(d.data() + at + 16);
        else if (std::memcmp(d.data() + at, "data", 4) == 0 && byteRate > 0)
            return static_cast<float>(std::min<uint64_t>(size, d.size() - at - 8)) / byteRate;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

FakeAudio::FakeAudio() = default;

FakeAudio::~FakeAudio() = default;

// A failed load is logged but not added to LoadedClips.
host::ClipPtr FakeAudio::LoadClip(const std::string& name, const host::Bytes& data) {
    if (data.empty() || undecodable_.count(name)) {
        host::Log::Error("Audio", "clip " + name + " cannot be decoded");
        return nullptr;
    }
    loaded_.push_back(name);
    return std::make_shared<FakeAudioClip>(name, WavLength(data).value_or(defaultLength_));
}

host::ClipPtr FakeAudio::MakeClip(const std::string& name, float lengthSeconds) {
    return std::make_shared<FakeAudioClip>(name, lengthSeconds);
}

std::unique_ptr<host::AudioSource> FakeAudio::CreateSource() {
    return std::make_unique<FakeAudioSource>(state_);
}

void FakeAudio::SetListenerEnabled(bool enabled) {
    state_->listenerEnabled = enabled;
    // The event's source stays 0, so EventsOf(0) returns the listener switches.
    AudioEvent e;
    e.kind = AudioEvent::Kind::Listener;
    e.enabled = enabled;
    state_->events.push_back(e);
}

std::vector<AudioEvent> FakeAudio::EventsOf(int source) const {
    std::vector<AudioEvent> found;
    for (const AudioEvent& e : state_->events)
        if (e.source == source) found.push_back(e);
    return found;
}

FakeAudioSource* FakeAudio::Source(int id) const {
    auto it = state_->live.find(id);
    return it == state_->live.end() ? nullptr : it->second;
}

}  // namespace testing
