#pragma once
// A clip of FakeAudio: a name and a length, no samples.

#include <string>

#include "host/audio.h"

namespace testing {

class FakeAudioClip : public host::AudioClip {
 public:
    FakeAudioClip(std::string name, float lengthSeconds)
        : name_(std::move(name)), lengthSeconds_(lengthSeconds) {}

    const std::string& Name() const override { return name_; }
    float LengthSeconds() const override { return lengthSeconds_; }

 private:
    std::string name_;
    float lengthSeconds_;
};

}  // namespace testing
